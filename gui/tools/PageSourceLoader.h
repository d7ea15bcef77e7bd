// Reads pages for the page source viewer on a thread of its own, so that the window answers
// while a site is slow or a page renders; the newest request wins and older ones are cancelled.
#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarvik {

class PageSourceLoader final : public QObject {
    Q_OBJECT

public:
    struct Request {
        std::string url; // engine text
        int charset = 0;
        bool render = false; // the document as the browser built it, not the downloaded bytes
    };
    struct Result {
        std::string text;    // engine text, CR LF pairs removed
        std::string headers; // the header block as received; empty for a rendered page
        // Why the page shows nothing (Chinese, the address named), or "" when it came.
        std::string problem;
    };

    explicit PageSourceLoader(QObject* parent = nullptr);
    // Cancels what is being read and waits for the thread: a render stops within a tenth of a
    // second, a download within about a second.
    ~PageSourceLoader() override;
    PageSourceLoader(const PageSourceLoader&) = delete;
    PageSourceLoader& operator=(const PageSourceLoader&) = delete;

    // Reads the page; an earlier request still waiting or being read is given up.
    void Load(Request request);
    // Gives up the request waiting or being read: no result comes for it, and its transfer
    // ends within about a second.
    void Cancel();

    // Why a read page shows nothing, or "" when it has text: the fetch's failure, an address
    // that cannot be read, bytes that are not the chosen encoding, or an empty reply.
    static std::string Problem(const Request& request, const std::string& received,
                               const std::string& text, const std::string& failure);

signals:
    // On the owner's thread, for the newest request only.
    void Loaded(const tarvik::PageSourceLoader::Result& result);

private:
    void Run();
    bool Superseded(unsigned long generation) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_next;
    unsigned long m_generation = 0; // of the newest request
    bool m_ending = false;
    std::thread m_thread; // last: started when the rest is ready
};

} // namespace tarvik
