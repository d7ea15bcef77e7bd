// A throwaway PostgreSQL server for tests: initdb into a temporary folder, started on a unix
// socket in that folder, stopped and removed at the end; each test takes a fresh database.
#pragma once

#include "DbConnection.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::test {

class TempInstallation;

// The engine a store test runs on.
enum class Backend { Sqlite, Postgres };
// "Sqlite" or "Postgres", for test names.
std::string BackendName(Backend backend);

class PgServer final {
public:
    // The one server of the test program, started on first use. Throws std::runtime_error with
    // the reason (the server's programs missing, initdb or start failed): the test fails.
    static PgServer& Shared();

    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // A new empty database and its URL ("postgresql:///<name>?host=<folder>&user=tarvik").
    std::string NewDatabase();
    // A new database with the main tables made as the program makes them (TConn on first use),
    // and its open connection.
    std::unique_ptr<DbConnection> NewMainDatabase(const std::string& appPath);
    // The URL of a database by name, whether it exists or not.
    std::string Url(const std::string& database) const;
    // The server's folder: its data, socket and log.
    const std::filesystem::path& Dir() const { return m_dir; }

private:
    // Runs one of the server's programs (as the unprivileged user when this runs as root) and
    // throws with its output when it fails.
    void RunTool(const std::string& tool, const std::vector<std::string>& args) const;

    std::filesystem::path m_bin;
    std::filesystem::path m_dir;
    bool m_started = false;
    int m_databases = 0;
};

// The open main database of an installation on either engine: its data/main.mdb, or a new
// database of the shared server.
std::unique_ptr<DbConnection> ConnectMain(const TempInstallation& installation, Backend backend);

} // namespace tarvik::test
