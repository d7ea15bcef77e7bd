// A loopback port that takes connections and never says a word, for tests of a server that
// accepts and never answers.
#pragma once

namespace tarvik::test {

class SilentPort final {
public:
    // Listens on 127.0.0.1; the system completes every connection, nothing is ever read or sent.
    SilentPort();
    // Closes the listener, and with it the connections still waiting.
    ~SilentPort();
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
};

} // namespace tarvik::test
