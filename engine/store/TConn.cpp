// The main connection's holder: the connection text for data/main.mdb and its opening.
#include "TConn.h"

#include "ConnectionText.h"

namespace tarvik {

std::string TConn::MainConnectionText(const std::string& appPath) {
    return ConnectionText::Make(appPath + "data/main.mdb", appPath);
}

TConn::TConn(const std::string& appPath)
    : m_connection(DbConnection::Create(MainConnectionText(appPath))) {}

void TConn::Open() {
    m_connection->Open();
}

} // namespace tarvik
