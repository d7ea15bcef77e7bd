// Why a database server could not be reached, in sentences a user can act on: refused, silent,
// unknown host, refused login, missing database. libpq's own words stay the detail.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

enum class ServerFailureKind {
    Refused,      // nothing listens on the address and port
    TimedOut,     // something accepted the connection and never answered
    HostNotFound, // the host name does not resolve
    LoginRefused, // wrong password, unknown user, or the server does not let the user in
    DatabaseMissing,
    Other,
};

class ServerFailure final {
public:
    // Where the connection went: host (or socket folder), port, user and database, as libpq
    // resolved them from the URL. A password never goes into a message.
    struct Target {
        std::string host;
        std::string port;
        std::string user;
        std::string database;
    };

    // The kind of a failed connection from libpq's text (English, or Chinese as libpq and the
    // server write it under a Chinese locale).
    static ServerFailureKind Classify(std::string_view libpqText);
    // "数据库服务器 127.0.0.1:5432 拒绝连接，请确认……": the sentence for the kind.
    static std::string Cause(ServerFailureKind kind, const Target& target);
    // A connection that got no answer within seconds.
    static std::string TimeoutCause(const Target& target, int seconds);
};

} // namespace tarvik
