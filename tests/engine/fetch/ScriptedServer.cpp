// The fetcher tests' loopback server: one thread accepts, one thread serves each connection.
#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tarvik::test {
namespace {

constexpr int PollMilliseconds = 50;
// A stalled reply waits at most this long for the client to give up.
constexpr auto MaxStall = std::chrono::seconds(30);
// Lets the client read what was written before the reset arrives.
constexpr auto BeforeReset = std::chrono::milliseconds(200);

const std::string NotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Waits until the socket is readable or closed; false on timeout.
bool Readable(int socket) {
    pollfd fd{socket, POLLIN, 0};
    return poll(&fd, 1, PollMilliseconds) > 0;
}

void WriteAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string PathOf(const std::string& request) {
    const auto first = request.find(' ');
    const auto second = request.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        return {};
    }
    return request.substr(first + 1, second - first - 1);
}

} // namespace

std::string Response(const std::string& status, const std::string& body,
                     const std::string& extraHeaders) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHeaders + "\r\n" + body;
}

ScriptedServer::ScriptedServer(std::map<std::string, Reply> replies)
    : m_replies(std::move(replies)) {
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(m_listener, SOMAXCONN);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

ScriptedServer::~ScriptedServer() {
    m_stopping = true;
    m_acceptor.join();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    close(m_listener);
}

std::string ScriptedServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptedServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::vector<std::chrono::steady_clock::time_point> ScriptedServer::Arrivals() const {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

void ScriptedServer::Script(const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(m_mutex);
    m_scripts[path] = std::move(replies);
    m_served[path] = 0;
}

std::optional<Reply> ScriptedServer::NextReply(const std::string& path) {
    std::lock_guard lock(m_mutex);
    const auto script = m_scripts.find(path);
    if (script != m_scripts.end() && !script->second.empty()) {
        const std::size_t n = std::min(m_served[path]++, script->second.size() - 1);
        return script->second[n];
    }
    const auto reply = m_replies.find(path);
    if (reply == m_replies.end()) {
        return std::nullopt;
    }
    return reply->second;
}

void ScriptedServer::AcceptLoop() {
    while (!m_stopping) {
        if (!Readable(m_listener)) {
            continue;
        }
        const int socket = accept(m_listener, nullptr, nullptr);
        if (socket < 0) {
            continue;
        }
        ++m_connections;
        m_threads.emplace_back([this, socket] { Serve(socket); });
    }
}

void ScriptedServer::Serve(int socket) {
    std::string pending;
    std::string request;
    Ending ending = Ending::KeepAlive;
    while (ending == Ending::KeepAlive && ReadRequest(socket, pending, request)) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            m_arrivals.push_back(std::chrono::steady_clock::now());
        }
        const std::optional<Reply> reply = NextReply(PathOf(request));
        WriteAll(socket, reply ? reply->bytes : NotFound);
        ending = reply ? reply->ending : Ending::Close;
    }
    if (ending == Ending::Stall) {
        WaitForClose(socket);
    } else if (ending == Ending::Reset) {
        std::this_thread::sleep_for(BeforeReset);
        const linger abort{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    close(socket);
}

// Reads up to the blank line that ends a request's headers; false when the client is gone.
bool ScriptedServer::ReadRequest(int socket, std::string& pending, std::string& request) const {
    while (true) {
        const auto end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            request = pending.substr(0, end + 2);
            pending.erase(0, end + 4);
            return true;
        }
        if (m_stopping) {
            return false;
        }
        if (!Readable(socket)) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

void ScriptedServer::WaitForClose(int socket) const {
    const auto deadline = std::chrono::steady_clock::now() + MaxStall;
    char buffer[256];
    while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
        if (Readable(socket) && recv(socket, buffer, sizeof buffer, 0) <= 0) {
            return;
        }
    }
}

} // namespace tarvik::test
