// The main connection's holder: the connection text for data/main.mdb and its opening.
#include "TConn.h"

#include "ConnectionText.h"
#include "DbError.h"
#include "TaskOptions.h"

namespace tarvik {

std::string TConn::MainConnectionText(const std::string& appPath) {
    return ConnectionText::Make(appPath + "data/main.mdb", appPath);
}

TConn::TConn(const std::string& appPath)
    : m_connection(DbConnection::Create(MainConnectionText(appPath))) {}

void TConn::Open() {
    m_connection->Open();
    try {
        TaskOptions::EnsureTable(*m_connection); // a main database from before the table
    } catch (const DbError&) {
        // Read-only: the tasks keep their settings of the task row alone.
    }
}

} // namespace tarvik
