// The channel by which workers, seeding threads, gather tasks and the task team report to the
// owning thread: every line is handled there exactly once, and a poster on another thread
// waits until its line has been handled.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace tarvik {

class ProgressChannel final {
    struct Pending;

public:
    // A post whose poster goes on before it is handled (PostAhead). The receipt owns the lines
    // until they are handled; Wait returns once they were. A poster waits for its receipt
    // before it fills the lines again and before the receipt goes.
    class Receipt final {
    public:
        Receipt();
        ~Receipt();
        Receipt(const Receipt&) = delete;
        Receipt& operator=(const Receipt&) = delete;

        // Empty them and fill them again only after Wait.
        std::vector<std::string>& Lines() { return m_lines; }
        void Wait();

    private:
        friend class ProgressChannel;
        std::vector<std::string> m_lines;
        std::unique_ptr<Pending> m_pending;
        bool m_outstanding = false;
    };

    using Handler = std::function<void(const std::string& line)>;
    using ErrorHandler = std::function<void(const std::string& what)>;

    // What the window and tarvik-cli say when a handling failed, the thrown text in parentheses.
    static std::string HandlingFailedText(const std::string& what);

    // The constructing thread becomes the owning thread; it must run a Qt event loop (the
    // application's, a modal box's or WaitUntil's) for lines of other threads to arrive.
    ProgressChannel();
    ~ProgressChannel();
    ProgressChannel(const ProgressChannel&) = delete;
    ProgressChannel& operator=(const ProgressChannel&) = delete;

    // The handler runs on the owning thread. A line counts as handled also when the handler
    // throws: its poster is released, the operation that posted it goes on, and what was thrown
    // goes to the error handler.
    void SetHandler(Handler handler);
    // Runs on the owning thread with the text of each exception a handling threw ("unknown
    // error" for anything thrown that is no std::exception); none by default. It must not throw.
    void SetErrorHandler(ErrorHandler handler);

    // From the owning thread the line is handled at once, also inside another handling. From
    // any other thread it is queued and the call returns once the owning thread has handled it.
    void Post(const std::string& line);
    // Posts lines as one: they are handled one after the other with no line of another poster
    // between them, and the call returns once the last was handled, so a poster pays one round
    // trip for all of them. Lines whose figures were taken under `held` are queued before `held`
    // is released, so lines leave in the order in which their figures were taken; the wait
    // happens after the release.
    void Post(std::span<const std::string> lines, std::unique_lock<std::mutex>& held);

    // Post(lines, held) without the wait: the receipt's lines are queued before `held` is
    // released and the call returns at once. Lines of one poster are handled in the order
    // posted, whether waited for or not. From the owning thread they are handled at once.
    void PostAhead(Receipt& receipt, std::unique_lock<std::mutex>& held);

    bool OnOwnerThread() const;

    // Owning thread only: runs a nested event loop, so that lines keep being handled, until
    // done() holds. done() is tested at once, after every handling of arrived lines, and every
    // poll besides, for a condition that other threads or events change without a line. A
    // condition that only lines and the loop's own events change can take a long poll: the
    // waiting thread then wakes only when there is work.
    void WaitUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds poll = std::chrono::milliseconds(2));

private:
    // Queues pending for the owning thread, then releases held and wakes that thread.
    void Enqueue(Pending& pending, std::unique_lock<std::mutex>& held);
    void Drain();
    void Handle(const std::string& line);
    void Wake();

    std::thread::id m_owner;
    Handler m_handler;
    ErrorHandler m_errorHandler;
    std::mutex m_mutex;
    std::deque<Pending*> m_queue;
    bool m_wakePending = false;
    // The innermost WaitUntil's test, run after lines were handled.
    std::function<void()> m_afterLines;
    // Wake-ups travel through an eventfd that a socket notifier of the owning thread watches,
    // so no memory passes between threads outside our own lock and semaphores.
    int m_wakeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace tarvik
