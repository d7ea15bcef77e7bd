// A loopback port that nobody listens on, for tests of a refused connection.
#pragma once

namespace tarvik::test {

// Bound on 127.0.0.1 and closed again, so that a connection to it is refused.
int ClosedPort();

} // namespace tarvik::test
