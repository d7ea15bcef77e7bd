// The holder of the one connection to the main database: data/main.mdb, or the main tables on a
// PostgreSQL server.
#pragma once

#include "DbConnection.h"

#include <memory>
#include <string>

namespace tarvik {

class TConn final {
public:
    // The connection text for AppPath + "data/main.mdb" with AppPath as default directory.
    // With a server URL, the server's main tables instead.
    static std::string MainConnectionText(const std::string& appPath,
                                          const std::string& databaseUrl = {});
    // AppPath + "data/main.mdb".
    static std::string MainPath(const std::string& appPath);
    // "系统数据库被破坏，请重新安装本程序！": start-up's message when the main database fails to
    // open.
    static constexpr const char* OpenFailedMessage = "系统数据库被破坏，请重新安装本程序！";
    // The cause of a server whose main tables could not be made.
    static constexpr const char* MainTablesFailed = "无法在数据库服务器上建立主表";

    explicit TConn(const std::string& appPath, const std::string& databaseUrl = {});
    // Opens the main database, making the task settings table and the later rule columns when
    // they are missing (on a server, every main table: ServerSchema::EnsureMain); throws DbError
    // on failure, DbUnavailable when the server cannot be reached or its tables cannot be made,
    // and DbDamaged (the start-up message with the path and the damage) for a damaged or empty
    // file, which is then not opened at all.
    void Open();
    // The main connection; used while closed (after compaction closed it), it opens again.
    DbConnection& sConn() { return *m_connection; }

private:
    std::string m_appPath;
    std::unique_ptr<DbConnection> m_connection;
};

} // namespace tarvik
