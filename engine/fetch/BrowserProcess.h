// One headless Chromium driven over the DevTools protocol on a socket it inherits as fds 3 and
// 4 (--remote-debugging-pipe: JSON messages ended by NUL). A reader thread of its own starts
// the browser and hands every reply to its caller and every event to its tab's queue.
#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvik {

// A command the browser did not carry out. Gone: the browser ended or never started; Hung: no
// answer in time; Refused: the browser answered with a protocol error; TabLost: the tab's
// page process crashed or the tab was closed.
class BrowserFailure final : public std::runtime_error {
public:
    enum class Kind { Gone, Hung, Refused, TabLost };
    BrowserFailure(Kind kind, const std::string& what) : std::runtime_error(what), m_kind(kind) {}
    Kind Which() const { return m_kind; }

private:
    Kind m_kind;
};

class BrowserProcess final {
public:
    using Json = nlohmann::json;
    using Clock = std::chrono::steady_clock;

    // Starts the browser with a fresh profile in a temporary folder of its own, behind proxy
    // ("scheme://[user:password@]host:port"; empty: the environment's) and with downloads
    // denied. Throws BrowserFailure (Gone) when it does not come up within startMs.
    BrowserProcess(const std::string& proxy, int startMs);
    // Ends every process of the browser, its reader, and removes its folder.
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Sends a command (to a tab when sessionId is not empty) and waits for its result. Throws
    // BrowserFailure.
    Json Call(std::string_view method, Json params, const std::string& sessionId, int timeoutMs);
    // Sends a command whose answer nobody waits for.
    void Send(std::string_view method, Json params, const std::string& sessionId);
    // Sends a command to a listened tab; its answer comes among the tab's events, as the
    // message with the returned id, so that the tab waits for it and its events at once.
    std::int64_t Post(std::string_view method, Json params, const std::string& sessionId);

    // From Listen on, the tab's events are queued for NextEvent until Forget.
    void Listen(const std::string& sessionId);
    void Forget(const std::string& sessionId);
    // The tab's next event; nothing when none came by deadline or the browser ended.
    std::optional<Json> NextEvent(const std::string& sessionId, Clock::time_point deadline);

    bool Alive() const;
    // Ends every process of the browser at once (the reader then sees it gone).
    void Kill();
    // Kill, and waits until the browser has ended and its folder is removed.
    void End();
    // The browser's first process, which leads its process group; 0 once it has ended.
    pid_t Pid() const;
    const std::string& Proxy() const { return m_proxy; }
    // The user agent the browser sends of itself, with "HeadlessChrome" read as "Chrome".
    const std::string& UserAgent() const { return m_userAgent; }
    // The proportional memory (PSS) of every process of the browser together, in bytes.
    std::size_t MemoryBytes() const;

private:
    struct Reply {
        bool done = false;
        Json message;
    };

    // The reader thread: starts the browser with its end of the socket (so that its
    // parent-death signal is tied to this thread, which lives as long as the browser), reads
    // until the socket ends and reaps it.
    void Start(std::vector<std::string> arguments, int browserEnd);
    void Read();
    void Dispatch(Json message);
    // The answers the browser needs at once, whoever reads the tab: paused requests of
    // images, fonts and media are failed, dialogs dismissed.
    void AnswerBlocking(const std::string& method, const Json& params, const std::string& session);
    // Sends a command under a fresh id; when postedTo is not empty its answer goes to that
    // tab's queue.
    std::int64_t Transmit(std::string_view method, Json params, const std::string& sessionId,
                          const std::string& postedTo);
    void Write(const std::string& text);
    void MarkGone();

    std::string m_proxy;
    std::filesystem::path m_folder;
    std::string m_userAgent;
    int m_socket = -1;
    pid_t m_pid = 0;
    std::thread m_reader;
    std::mutex m_writeMutex;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_alive = false;
    std::int64_t m_nextId = 1;
    std::map<std::int64_t, Reply> m_replies;
    // Commands sent by Post: the tab whose queue takes the answer.
    std::map<std::int64_t, std::string> m_posted;
    std::map<std::string, std::deque<Json>, std::less<>> m_events;
};

} // namespace tarvik
