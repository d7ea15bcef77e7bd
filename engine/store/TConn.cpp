// The main connection's holder: the connection text for data/main.mdb or the server, and its
// opening.
#include "TConn.h"

#include "ConnectionText.h"
#include "DamagedDatabase.h"
#include "DbDamaged.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "RuleRows.h"
#include "ServerSchema.h"
#include "TaskOptions.h"

namespace tarvik {

std::string TConn::MainConnectionText(const std::string& appPath, const std::string& databaseUrl) {
    if (!databaseUrl.empty()) {
        return ConnectionText::MakeServer(databaseUrl);
    }
    return ConnectionText::Make(MainPath(appPath), appPath);
}

std::string TConn::MainPath(const std::string& appPath) {
    return appPath + "data/main.mdb";
}

TConn::TConn(const std::string& appPath, const std::string& databaseUrl)
    : m_appPath(appPath),
      m_connection(DbConnection::Create(MainConnectionText(appPath, databaseUrl))) {}

void TConn::Open() {
    if (!ConnectionText::IsServer(m_connection->ConnectionText())) {
        // Told before the opening, which would write to it (the settings table).
        const std::string path = MainPath(m_appPath);
        if (const std::string damage = DamagedDatabase::Check(path); !damage.empty()) {
            throw DbDamaged(std::string(OpenFailedMessage) + "（" + path + "：" + damage + "）");
        }
    }
    m_connection->Open();
    if (ConnectionText::IsServer(m_connection->ConnectionText())) {
        try {
            ServerSchema::EnsureMain(*m_connection, m_appPath);
            RuleRows::EnsureColumns(*m_connection); // tables made by an earlier version
        } catch (const DbUnavailable&) {
            throw;
        } catch (const DbError& error) {
            throw DbUnavailable(std::string("cannot make the main tables: ") + error.what(),
                                MainTablesFailed);
        }
        return;
    }
    try {
        TaskOptions::EnsureTable(*m_connection); // a main database from before the table
    } catch (const DbError&) {
        // Read-only: the tasks keep their settings of the task row alone.
    }
    try {
        RuleRows::EnsureColumns(*m_connection); // a main database from before the columns
    } catch (const DbError&) {
        // Read-only: the rules read without the columns have both switches off.
    }
}

} // namespace tarvik
