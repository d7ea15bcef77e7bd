// A connection to one database, opened from the system's connection text. The abstract layer
// that stands where the system uses ADO; SQLite files or a PostgreSQL server are behind it.
#pragma once

#include "DbQuery.h"
#include "DbValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {

// Every statement may be written in the system's Access dialect ("Delete * From t", "in (1,2,)",
// "counter"/"Memo"/"Char(20)" in Create Table, True/False, [bracketed] names, any letter case);
// the layer rewrites it in one place. Failures throw DbError.
//
// A connection used while closed opens itself again with its connection text first. One
// connection may be used from several threads (serialized); callers that need several steps to
// form one unit (append a row and set its fields) still keep their own lock around them.
class DbConnection {
public:
    using ColumnValues = std::vector<std::pair<std::string, DbValue>>;
    // Takes one row of ReadRows; false stops the reading.
    using RowReader = std::function<bool(const std::vector<DbValue>& row)>;

    virtual ~DbConnection() = default;

    // The connection for a connection text (not opened yet): PostgreSQL for a server text
    // (ConnectionText::MakeServer), else the embedded SQLite file.
    static std::unique_ptr<DbConnection> Create(std::string connectionText);

    virtual const std::string& ConnectionText() const = 0;
    // Opens the file named by DBQ= (relative to DefaultDir=). A missing file is an error: the
    // system never creates a database by opening it.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Makes every commit so far durable; throws DbError when the disk failed to. Nothing to do
    // where every commit is durable by itself (the default).
    virtual void Flush() {}

    // Runs one statement (the command of the system); '?' marks bound parameters. Returns the
    // number of rows changed. Repeated texts reuse their prepared statement.
    virtual std::int64_t Execute(std::string_view sql, const std::vector<DbValue>& params = {}) = 0;
    // Runs a statement whose changed-row count nobody reads. A server sends it on with those
    // after it and reads its outcome with the next statement whose result is read, or with the
    // commit: a failure then throws there and the transaction rolls back as a whole. SQLite (and
    // this default) runs it at once.
    virtual void Send(std::string_view sql, const std::vector<DbValue>& params = {});
    // A query sent like Send: reader takes its rows once everything sent with it has succeeded
    // (on a server, when the outcome is read; the rows of a transaction that failed are never
    // handed over). The reader must not use this connection. A server prepares the query once
    // per connection, so it names its columns. SQLite reads it at once.
    virtual void SendQuery(std::string_view sql, const std::vector<DbValue>& params,
                           RowReader reader);
    virtual std::unique_ptr<DbQuery> OpenQuery(std::string_view sql) = 0;
    // Runs a query with bound parameters and hands its rows to reader one at a time, keeping
    // none, so that a table of any size is read in flat memory. The reader must not use this
    // connection.
    virtual void ReadRows(std::string_view sql, const std::vector<DbValue>& params,
                          const RowReader& reader) = 0;
    // Whether a query with bound parameters yields a row (a check run once per record).
    virtual bool HasRow(std::string_view sql, const std::vector<DbValue>& params) = 0;

    // Inserts one row and returns its auto-numbered id, as one step: no other statement on this
    // connection comes between the insertion and the reading of the id.
    virtual std::int64_t Insert(std::string_view table, const ColumnValues& values) = 0;

    // Transactions nest (the inner ones are savepoints). Prefer DbTransaction.
    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;

    // Schema lists: tables and views without the engine's own tables; a table's columns in order.
    virtual std::vector<std::string> TableNames() = 0;
    virtual std::vector<std::string> ColumnNames(std::string_view table) = 0;
};

} // namespace tarvik
