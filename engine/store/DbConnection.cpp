// The choice of engine behind a connection text: a server text names PostgreSQL, any other a
// SQLite file.
#include "DbConnection.h"

#include "ConnectionText.h"
#include "PgConnection.h"
#include "SqliteConnection.h"

namespace tarvik {

std::unique_ptr<DbConnection> DbConnection::Create(std::string connectionText) {
    if (ConnectionText::IsServer(connectionText)) {
        return std::make_unique<PgConnection>(std::move(connectionText));
    }
    return std::make_unique<SqliteConnection>(std::move(connectionText));
}

void DbConnection::Send(std::string_view sql, const std::vector<DbValue>& params) {
    Execute(sql, params);
}

void DbConnection::SendQuery(std::string_view sql, const std::vector<DbValue>& params,
                             RowReader reader) {
    ReadRows(sql, params, reader);
}

} // namespace tarvik
