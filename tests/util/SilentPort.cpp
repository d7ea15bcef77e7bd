// The silent port: a listening socket whose connections the kernel completes in its backlog;
// no one ever accepts them, so a client waits for a first byte that never comes.
#include "SilentPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::test {
namespace {

// Connections the kernel completes before it stops answering new ones.
constexpr int Backlog = 64;

} // namespace

SilentPort::SilentPort() : m_listener(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(m_listener, Backlog);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
}

SilentPort::~SilentPort() {
    close(m_listener);
}

} // namespace tarvik::test
