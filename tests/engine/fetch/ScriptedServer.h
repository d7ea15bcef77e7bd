// A loopback HTTP server for the fetcher's tests that answers each path with bytes given by the
// test and then keeps the connection, closes it, resets it or stalls.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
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

    // Every request received so far (request line and header lines), in order.
    std::vector<std::string> Requests() const;
    int Connections() const { return m_connections; }

private:
    void AcceptLoop();
    void Serve(int socket);
    bool ReadRequest(int socket, std::string& pending, std::string& request) const;
    void WaitForClose(int socket) const;

    std::map<std::string, Reply> m_replies;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_connections = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_threads;
    std::thread m_acceptor;
};

} // namespace tarvik::test
