// The viewer's reading thread. It keeps its fetcher and its browser tab from page to page, as a
// worker does, and hands every result back through the owner's event loop.
#include "PageSourceLoader.h"

#include "CodePage.h"
#include "FetchSettings.h"
#include "PageFetcher.h"
#include "TextSearch.h"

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

void PageSourceLoader::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        m_next.reset();
        ++m_generation;
    }
    m_wake.notify_all();
}

std::string PageSourceLoader::Problem(const Request& request, const std::string& received,
                                      const std::string& text, const std::string& failure) {
    const std::string address = Gb18030ToUtf8(request.url);
    if (!IsFetchable(request.url)) {
        return FindTextFrom(MakerDomain, request.url, 0) != 0
                   ? "本软件网站的网页不能读取：" + address
                   : "只能查看以 http:// 或 https:// 开头的网址：" + address;
    }
    if (!failure.empty()) {
        return "无法读取网页 " + address + "：" + failure;
    }
    if (!text.empty()) {
        return {};
    }
    if (!received.empty()) {
        return "网页的内容不是 UTF-8 编码，请选“Ansi编码”再看：" + address;
    }
    return request.render ? "浏览器打开的网页没有内容：" + address
                          : "服务器返回的网页没有内容：" + address;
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
        settings.cancelInTransfer = true;
        // The bytes are read as they came and turned into UTF-8 here, so that a page that is
        // not UTF-8 can be told from an empty one; its query goes out as the task's would.
        const bool utf8 = !request.render && request.charset == Utf8Charset;
        FetchOutcome outcome = FetchPage(
            request.url, utf8 ? 0 : request.charset, false, settings,
            [this, generation] { return Superseded(generation); },
            OwnQueryCharset(request.charset));
        if (outcome.cancelled || Superseded(generation)) {
            continue;
        }
        Result result;
        result.text = utf8 ? Utf8ToGb18030Strict(outcome.text) : outcome.text;
        result.problem = Problem(request, outcome.text, result.text, outcome.reason);
        result.headers = std::move(outcome.headers);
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
