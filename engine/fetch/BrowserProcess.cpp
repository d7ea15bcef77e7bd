// Starting, talking to and ending one headless Chromium over its debugging pipe.
#include "BrowserProcess.h"

#include "RenderCaps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace tarvik {
namespace {

// The fds on which Chromium reads commands and writes answers under --remote-debugging-pipe.
constexpr int CommandFd = 3;
// In Start, both fds receive the same socket end, so one socketpair carries commands and answers.
constexpr int AnswerFd = 4;
// How long the processes of an ended browser are waited for before its folder is removed.
constexpr auto GroupEndWait = std::chrono::seconds(2);

// Kept off: everything a gathering browser does not need, and what would let a page reach
// beyond its tab (new windows) or fill the disk (crash reports).
constexpr std::array FixedArguments = {
    "--headless",
    "--remote-debugging-pipe",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-gpu",
    "--disable-crash-reporter",
    "--disable-breakpad",
    "--disable-extensions",
    "--disable-component-update",
    "--disable-background-networking",
    "--disable-sync",
    "--disable-default-apps",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    "--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication,"
    "BackForwardCache",
    "--block-new-web-contents",
    "--blink-settings=imagesEnabled=false",
    "--mute-audio",
};

// A proxy address without its user and password: Chromium takes none on its command line, and
// a command line is readable by every user of the machine.
std::string ProxyWithoutCredentials(const std::string& proxy) {
    const std::size_t scheme = proxy.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = proxy.find('@', hostStart);
    if (at == std::string::npos) {
        return proxy;
    }
    return proxy.substr(0, hostStart) + proxy.substr(at + 1);
}

constexpr std::string_view FolderPrefix = "tarvik-browser-";

// The folders of browsers whose process was killed before it could remove them: named after
// a process that no longer runs.
void RemoveOrphanFolders(const std::filesystem::path& temporary) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(temporary, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(FolderPrefix)) {
            continue;
        }
        // The owner is the text between the prefix and the last "-", which comes before mkdtemp's
        // suffix: "tarvik-browser-1234-Ab12Cd" gives "1234". At most nine digits keeps std::stol
        // and pid_t in range.
        const std::string owner =
            name.substr(FolderPrefix.size(), name.rfind('-') - FolderPrefix.size());
        if (owner.empty() || owner.size() > 9 ||
            owner.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Signal 0 only probes for the process. Only ESRCH (no such process) removes the folder; a
        // live owner, this process included, or EPERM keeps it.
        if (kill(static_cast<pid_t>(std::stol(owner)), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

// The browser's own temporary folder, "tarvik-browser-<our pid>-XXXXXX": its profile and every
// temporary file it makes (as TMPDIR), so that removing the folder leaves nothing behind.
std::filesystem::path MakeTemporaryFolder() {
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    RemoveOrphanFolders(temporary);
    // mkdtemp replaces the XXXXXX in place, so pattern becomes the created folder's path. The pid
    // in the name is what RemoveOrphanFolders in a later process checks.
    std::string pattern =
        temporary / (std::string(FolderPrefix) + std::to_string(getpid()) + "-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        throw BrowserFailure(BrowserFailure::Kind::Gone, "无法建立浏览器的临时目录");
    }
    return pattern;
}

// This process's environment with TMPDIR set to folder.
std::vector<std::string> BrowserEnvironment(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Every existing TMPDIR entry is dropped, so the browser sees exactly one, pointing into
        // its folder.
        if (std::string_view(*entry).rfind("TMPDIR=", 0) != 0) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back("TMPDIR=" + folder.string());
    return entries;
}

// The pointers point into the texts' buffers, so texts must stay unchanged while they are used.
// The list ends with the null that execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Only the first occurrence is replaced, so "HeadlessChrome/N" becomes "Chrome/N".
std::string HeadlessAsChrome(std::string agent) {
    constexpr std::string_view Headless = "HeadlessChrome";
    if (const std::size_t at = agent.find(Headless); at != std::string::npos) {
        agent.replace(at, Headless.size(), "Chrome");
    }
    return agent;
}

// Calls visit with the /proc folder of every process of the group that has not ended (zombies,
// which an init that does not reap may keep for long, are left out).
template <typename Visit> void ForEachMember(pid_t group, Visit visit) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // /proc/<pid>/stat: pid (name) state parent group …; the name may hold anything.
        std::ifstream in(entry.path() / "stat");
        std::string line;
        std::getline(in, line);
        // The name field sits in parentheses and may hold ")" or blanks, so parsing starts after
        // the last ")". It then reads state, parent and process group. An entry that vanished
        // gives an empty line and is skipped.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream fields(line.substr(close + 1));
        char state = 'X';
        pid_t parent = 0;
        pid_t memberOf = -1;
        fields >> state >> parent >> memberOf;
        // The defaults 'X' and -1 make a failed read never count as a member.
        if (memberOf == group && state != 'Z' && state != 'X') {
            visit(entry.path());
        }
    }
}

// The Pss line of smaps_rollup, given in kB and returned in bytes. Pages shared between processes
// are split among them, so the group's sum does not count them twice. Returns 0 when the file is
// unreadable or has no Pss line.
std::size_t PssBytes(const std::filesystem::path& rollup) {
    std::ifstream in(rollup);
    std::string key;
    std::size_t kilobytes = 0;
    while (in >> key) {
        if (key == "Pss:") {
            in >> kilobytes;
            return kilobytes * 1024;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

} // namespace

// The folder comes first, then the arguments and the socket. The reader thread forks and execs;
// the constructor waits for that, then makes two calls bounded by startMs. Any failure kills,
// joins and cleans up before throwing Gone.
BrowserProcess::BrowserProcess(const std::string& proxy, int startMs)
    : m_proxy(proxy), m_folder(MakeTemporaryFolder()) {
    std::vector<std::string> arguments{std::string(ChromiumPath)};
    arguments.insert(arguments.end(), FixedArguments.begin(), FixedArguments.end());
    arguments.push_back("--user-data-dir=" + (m_folder / "profile").string());
    if (geteuid() == 0) {
        arguments.emplace_back("--no-sandbox"); // Chromium refuses to run its sandbox as root
    }
    if (!proxy.empty()) {
        arguments.push_back("--proxy-server=" + ProxyWithoutCredentials(proxy));
        arguments.emplace_back("--proxy-bypass-list=<-loopback>"); // as libcurl: loopback too
    }
    arguments.emplace_back("about:blank");

    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of any other program this process runs. The browser's copy
    // survives exec because it is duplicated in the child.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::filesystem::remove_all(m_folder);
        throw BrowserFailure(BrowserFailure::Kind::Gone, "无法建立与浏览器的连接");
    }
    m_socket = ends[0];
    const int browserEnd = ends[1];
    // The thread forks the browser, then reads its answers until the socket ends. The arguments
    // are moved in so they live until exec.
    m_reader = std::thread([this, arguments = std::move(arguments), browserEnd]() mutable {
        Start(std::move(arguments), browserEnd);
    });
    {
        std::unique_lock lock(m_mutex);
        // m_started is set once and never cleared. If fork failed, m_alive is false, so the first
        // Call below throws and the catch cleans up.
        m_changed.wait(lock, [this] { return m_started; });
    }
    try {
        const Json version = Call("Browser.getVersion", Json::object(), {}, startMs);
        m_userAgent = HeadlessAsChrome(version.value("userAgent", std::string()));
        Call("Browser.setDownloadBehavior", {{"behavior", "deny"}}, {}, startMs);
    } catch (const BrowserFailure& failure) {
        // Kill shuts the socket down, which ends the reader's recv so the thread can be joined.
        // Only after the join is closing m_socket free of the reader.
        Kill();
        m_reader.join();
        close(m_socket);
        std::filesystem::remove_all(m_folder);
        throw BrowserFailure(BrowserFailure::Kind::Gone, std::string("无法启动浏览器（") +
                                                             std::string(ChromiumPath) + ": " +
                                                             failure.what() + "）");
    }
}

// Same order as the failed start: kill, join (Start reaps and removes the folder), close, then
// remove the folder again with errors ignored.
BrowserProcess::~BrowserProcess() {
    Kill();
    if (m_reader.joinable()) {
        m_reader.join();
    }
    close(m_socket);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void BrowserProcess::Start(std::vector<std::string> arguments, int browserEnd) {
    // argv and envp are built before fork, because the child may make only async-signal-safe
    // calls.
    std::vector<std::string> environment = BrowserEnvironment(m_folder);
    const std::vector<char*> argv = Pointers(arguments);
    const std::vector<char*> envp = Pointers(environment);
    const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec.
        setpgid(0, 0);
        // SIGKILL arrives when the forking thread ends. The getppid test covers a parent that was
        // already gone before prctl took effect.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        // browserEnd is copied above 4 first, so dup2 onto 3 or 4 cannot close it when it happens
        // to be 3 or 4. close_range then drops that copy and every other fd above 4.
        const int high = fcntl(browserEnd, F_DUPFD, AnswerFd + 1);
        dup2(high, CommandFd);
        dup2(high, AnswerFd);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        sigset_t none;
        sigemptyset(&none);
        // The child inherits the reader thread's signal mask, so it is cleared before exec.
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        close_range(AnswerFd + 1, ~0U, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent closes its copy of the browser's end, so recv sees end-of-stream once the browser
    // is gone instead of blocking forever.
    close(browserEnd);
    if (devNull >= 0) {
        close(devNull);
    }
    {
        std::lock_guard lock(m_mutex);
        // A failed fork (-1) leaves pid 0 and alive false.
        m_pid = child > 0 ? child : 0;
        m_alive = child > 0;
        m_started = true;
    }
    m_changed.notify_all();
    if (child > 0) {
        // Read returns only when the socket ends or a message grows too large; the group leader is
        // then reaped.
        Read();
        waitpid(child, nullptr, 0);
        // The rest of the group was killed with it; give it a moment to be gone before its
        // folder goes.
        const auto until = Clock::now() + GroupEndWait;
        for (;;) {
            bool left = false;
            ForEachMember(child, [&left](const std::filesystem::path&) { left = true; });
            if (!left || Clock::now() >= until) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    {
        std::lock_guard lock(m_mutex);
        // End waits for this zero, so it returns only after the folder is removed.
        m_pid = 0; // reaped: its number may name another process from now on
    }
    m_changed.notify_all();
}

void BrowserProcess::Read() {
    std::string pending;
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = recv(m_socket, chunk.data(), chunk.size(), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        // The old pending bytes were already searched without finding a NUL, so the search resumes
        // at the new bytes. With 10 pending and 20 arriving, it starts at 10.
        std::size_t scanned = pending.size();
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\0', scanned)) != std::string::npos;) {
            Json message =
                Json::parse(pending.begin() + static_cast<std::ptrdiff_t>(start),
                            pending.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
            if (!message.is_discarded()) {
                Dispatch(std::move(message));
            }
            start = end + 1;
            scanned = start;
        }
        // Finished messages are removed and the incomplete tail is kept for the next chunk.
        pending.erase(0, start);
        // A tail longer than MaxBrowserMessageBytes without a NUL ends reading, and the browser is
        // treated as gone.
        if (pending.size() > MaxBrowserMessageBytes) {
            break;
        }
    }
    MarkGone();
}

void BrowserProcess::MarkGone() {
    {
        std::lock_guard lock(m_mutex);
        // Cleared before the notify, so a waiting Call or NextEvent wakes and sees the browser
        // gone.
        m_alive = false;
    }
    m_changed.notify_all();
    Kill(); // whatever of the browser is left
}

void BrowserProcess::Dispatch(Json message) {
    const auto id = message.find("id");
    // A message with an integer id is a reply; anything else is an event.
    if (id != message.end() && id->is_number_integer()) {
        {
            std::lock_guard lock(m_mutex);
            const auto reply = m_replies.find(id->get<std::int64_t>());
            // A Call's reply goes to its waiting slot. A Post's reply joins its session's event
            // queue, in order with its events. Any other reply is dropped.
            if (reply != m_replies.end()) {
                reply->second.done = true;
                reply->second.message = std::move(message);
            } else if (const auto posted = m_posted.find(id->get<std::int64_t>());
                       posted != m_posted.end()) {
                const auto queue = m_events.find(posted->second);
                if (queue != m_events.end()) {
                    queue->second.push_back(std::move(message));
                }
                m_posted.erase(posted);
            } else {
                return; // its caller gave up waiting, or none waits
            }
        }
        m_changed.notify_all();
        return;
    }
    const std::string method = message.value("method", std::string());
    const Json params = message.value("params", Json::object());
    std::string session = message.value("sessionId", std::string());
    // This event arrives at browser level without a sessionId; its params name the tab's session,
    // so it goes to that tab's queue.
    if (method == "Target.detachedFromTarget") {
        session = params.value("sessionId", std::string()); // told to the browser, about a tab
    }
    if (session.empty()) {
        return;
    }
    // Answered before queueing and even for sessions nobody listens to, so a paused request or
    // dialog never stalls a page.
    AnswerBlocking(method, params, session);
    {
        std::lock_guard lock(m_mutex);
        const auto queue = m_events.find(session);
        if (queue == m_events.end()) {
            return;
        }
        // The queue is bounded by MaxQueuedEvents: the oldest event is dropped first.
        if (queue->second.size() >= MaxQueuedEvents) {
            queue->second.pop_front();
        }
        queue->second.push_back(std::move(message));
    }
    m_changed.notify_all();
}

void BrowserProcess::AnswerBlocking(const std::string& method, const Json& params,
                                    const std::string& session) {
    if (method == "Fetch.requestPaused") {
        // Every paused request is failed as BlockedByClient, so nothing the tab intercepts leaves
        // the browser.
        Send("Fetch.failRequest",
             {{"requestId", params.value("requestId", std::string())},
              {"errorReason", "BlockedByClient"}},
             session);
    } else if (method == "Page.javascriptDialogOpening") {
        // Dialogs are dismissed, not accepted.
        Send("Page.handleJavaScriptDialog", {{"accept", false}}, session);
    }
}

BrowserProcess::Json BrowserProcess::Call(std::string_view method, Json params,
                                          const std::string& sessionId, int timeoutMs) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_alive) {
            throw BrowserFailure(BrowserFailure::Kind::Gone, "浏览器已退出");
        }
        // The slot is registered before writing, so a reply that arrives before the wait starts is
        // not lost. Ids share one counter with Transmit.
        id = m_nextId++;
        m_replies.emplace(id, Reply());
    }
    Json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    // With error_handler_t::replace, invalid UTF-8 in the text is replaced instead of throwing.
    Write(message.dump(-1, ' ', false, Json::error_handler_t::replace));

    std::unique_lock lock(m_mutex);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool answered = m_changed.wait_until(
        lock, deadline, [this, id] { return m_replies.at(id).done || !m_alive; });
    Json reply = std::move(m_replies.at(id).message);
    const bool done = m_replies.at(id).done;
    m_replies.erase(id);
    // Not done and answered means the browser went away (Gone). Not done and not answered means
    // the deadline passed (Hung), named by method.
    if (!done) {
        throw BrowserFailure(answered ? BrowserFailure::Kind::Gone : BrowserFailure::Kind::Hung,
                             answered ? "浏览器已退出"
                                      : "浏览器无响应（" + std::string(method) + "）");
    }
    // A protocol error becomes Refused with the browser's text, or "protocol error" when it gives
    // none.
    if (const auto error = reply.find("error"); error != reply.end()) {
        throw BrowserFailure(BrowserFailure::Kind::Refused,
                             error->value("message", std::string("protocol error")));
    }
    return reply.value("result", Json::object());
}

// Nothing is registered, so Dispatch drops any reply to this message.
void BrowserProcess::Send(std::string_view method, Json params, const std::string& sessionId) {
    Transmit(method, std::move(params), sessionId, {});
}

// The reply arrives as an event in sessionId's queue. The returned id lets the caller match it.
std::int64_t BrowserProcess::Post(std::string_view method, Json params,
                                  const std::string& sessionId) {
    return Transmit(method, std::move(params), sessionId, sessionId);
}

std::int64_t BrowserProcess::Transmit(std::string_view method, Json params,
                                      const std::string& sessionId, const std::string& postedTo) {
    std::int64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        // Registered before Write for the same reason as in Call. m_alive is not checked: a write
        // to an ended socket simply fails.
        if (!postedTo.empty()) {
            m_posted.emplace(id, postedTo);
        }
    }
    Json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) {
        message["sessionId"] = sessionId;
    }
    Write(message.dump(-1, ' ', false, Json::error_handler_t::replace));
    return id;
}

void BrowserProcess::Write(const std::string& text) {
    // A mutex of its own keeps each framed message whole, and keeps m_mutex free while a send
    // blocks.
    std::lock_guard lock(m_writeMutex);
    // The NUL ends the message, as Read expects.
    const std::string framed = text + '\0';
    std::size_t written = 0;
    while (written < framed.size()) {
        const ssize_t sent =
            send(m_socket, framed.data() + written, framed.size() - written, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return; // the reader sees the socket end and tells every caller
        }
        written += static_cast<std::size_t>(sent);
    }
}

void BrowserProcess::Listen(const std::string& sessionId) {
    std::lock_guard lock(m_mutex);
    // Creates an empty queue if none exists. Events for sessions never listened to are dropped
    // after AnswerBlocking.
    m_events[sessionId];
}

void BrowserProcess::Forget(const std::string& sessionId) {
    std::lock_guard lock(m_mutex);
    m_events.erase(sessionId);
    // Pending Posts for the session are forgotten, so their replies are dropped.
    std::erase_if(m_posted,
                  [&sessionId](const auto& posted) { return posted.second == sessionId; });
}

std::optional<BrowserProcess::Json> BrowserProcess::NextEvent(const std::string& sessionId,
                                                              Clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    const auto queue = m_events.find(sessionId);
    if (queue == m_events.end()) {
        return std::nullopt;
    }
    // Events queued before the browser ended are still handed out. Returns nothing on timeout,
    // when the browser is gone with an empty queue, or for an unknown session.
    m_changed.wait_until(lock, deadline,
                         [this, &queue] { return !queue->second.empty() || !m_alive; });
    if (queue->second.empty()) {
        return std::nullopt;
    }
    Json event = std::move(queue->second.front());
    queue->second.pop_front();
    return event;
}

pid_t BrowserProcess::Pid() const {
    std::lock_guard lock(m_mutex);
    return m_pid;
}

bool BrowserProcess::Alive() const {
    std::lock_guard lock(m_mutex);
    return m_alive;
}

void BrowserProcess::End() {
    // Waits until Start has reaped the browser and removed its folder.
    Kill();
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pid == 0; });
}

void BrowserProcess::Kill() {
    pid_t pid = 0;
    {
        std::lock_guard lock(m_mutex);
        pid = m_pid;
    }
    // A pid of 0 means not started or already reaped. It must not be signalled, since kill(-0)
    // would hit this process's own group.
    if (pid > 0) {
        kill(-pid, SIGKILL); // the whole group: renderers, zygotes, utilities
    }
    // Shutting the socket down wakes the reader's recv even when there is no process left to kill.
    shutdown(m_socket, SHUT_RDWR);
}

std::size_t BrowserProcess::MemoryBytes() const {
    const pid_t group = Pid();
    std::size_t total = 0;
    // The total is 0 when there is no pid. Otherwise it is the PSS sum over the group's members
    // that have not ended.
    if (group > 0) {
        ForEachMember(group, [&total](const std::filesystem::path& process) {
            total += PssBytes(process / "smaps_rollup");
        });
    }
    return total;
}

} // namespace tarvik
