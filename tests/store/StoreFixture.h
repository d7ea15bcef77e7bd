// A temporary application directory with fresh copies of the installed databases, for the
// store's tests.
#pragma once

#include "DbConnection.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tarvik::test {

class StoreFixture final {
public:
    StoreFixture();
    ~StoreFixture();
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    // The directory with its trailing separator; data/ holds main.mdb and both templates.
    const std::string& AppPath() const { return m_appPath; }
    std::string DataFile(const std::string& name) const { return m_appPath + "data/" + name; }
    // An unopened connection to a file of the directory (opens on first use).
    std::unique_ptr<DbConnection> Connect(const std::string& path) const;
    std::unique_ptr<DbConnection> ConnectMain() const { return Connect(DataFile("main.mdb")); }

private:
    std::string m_appPath;
};

// Runs a statement on a file through its own connection and returns the first column of every
// row, joined by ","; for short checks of what a file holds.
std::string Column(DbConnection& connection, const std::string& sql);

} // namespace tarvik::test
