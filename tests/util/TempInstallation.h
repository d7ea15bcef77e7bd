// A temporary installation for tests: a fresh directory whose data/ holds copies of the database
// files this build made, removed with everything in it at the end.
#pragma once

#include "DbConnection.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tarvik::test {

class TempInstallation final {
public:
    // Without the main database when withMainDb is false, as after a broken installation.
    explicit TempInstallation(bool withMainDb = true);
    ~TempInstallation();
    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    // The directory with its trailing separator, as AppPath is; data/ holds main.mdb and both
    // templates.
    std::string AppPath() const { return m_dir.string() + "/"; }
    const std::filesystem::path& Dir() const { return m_dir; }
    std::string DataFile(const std::string& name) const { return AppPath() + "data/" + name; }
    // An unopened connection to a file of the directory (opens on first use).
    std::unique_ptr<DbConnection> Connect(const std::string& path) const;
    std::unique_ptr<DbConnection> ConnectMain() const { return Connect(DataFile("main.mdb")); }

private:
    std::filesystem::path m_dir;
};

// Runs a statement on a connection and returns the first column of every row, joined by ",";
// for short checks of what a file holds.
std::string Column(DbConnection& connection, const std::string& sql);

// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

} // namespace tarvik::test
