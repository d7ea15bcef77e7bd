// The main connection's holder: the connection text for data/main.mdb or the server, and its
// opening.
#include "TConn.h"

#include "ConnectionText.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ServerSchema.h"
#include "TaskOptions.h"

namespace tarvik {

std::string TConn::MainConnectionText(const std::string& appPath, const std::string& databaseUrl) {
    if (!databaseUrl.empty()) {
        return ConnectionText::MakeServer(databaseUrl);
    }
    return ConnectionText::Make(appPath + "data/main.mdb", appPath);
}

TConn::TConn(const std::string& appPath, const std::string& databaseUrl)
    : m_appPath(appPath),
      m_connection(DbConnection::Create(MainConnectionText(appPath, databaseUrl))) {}

void TConn::Open() {
    m_connection->Open();
    if (ConnectionText::IsServer(m_connection->ConnectionText())) {
        try {
            ServerSchema::EnsureMain(*m_connection, m_appPath);
        } catch (const DbUnavailable&) {
            throw;
        } catch (const DbError& error) {
            throw DbUnavailable(std::string("cannot make the main tables: ") + error.what());
        }
        return;
    }
    try {
        TaskOptions::EnsureTable(*m_connection); // a main database from before the table
    } catch (const DbError&) {
        // Read-only: the tasks keep their settings of the task row alone.
    }
}

} // namespace tarvik
