// A loopback HTTP server for the fetcher's tests that answers each path with bytes given by the
// test and then keeps the connection, closes it, resets it or stalls.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvik::test {

// What the server does after writing a reply.
enum class Ending { KeepAlive, Close, Reset, Stall };

struct Reply {
    std::string bytes;
    Ending ending = Ending::Close;
};

// A complete response with a matching Content-Length; extraHeaders are lines ended by CR LF.
std::string Response(const std::string& status, const std::string& body,
                     const std::string& extraHeaders = {});

class ScriptedServer final {
public:
    // Paths map to replies; any other path gets a 404. Listens on a free loopback port.
    explicit ScriptedServer(std::map<std::string, Reply> replies);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path) const;
    int Port() const { return m_port; }
    // The nth request for path gets replies[n]; the last one answers every later request.
    // Takes the place of the path's reply given at construction.
    void Script(const std::string& path, std::vector<Reply> replies);

    // Every request received so far (request line and header lines), in order, and when each
    // arrived.
    std::vector<std::string> Requests() const;
    std::vector<std::chrono::steady_clock::time_point> Arrivals() const;
    int Connections() const { return m_connections; }

private:
    void AcceptLoop();
    void Serve(int socket);
    bool ReadRequest(int socket, std::string& pending, std::string& request) const;
    void WaitForClose(int socket) const;

    // The reply to the request for path that comes now; nothing for an unknown path.
    std::optional<Reply> NextReply(const std::string& path);

    std::map<std::string, Reply> m_replies;
    std::map<std::string, std::vector<Reply>> m_scripts; // under m_mutex
    std::map<std::string, std::size_t> m_served;         // under m_mutex
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::chrono::steady_clock::time_point> m_arrivals;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace tarvik::test
