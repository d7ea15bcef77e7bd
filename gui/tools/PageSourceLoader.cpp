// The viewer's reading thread. It keeps its fetcher and its browser tab from page to page, as a
// worker does, and hands every result back through the owner's event loop.
#include "PageSourceLoader.h"

#include "FetchSettings.h"
#include "PageFetcher.h"

#include <QMetaObject>

namespace tarvik {

PageSourceLoader::PageSourceLoader(QObject* parent) : QObject(parent) {
    m_thread = std::thread([this] { Run(); });
}

PageSourceLoader::~PageSourceLoader() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

void PageSourceLoader::Load(Request request) {
    {
        std::lock_guard lock(m_mutex);
        m_next = std::move(request);
        ++m_generation;
    }
    m_wake.notify_all();
}

bool PageSourceLoader::Superseded(unsigned long generation) const {
    std::lock_guard lock(m_mutex);
    return m_ending || generation != m_generation;
}

void PageSourceLoader::Run() {
    for (;;) {
        Request request;
        unsigned long generation = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || m_next.has_value(); });
            if (m_ending) {
                return;
            }
            request = std::move(*m_next);
            m_next.reset();
            generation = m_generation;
        }
        FetchSettings settings;
        settings.render = request.render;
        FetchOutcome outcome = FetchPage(request.url, request.charset, false, settings,
                                         [this, generation] { return Superseded(generation); });
        Result result{std::move(outcome.text), std::move(outcome.headers)};
        if (Superseded(generation)) {
            continue;
        }
        // Queued to the owner's thread, dropped with this object if it goes first, and shown
        // only if no newer request came meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result)] {
                if (!Superseded(generation)) {
                    emit Loaded(result);
                }
            },
            Qt::QueuedConnection);
    }
}

} // namespace tarvik
