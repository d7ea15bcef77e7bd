// The server engine behind the database layer: one PostgreSQL connection over libpq, serialized,
// with the system's statements rewritten once per text and a task's tables named by its prefix.
#pragma once

#include "DbConnection.h"
#include "TransactionNesting.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;

namespace tarvik {

class PgConnection final : public DbConnection {
public:
    // A server connection text (ConnectionText::MakeServer); with a task in it, the tables this
    // connection names ("data", "urls", …) are that task's ("task_<id>_data", …).
    explicit PgConnection(std::string connectionText);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const std::string& ConnectionText() const override { return m_text; }
    // Connects; a wrong URL, a refused connection or a missing database throws DbUnavailable
    // whose text says why in Chinese, naming the host (never the password).
    void Open() override;
    // The same, giving up when cancelled says so (looked at every tenth of a second): false
    // then, and nothing is open. The wait ends at the URL's connect_timeout (10 s by default).
    bool Open(const std::function<bool()>& cancelled);
    // Asks the server one question ("SELECT 1") and waits for its answer as Open waits: false
    // when cancelled; a server that does not answer throws DbUnavailable.
    bool Ping(const std::function<bool()>& cancelled);
    void Close() override;
    bool IsOpen() const override;

    std::int64_t Execute(std::string_view sql, const std::vector<DbValue>& params = {}) override;
    // Queued in libpq's pipeline mode, not waited for: a batch's statements and its COMMIT
    // travel in one round trip.
    void Send(std::string_view sql, const std::vector<DbValue>& params = {}) override;
    void SendQuery(std::string_view sql, const std::vector<DbValue>& params,
                   RowReader reader) override;
    std::unique_ptr<DbQuery> OpenQuery(std::string_view sql) override;
    void ReadRows(std::string_view sql, const std::vector<DbValue>& params,
                  const RowReader& reader) override;
    bool HasRow(std::string_view sql, const std::vector<DbValue>& params) override;
    std::int64_t Insert(std::string_view table, const ColumnValues& values) override;

    void BeginTransaction() override;
    void Commit() override;
    void Rollback() override;

    // The tables of this connection: the main ones (no task's), or the task's without its prefix.
    std::vector<std::string> TableNames() override;
    std::vector<std::string> ColumnNames(std::string_view table) override;

    // The prefix of a task's tables, "task_<id>_".
    static std::string TablePrefix(std::string_view taskId);

private:
    struct Statement {
        std::string text;            // "" for none to run
        std::string explicitIdTable; // SqlDialect::ExplicitIdTable
    };
    // The statement for a text, rewritten for the server, from the cache.
    const Statement& Rewritten(std::string_view sql);
    // A statement queued unread: the caller's text, and who takes its rows.
    struct Queued {
        std::string sql;
        RowReader reader;
    };
    // Queues a statement in pipeline mode (Send, SendQuery).
    void Queue(std::string_view sql, const std::vector<DbValue>& params, RowReader reader);
    // Reads back what Send queued, in one round trip, and leaves pipeline mode. The first
    // failure throws DbError unless raise is false (a rollback, which discards it anyway).
    void Collect(bool raise = true);
    // Open, with nothing queued unread: ready for a call that waits for its result.
    void Ready();
    // Runs a statement with bound parameters and returns its result (owned by the caller).
    pg_result* Run(std::string_view sql, const std::vector<DbValue>& params);
    // The server-side name of a rewritten row-changing statement (or, queued, a query), prepared
    // on first use so that the server parses and plans it once per connection; nullptr for any
    // other statement, or when the server would not prepare it (it then runs unprepared and
    // reports its own error).
    const char* PreparedName(const std::string& statement, int params, bool queued);
    // Forgets the connection and what was prepared on it: the next use connects again.
    void Disconnect();
    void EnsureOpen();
    // The rows of a result to reader, one at a time, until it says false.
    static void HandRows(const pg_result* result, const RowReader& reader);
    // Every row of a result as values.
    std::vector<std::vector<DbValue>> Rows(const pg_result* result) const;
    // The one table every column of a result comes from, without the task prefix; "" otherwise.
    std::string SingleTable(const pg_result* result);
    bool HasIdColumn(std::string_view table);

    std::string m_text;
    std::string m_prefix; // "task_<id>_" or empty
    pg_conn* m_conn = nullptr;
    mutable std::recursive_mutex m_mutex;
    std::unordered_map<std::string, Statement> m_rewritten;
    std::unordered_map<std::string, std::string> m_prepared;    // rewritten text → its name
    std::vector<Queued> m_sent;                                 // in the order sent
    std::unordered_map<unsigned int, std::string> m_tableNames; // by the table's oid
    std::unordered_map<std::string, bool> m_hasId;
    TransactionNesting m_nesting{"BEGIN"};
};

} // namespace tarvik
