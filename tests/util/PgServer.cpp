// The throwaway server: the newest PostgreSQL of /usr/lib/postgresql (or $TARVIK_PG_BIN), run as
// the user "nobody" when the tests run as root, since the server refuses to run as root.
#include "PgServer.h"

#include "ConnectionText.h"
#include "TConn.h"
#include "TempInstallation.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace tarvik::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* Port = "5432"; // the socket's name in the server's own folder
constexpr const char* User = "tarvik";
constexpr const char* Unprivileged = "nobody";

// A folder counts only if all three programs run by the setup are there.
bool HasTools(const fs::path& bin) {
    return fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && fs::exists(bin / "createdb");
}

// The folder of the server's programs, or empty.
fs::path FindBin() {
    // When TARVIK_PG_BIN is set but lacks the tools, the result is empty and the system folders
    // are not searched, so the constructor throws.
    if (const char* given = std::getenv("TARVIK_PG_BIN"); given != nullptr && *given != '\0') {
        return HasTools(given) ? fs::path(given) : fs::path();
    }
    fs::path best;
    int bestVersion = -1;
    std::error_code error;
    // atoi reads each entry's name, so "16" gives 16 and a non-numeric name gives 0. The highest
    // number whose bin holds the tools wins. A missing folder sets the error code and leaves the
    // loop empty.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const int version = std::atoi(entry.path().filename().c_str());
        if (version > bestVersion && HasTools(entry.path() / "bin")) {
            best = entry.path() / "bin";
            bestVersion = version;
        }
    }
    return best;
}

// Runs argv with its output into log; returns the exit status (-1 when it could not run).
int RunProgram(const std::vector<std::string>& argv, const fs::path& log) {
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    // In the child, both output streams go to the log, which is truncated on each run. execvp
    // searches PATH, which finds runuser. Exit code 127 reports a program that could not start.
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // waitpid is retried until it reports the child, for example after an interruption. A child
    // ended by a signal gives -1, like one that could not run.
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The function-local static is built on the first call. If its constructor throws, the next call
// tries again.
PgServer& PgServer::Shared() {
    static PgServer server;
    return server;
}

PgServer::PgServer() : m_bin(FindBin()) {
    if (m_bin.empty()) {
        throw std::runtime_error(
            "PostgreSQL server programs (initdb, pg_ctl, createdb) not found in "
            "/usr/lib/postgresql/*/bin or $TARVIK_PG_BIN: run scripts/install-deps.sh "
            "(Debian package postgresql)");
    }
    // Under root the tools run as nobody, so the folder must sit where that user can reach it and
    // be owned by it.
    const bool root = geteuid() == 0;
    // The unprivileged user must reach the folder: under root, /tmp whatever TMPDIR says.
    std::string pattern =
        (root ? fs::path("/tmp") : fs::temp_directory_path()) / "tarvik-pg-XXXXXX";
    // mkdtemp replaces the XXXXXX inside the string itself, so pattern then holds the new folder's
    // path.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder for the PostgreSQL server");
    }
    m_dir = pattern;
    if (root) {
        const passwd* user = getpwnam(Unprivileged);
        if (user == nullptr || chown(m_dir.c_str(), user->pw_uid, user->pw_gid) != 0) {
            fs::remove_all(m_dir);
            throw std::runtime_error("cannot give the server's folder to the user nobody");
        }
    }
    // -F turns fsync off, -k puts the socket in the folder, -h '' opens no TCP port, and -w makes
    // pg_ctl wait until the server is up.
    try {
        RunTool("initdb", {"-D", (m_dir / "data").string(), "-U", User, "--auth=trust",
                           "--encoding=UTF8", "--no-locale", "--no-sync"});
        RunTool("pg_ctl",
                {"-D", (m_dir / "data").string(), "-l", (m_dir / "server.log").string(), "-w", "-o",
                 "-F -p " + std::string(Port) + " -k " + m_dir.string() + " -h ''", "start"});
        m_started = true;
    } catch (...) {
        fs::remove_all(m_dir);
        throw;
    }
}

PgServer::~PgServer() {
    if (m_started) {
        try {
            // Immediate mode does not wait for clients. The error is swallowed because a
            // destructor must not throw.
            RunTool("pg_ctl", {"-D", (m_dir / "data").string(), "-m", "immediate", "-w", "stop"});
        } catch (const std::exception&) {
            // The folder goes anyway; a server left running loses its files.
        }
    }
    std::error_code error;
    fs::remove_all(m_dir, error);
}

void PgServer::RunTool(const std::string& tool, const std::vector<std::string>& args) const {
    std::vector<std::string> argv;
    if (geteuid() == 0) {
        argv = {"runuser", "-u", Unprivileged, "--"};
    }
    argv.push_back((m_bin / tool).string());
    argv.insert(argv.end(), args.begin(), args.end());
    // Each tool has its own log, overwritten when that tool runs again. A failure's message
    // carries that log and the server's log.
    const fs::path log = m_dir / (tool + ".out");
    if (RunProgram(argv, log) != 0) {
        throw std::runtime_error("PostgreSQL test server: " + tool + " failed: " + ReadFile(log) +
                                 ReadFile(m_dir / "server.log"));
    }
}

std::string PgServer::Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + m_dir.string() + "&port=" + Port +
           "&user=" + User;
}

std::string PgServer::NewDatabase() {
    // Names run t1, t2, and so on, and the counter only grows, so a name never repeats while the
    // server lives.
    const std::string name = "t" + std::to_string(++m_databases);
    RunTool("createdb", {"-h", m_dir.string(), "-p", Port, "-U", User, name});
    return Url(name);
}

std::unique_ptr<DbConnection> PgServer::NewMainDatabase(const std::string& appPath) {
    // The database is created first. Then a TConn on the server URL taken from the connection's
    // text is opened, and only after that the returned connection.
    auto connection = DbConnection::Create(TConn::MainConnectionText(appPath, NewDatabase()));
    TConn(appPath, ConnectionText::ServerUrl(connection->ConnectionText())).Open();
    connection->Open();
    return connection;
}

// Any value other than Sqlite gives "Postgres".
std::string BackendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Both branches return an open connection: NewMainDatabase opens its own, and the SQLite one is
// opened here.
std::unique_ptr<DbConnection> ConnectMain(const TempInstallation& installation, Backend backend) {
    if (backend == Backend::Postgres) {
        return PgServer::Shared().NewMainDatabase(installation.AppPath());
    }
    auto connection = installation.ConnectMain();
    connection->Open();
    return connection;
}

} // namespace tarvik::test
