// The table of server failures: libpq's words in English and Chinese mapped to one kind each,
// and one sentence per kind saying what to check.
#include "ServerFailure.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace tarvik {
namespace {

// The match is case-insensitive for ASCII only. Any position in text where part matches byte for
// byte after lowering counts.
bool Contains(std::string_view text, std::string_view part) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values, which the bytes of the Chinese phrases would otherwise be.
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&lower](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// In the order looked at: a missing user ("role … does not exist") is a refused login, not a
// missing database.
constexpr std::pair<std::string_view, ServerFailureKind> Phrases[] = {
    {"could not translate host name", ServerFailureKind::HostNotFound},
    {"无法解释主机名", ServerFailureKind::HostNotFound},
    {"Name or service not known", ServerFailureKind::HostNotFound},
    {"Connection refused", ServerFailureKind::Refused},
    {"拒绝连接", ServerFailureKind::Refused},
    {"No such file or directory", ServerFailureKind::Refused}, // a local socket nobody serves
    {"timeout expired", ServerFailureKind::TimedOut},
    {"超时", ServerFailureKind::TimedOut},
    {"authentication failed", ServerFailureKind::LoginRefused},
    {"认证失败", ServerFailureKind::LoginRefused},
    {"no password supplied", ServerFailureKind::LoginRefused},
    {"没有提供口令", ServerFailureKind::LoginRefused},
    {"no pg_hba.conf entry", ServerFailureKind::LoginRefused},
    {"pg_hba.conf", ServerFailureKind::LoginRefused},
    {"role \"", ServerFailureKind::LoginRefused},
    {"角色 \"", ServerFailureKind::LoginRefused},
    {"database \"", ServerFailureKind::DatabaseMissing},
    {"数据库 \"", ServerFailureKind::DatabaseMissing},
};

// The place a message names. For host "db" and port "5432" it gives "db:5432". For an empty host
// and an empty port it gives "localhost".
std::string Where(const ServerFailure::Target& target) {
    std::string where = target.host.empty() ? std::string("localhost") : target.host;
    if (!target.port.empty()) {
        where += ":" + target.port;
    }
    return where;
}

} // namespace

// The first phrase found in table order decides the kind. For example, 'role "bob" does not exist'
// hits `role "` before any `database "` entry and so counts as LoginRefused. A text matching no
// phrase is Other.
ServerFailureKind ServerFailure::Classify(std::string_view libpqText) {
    for (const auto& [phrase, kind] : Phrases) {
        if (Contains(libpqText, phrase)) {
            return kind;
        }
    }
    return ServerFailureKind::Other;
}

// Every sentence except HostNotFound's names the host and port. User and database are inserted as
// given, so empty strings stay empty in the sentence.
std::string ServerFailure::Cause(ServerFailureKind kind, const Target& target) {
    const std::string where = Where(target);
    std::string sentence;
    switch (kind) {
    case ServerFailureKind::Refused:
        sentence = "数据库服务器 " + where +
                   " 拒绝连接，请确认 PostgreSQL 服务器已启动，并在这个地址和端口上接受连接";
        break;
    case ServerFailureKind::TimedOut:
        sentence = "数据库服务器 " + where +
                   " 没有回应，请确认这个地址和端口是 PostgreSQL 服务器的，网络和防火墙放行";
        break;
    case ServerFailureKind::HostNotFound:
        // Only the host name is shown here, since the port plays no part in resolving it. An empty
        // host falls back to Where's "localhost".
        sentence = "找不到数据库服务器的主机 " + (target.host.empty() ? where : target.host) +
                   "，请检查主机名的拼写和本机的网络设置";
        break;
    case ServerFailureKind::LoginRefused:
        sentence = "数据库服务器 " + where + " 不让用户 " + target.user +
                   " 登录，请检查地址中的用户名和密码，以及服务器是否允许本机登录";
        break;
    case ServerFailureKind::DatabaseMissing:
        sentence = "数据库服务器 " + where + " 上没有数据库 " + target.database +
                   "，请先在服务器上建立它，或改正地址中的数据库名";
        break;
    case ServerFailureKind::Other:
        sentence = "无法连接数据库服务器 " + where;
        break;
    }
    // Each enumerator assigns a sentence. A value outside the enum would leave the sentence empty.
    return sentence;
}

std::string ServerFailure::TimeoutCause(const Target& target, int seconds) {
    // This gives the same advice as Cause's TimedOut sentence with the limit added. For example,
    // seconds 10 reads "在 10 秒内".
    return "数据库服务器 " + Where(target) + " 在 " + std::to_string(seconds) +
           " 秒内没有回应，请确认这个地址和端口是 PostgreSQL 服务器的，网络和防火墙放行";
}

} // namespace tarvik
