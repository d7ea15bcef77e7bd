// The holder of the one connection to the main database, data/main.mdb.
#pragma once

#include "DbConnection.h"

#include <memory>
#include <string>

namespace tarvik {

class TConn final {
public:
    // The connection text for AppPath + "data/main.mdb" with AppPath as default directory.
    static std::string MainConnectionText(const std::string& appPath);
    // "系统数据库被破坏，请重新安装本程序！": start-up's message when the main database fails to
    // open.
    static constexpr const char* OpenFailedMessage = "系统数据库被破坏，请重新安装本程序！";

    explicit TConn(const std::string& appPath);
    // Opens the main database, making the task settings table when it is missing; throws
    // DbError on failure.
    void Open();
    // The main connection; used while closed (after compaction closed it), it opens again.
    DbConnection& sConn() { return *m_connection; }

private:
    std::unique_ptr<DbConnection> m_connection;
};

} // namespace tarvik
