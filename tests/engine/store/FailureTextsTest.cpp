// The failures of the libraries under the program, as the user reads them: libcurl's, libpq's,
// SQLite's and the file system's common ones in Chinese, naming the host or the path, with the
// library's own words only as detail. Tables of cases, and the real failures where a test can
// make them on loopback or in a temporary folder.
#include "AppSettings.h"
#include "ClosedPort.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "ErrorText.h"
#include "FetchFailure.h"
#include "FileFailure.h"
#include "PageFetcher.h"
#include "PgConnection.h"
#include "PgServer.h"
#include "ServerFailure.h"
#include "SilentPort.h"
#include "SqliteFailure.h"
#include "TempInstallation.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

namespace tarvik {
namespace {

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

struct CurlCase {
    CURLcode code;
    const char* text;
};

TEST(FailureTexts, CurlCodesAreSaidInChineseWithCurlsWordsAsDetail) {
    const CurlCase cases[] = {
        {CURLE_COULDNT_CONNECT, "连接被拒绝"},
        {CURLE_OPERATION_TIMEDOUT, "连接超时"},
        {CURLE_COULDNT_RESOLVE_HOST, "无法解析主机名"},
        {CURLE_COULDNT_RESOLVE_PROXY, "无法解析代理服务器"},
        {CURLE_SSL_CONNECT_ERROR, "安全连接失败"},
        {CURLE_PEER_FAILED_VERIFICATION, "安全连接失败"},
        {CURLE_SSL_CACERT_BADFILE, "安全连接失败"},
        {CURLE_TOO_MANY_REDIRECTS, "重定向次数过多"},
        {CURLE_GOT_NOTHING, "服务器未返回任何内容"},
        {CURLE_RECV_ERROR, "连接被重置"},
        {CURLE_PARTIAL_FILE, "回复不完整"},
        {CURLE_URL_MALFORMAT, "网址格式不正确"},
        {CURLE_UNSUPPORTED_PROTOCOL, "不支持的协议（只能是 http 或 https）"},
        {CURLE_BAD_CONTENT_ENCODING, "网页的压缩格式无法解开"},
        {CURLE_PROXY, "代理服务器拒绝了请求"},
        {CURLE_FILESIZE_EXCEEDED, "网页过大"},
        {CURLE_ABORTED_BY_CALLBACK, "已取消"},
        {CURLE_SEND_FAIL_REWIND, "传输错误"}, // anything else
    };
    for (const CurlCase& c : cases) {
        const std::string text = FetchFailure::ForError(c.code);
        const std::string detail = "（curl " + std::to_string(static_cast<int>(c.code)) + ": " +
                                   curl_easy_strerror(c.code) + "）";
        EXPECT_EQ(text, c.text + detail) << c.code;
    }
}

// The real failures on loopback: nobody listening, and a server that accepts and never answers
// (a stall cap of a second stands for the minute of the program's own).
TEST(FailureTexts, CurlFailuresOnLoopback) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/";
    FetchOutcome outcome = PageFetcher().Get(refused, 0, false, FetchSettings());
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(StartsWith(outcome.reason, "连接被拒绝（curl 7: ")) << outcome.reason;

    test::SilentPort silent;
    FetchCaps caps;
    caps.stallSeconds = 1;
    outcome = PageFetcher(caps).Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", 0,
                                    false, FetchSettings());
    EXPECT_TRUE(outcome.failed);
    EXPECT_TRUE(StartsWith(outcome.reason, "连接超时（curl 28: ")) << outcome.reason;
}

// A cancellation ends a transfer under way when the caller asks for it, and only then.
TEST(FailureTexts, ACancelledTransferEndsAtOnce) {
    test::SilentPort silent;
    FetchCaps caps;
    caps.stallSeconds = 4;
    FetchSettings settings;
    settings.cancelInTransfer = true;
    std::atomic<bool> cancelled = false;
    std::thread canceller([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const FetchOutcome outcome =
        PageFetcher(caps).Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", 0, false,
                              settings, [&cancelled] { return cancelled.load(); });
    const auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.failed);
    // Well before the stall cap: libcurl asks at least once a second.
    EXPECT_LT(took, std::chrono::seconds(3));
}

struct PqCase {
    const char* libpqText;
    ServerFailureKind kind;
};

TEST(FailureTexts, LibpqTextsAreSortedIntoCauses) {
    const PqCase cases[] = {
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the "
         "server running on that host and accepting TCP/IP connections?",
         ServerFailureKind::Refused},
        {"连接到\"127.0.0.1\"上的服务器，端口1失败：拒绝连接", ServerFailureKind::Refused},
        {"could not translate host name \"nohost.invalid\" to address: Name or service not known",
         ServerFailureKind::HostNotFound},
        {"无法解释主机名 \"nohost\" 到地址: 未知的名称或服务", ServerFailureKind::HostNotFound},
        {"timeout expired", ServerFailureKind::TimedOut},
        {"connection to server at \"h\", port 5432 failed: FATAL:  password authentication "
         "failed for user \"me\"",
         ServerFailureKind::LoginRefused},
        {"FATAL:  用户 \"me\" Password 认证失败", ServerFailureKind::LoginRefused},
        {"fe_sendauth: no password supplied", ServerFailureKind::LoginRefused},
        {"FATAL:  no pg_hba.conf entry for host \"10.0.0.2\", user \"me\", database \"x\"",
         ServerFailureKind::LoginRefused},
        {"FATAL:  role \"nobody\" does not exist", ServerFailureKind::LoginRefused},
        {"FATAL:  database \"nowhere\" does not exist", ServerFailureKind::DatabaseMissing},
        {"FATAL:  数据库 \"nowhere\" 不存在", ServerFailureKind::DatabaseMissing},
        {"SSL SYSCALL error: EOF detected", ServerFailureKind::Other},
    };
    for (const PqCase& c : cases) {
        EXPECT_EQ(ServerFailure::Classify(c.libpqText), c.kind) << c.libpqText;
    }
    const ServerFailure::Target target{"db.example.org", "5433", "me", "gather"};
    EXPECT_EQ(ServerFailure::Cause(ServerFailureKind::LoginRefused, target),
              "数据库服务器 db.example.org:5433 不让用户 me 登录，请检查地址中的用户名和密码，"
              "以及服务器是否允许本机登录");
    EXPECT_EQ(ServerFailure::Cause(ServerFailureKind::HostNotFound, target),
              "找不到数据库服务器的主机 db.example.org，请检查主机名的拼写和本机的网络设置");
}

// The cause of a server connection that failed, and its detail without the password.
std::pair<std::string, std::string> ConnectFailure(const std::string& url) {
    PgConnection server(ConnectionText::MakeServer(url));
    try {
        server.Open();
    } catch (const DbError& error) {
        return {error.Cause(), error.what()};
    }
    ADD_FAILURE() << url;
    return {};
}

TEST(FailureTexts, LibpqFailuresOnLoopback) {
    const std::string port = std::to_string(test::ClosedPort());
    auto [cause, detail] = ConnectFailure("postgresql://me:secret@127.0.0.1:" + port + "/x");
    EXPECT_TRUE(StartsWith(cause, "数据库服务器 127.0.0.1:" + port +
                                      " 拒绝连接，请确认 "
                                      "PostgreSQL 服务器已启动"))
        << cause;
    EXPECT_NE(detail.find("cannot connect to \"postgresql://me:***@127.0.0.1:"), std::string::npos)
        << detail;
    EXPECT_EQ(detail.find("secret"), std::string::npos) << detail;

    test::SilentPort silent;
    const std::string silentPort = std::to_string(silent.Port());
    std::tie(cause, detail) =
        ConnectFailure("postgresql://me:secret@127.0.0.1:" + silentPort + "/x?connect_timeout=1");
    EXPECT_EQ(cause, "数据库服务器 127.0.0.1:" + silentPort +
                         " 在 1 秒内没有回应，请确认这个地址和端口是 PostgreSQL 服务器的，"
                         "网络和防火墙放行");

    std::tie(cause, detail) = ConnectFailure(test::PgServer::Shared().Url("nowhere"));
    EXPECT_NE(cause.find(" 上没有数据库 nowhere，请先在服务器上建立它"), std::string::npos)
        << cause;
    EXPECT_NE(detail.find("\"nowhere\""), std::string::npos) << detail;
}

// A cancelled connection to a silent server gives up within a tenth of a second or so.
TEST(FailureTexts, ACancelledServerConnectionEndsAtOnce) {
    test::SilentPort silent;
    PgConnection server(ConnectionText::MakeServer(
        "postgresql://me@127.0.0.1:" + std::to_string(silent.Port()) + "/x"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(server.Open([&start] {
        return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(server.IsOpen());
}

struct SqliteCase {
    int code;
    int systemErrno;
    const char* cause;
};

TEST(FailureTexts, SqliteCodesAreSaidWithTheFile) {
    const std::string file = "/data/main.mdb";
    const SqliteCase cases[] = {
        {SQLITE_READONLY, 0, "数据库文件 /data/main.mdb 是只读的，请恢复它和所在文件夹的写入权限"},
        {SQLITE_READONLY_DBMOVED, 0,
         "数据库文件 /data/main.mdb 是只读的，请恢复它和所在文件夹的写入权限"},
        {SQLITE_FULL, 0,
         "磁盘空间不足，无法写入数据库文件 /data/main.mdb，请释放该磁盘的空间后再试"},
        {SQLITE_IOERR_WRITE, ENOSPC,
         "磁盘空间不足，无法写入数据库文件 /data/main.mdb，请释放该磁盘的空间后再试"},
        {SQLITE_BUSY, 0, "数据库文件 /data/main.mdb 正被另一个程序使用，请等它用完或关闭它后再试"},
        {SQLITE_LOCKED, 0,
         "数据库文件 /data/main.mdb 正被另一个程序使用，请等它用完或关闭它后再试"},
        {SQLITE_NOTADB, 0, "/data/main.mdb 不是数据库文件（或已损坏），请换一个文件"},
        {SQLITE_CANTOPEN, EACCES,
         "没有权限访问 /data/main.mdb，请检查它和所在文件夹的权限，或换一个位置"},
        {SQLITE_CANTOPEN, ENOENT, "找不到 /data/main.mdb，该文件或文件夹不存在，请检查路径"},
        {SQLITE_IOERR_READ, EIO, "读写数据库文件 /data/main.mdb 时磁盘出错，请检查该磁盘"},
        {SQLITE_CONSTRAINT, 0, ""}, // the statement's own fault: its text says it
        {SQLITE_ERROR, 0, ""},
    };
    for (const SqliteCase& c : cases) {
        EXPECT_EQ(SqliteFailure::Cause(c.code, c.systemErrno, file), c.cause) << c.code;
    }
}

class SqliteFailures : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_fixture.DataFile(name); }
    std::unique_ptr<DbConnection> Connect(const std::string& text) const {
        return DbConnection::Create(text);
    }
    // The sentence a failing call gives, and the failure's whole text for the user.
    static std::pair<std::string, std::string> Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const DbError& error) {
            return {error.Cause(), FailureText("保存失败", error)};
        }
        ADD_FAILURE() << "no failure";
        return {};
    }

    test::TempInstallation m_fixture;
};

TEST_F(SqliteFailures, ReadOnlyNotADatabaseAndMissing) {
    const std::string main = Path("main.mdb");
    const auto reader = Connect(ConnectionText::MakeReadOnly(main, m_fixture.AppPath()));
    auto [cause, text] =
        Failure([&reader] { reader->Execute("INSERT INTO category (name) VALUES ('x')"); });
    EXPECT_EQ(cause, "数据库文件 " + main + " 是只读的，请恢复它和所在文件夹的写入权限");
    EXPECT_TRUE(StartsWith(text, "保存失败：数据库文件 " + main + " 是只读的")) << text;
    EXPECT_NE(text.find("（statement failed: attempt to write a readonly database"),
              std::string::npos)
        << text;

    const std::string junk = Path("junk.mdb");
    std::ofstream(junk, std::ios::binary) << std::string(4096, 'X');
    std::tie(cause, text) = Failure(
        [&] { Connect(ConnectionText::Make(junk, m_fixture.AppPath()))->Execute("SELECT 1"); });
    EXPECT_EQ(cause, junk + " 不是数据库文件（或已损坏），请换一个文件");

    std::tie(cause, text) = Failure(
        [&] { Connect(ConnectionText::Make(Path("none.mdb"), m_fixture.AppPath()))->Open(); });
    EXPECT_EQ(cause, "找不到 " + Path("none.mdb") + "，该文件或文件夹不存在，请检查路径");

    std::tie(cause, text) = Failure([&] {
        Connect(ConnectionText::Make(m_fixture.AppPath() + "gone/x.mdb", m_fixture.AppPath()))
            ->Open();
    });
    EXPECT_TRUE(StartsWith(cause, "找不到 " + m_fixture.AppPath() + "gone")) << cause;
}

TEST(FailureTexts, FileSystemErrnosAreSaidWithThePath) {
    const std::pair<int, const char*> cases[] = {
        {EACCES, "没有权限访问 /a/b.csv，请检查它和所在文件夹的权限，或换一个位置"},
        {EPERM, "没有权限访问 /a/b.csv，请检查它和所在文件夹的权限，或换一个位置"},
        {ENOENT, "找不到 /a/b.csv，该文件或文件夹不存在，请检查路径"},
        {ENOSPC, "磁盘空间不足，无法写入 /a/b.csv，请释放该磁盘的空间后再试"},
        {EROFS, "/a/b.csv 所在的磁盘是只读的，请以可写方式挂载该磁盘，或换一个位置"},
        {EISDIR, "/a/b.csv 是一个文件夹，不是文件，请换一个文件名"},
        {ENOTDIR, "路径 /a/b.csv 中有一段不是文件夹，请检查路径"},
        {EIO, "读写 /a/b.csv 时磁盘出错，请检查该磁盘"},
        {EINVAL, "无法访问 /a/b.csv"},
    };
    for (const auto& [error, cause] : cases) {
        EXPECT_EQ(FileFailure::Cause(error, "/a/b.csv"), cause) << error;
    }
    const ExplainedError error = FileFailure::Error("cannot write", ENOSPC, "/a/b.csv");
    EXPECT_EQ(FailureText("无法写入选项文件", error),
              "无法写入选项文件：磁盘空间不足，无法写入 /a/b.csv，请释放该磁盘的空间后再试"
              "（cannot write \"/a/b.csv\": No space left on device）");
    // A failure without a sentence of its own keeps the old form.
    EXPECT_EQ(FailureText("操作未能完成", std::runtime_error("x")), "操作未能完成（x）");
}

// The options file under a path where a file stands in a folder's place: said with the path.
TEST(FailureTexts, OptionsFileUnderAFile) {
    const test::TempInstallation installation;
    std::ofstream(installation.AppPath() + "gone") << "a file";
    const std::string gone = installation.AppPath() + "gone/";
    AppSettings settings(gone);
    try {
        settings.WriteOptionTexts({{AppSettings::KeyMaxRunTasks, "3"}});
        ADD_FAILURE() << "written";
    } catch (const std::exception& error) {
        const std::string text = FailureText("无法写入选项文件", error);
        EXPECT_TRUE(StartsWith(text, "无法写入选项文件：路径 " + gone +
                                         "data/option.ini 中有一段不是文件夹，请检查路径"))
            << text;
    }
}

} // namespace
} // namespace tarvik
