// The PostgreSQL connection: libpq in text mode, parameters bound as texts whose types the server
// infers from the statement, values read back by the column's type.
#include "PgConnection.h"

#include "BufferedQuery.h"
#include "ConnectionText.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ServerFailure.h"
#include "SqlDialect.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <strings.h>

namespace tarvik {
namespace {

// Seconds a connection attempt waits for the server, unless the URL says otherwise.
constexpr const char* ConnectTimeoutSeconds = "10";
// How long one wait on the server's socket lasts before the caller's cancellation is looked at.
constexpr int CancelCheckMs = 100;
// Rewritten statements kept per connection; beyond this the cache starts over.
constexpr std::size_t MaxCachedStatements = 128;
// Statements queued unread at most: their replies (tens of bytes each) stay well within the
// socket's buffers, so the server never stops reading while this side is still sending.
constexpr std::size_t MaxQueuedStatements = 256;

// Type oids of the server's built-in types read as numbers.
constexpr Oid BoolOid = 16;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid OidOid = 26;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid NumericOid = 1700;

// Frees a result however the use ended.
struct ResultDeleter {
    // PQclear does nothing on a null result, so a Result may hold null, and the bare
    // PQclear(PQexec(...)) calls below need no check.
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Reads a text-mode cell by its column's type oid: NULL gives the empty DbValue, bool and integer
// types give integers, float types give reals, and any other type gives its text. For numeric,
// "12" gives 12, while "3.50" stops the whole-number parse at the point and reads as 3.5.
DbValue CellValue(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column) != 0) {
        return {};
    }
    const char* text = PQgetvalue(result, row, column);
    const std::string_view cell(text, static_cast<std::size_t>(PQgetlength(result, row, column)));
    // Accepts only a cell that parses whole as a signed 64-bit number; "12x", an empty cell or a
    // value out of range gives nothing.
    const auto whole = [&cell]() -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
        if (error != std::errc() || end != cell.data() + cell.size()) {
            return std::nullopt;
        }
        return value;
    };
    switch (PQftype(result, column)) {
    case BoolOid:
        return DbValue(static_cast<std::int64_t>(cell == "t" ? 1 : 0));
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return DbValue(whole().value_or(0));
    case NumericOid:
        if (const auto value = whole()) {
            return DbValue(*value);
        }
        // Read up to the text's terminating null; a value beyond a double's range follows strtod's
        // overflow rule.
        return DbValue(std::strtod(text, nullptr));
    case Float4Oid:
    case Float8Oid:
        return DbValue(std::strtod(text, nullptr));
    default:
        return DbValue(std::string(cell));
    }
}

// Reals go out with 17 significant digits, so the server gets back the same double: 0.1 becomes
// "0.10000000000000001".
std::string ParamText(const DbValue& value) {
    if (value.GetKind() == DbValue::Kind::Real) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", value.AsReal());
        return buffer;
    }
    return value.AsText();
}

// Parameters as libpq takes them: texts whose types the server infers, a null pointer for NULL.
class BoundTexts final {
public:
    // Pointers are taken only after every text is in place, since a later push could move the
    // earlier strings; they live as long as this object, which must outlive the libpq call.
    explicit BoundTexts(const std::vector<DbValue>& params) {
        m_texts.reserve(params.size());
        for (const DbValue& param : params) {
            m_texts.push_back(ParamText(param));
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            m_pointers.push_back(params[i].IsNull() ? nullptr : m_texts[i].c_str());
        }
    }
    int Count() const { return static_cast<int>(m_pointers.size()); }
    const char* const* Values() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<const char*> m_pointers;
};

// libpq's messages end in a newline; this drops it and any trailing spaces before they go into
// exceptions.
std::string TrimmedEnd(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

// Folds only ASCII letters and leaves every other byte as it is, so UTF-8 names pass through
// unchanged.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// Whether a table name is one of a task's ("task_<digits>_…").
bool IsTaskTable(std::string_view name) {
    constexpr std::string_view Start = "task_";
    if (!name.starts_with(Start)) {
        return false;
    }
    std::size_t at = Start.size();
    while (at < name.size() && name[at] >= '0' && name[at] <= '9') {
        ++at;
    }
    // "task_12_data" is one; "task_12" (nothing after the digits), "task__data" (no digits) and
    // "task_1x" are not.
    return at > Start.size() && at < name.size() && name[at] == '_';
}

// Installed on each connection so that server notices, such as those of CREATE … IF NOT EXISTS,
// are dropped rather than printed by libpq's default handler.
void IgnoreNotice(void*, const char*) {}

// libpq's text of a failed connection on one line: its hint lines ("\n\tIs the server
// running …") joined by a blank.
std::string OneLine(const char* text) {
    // Leading blanks are dropped and a blank after a blank is skipped, so each run leaves one
    // space; TrimmedEnd removes a last one.
    std::string line;
    for (const char* c = text; *c != '\0'; ++c) {
        const bool blank = *c == '\n' || *c == '\t' || *c == ' ';
        if (!blank || (!line.empty() && line.back() != ' ')) {
            line += blank ? ' ' : *c;
        }
    }
    return TrimmedEnd(std::move(line));
}

// Where a connection goes, for messages; read before the connection is given up.
ServerFailure::Target TargetOf(const PGconn* conn) {
    const auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
    return {text(PQhost(conn)), text(PQport(conn)), text(PQuser(conn)), text(PQdb(conn))};
}

// The connection's time limit in seconds (the URL's connect_timeout, else ours); 0: none.
int TimeoutSeconds(PGconn* conn) {
    // The option the connection actually holds replaces the default; a negative value counts as 0,
    // and a text atoi cannot read also gives 0, that is no limit.
    int seconds = std::atoi(ConnectTimeoutSeconds);
    if (PQconninfoOption* options = PQconninfo(conn)) {
        for (const PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
            if (std::strcmp(option->keyword, "connect_timeout") == 0 && option->val != nullptr) {
                seconds = std::max(0, std::atoi(option->val));
            }
        }
        PQconninfoFree(options);
    }
    return seconds;
}

enum class SocketWait { Ready, Cancelled, TimedOut };

// Waits until the connection's socket can be read (or written), a tenth of a second at a time
// so that the caller's cancellation is heard.
SocketWait WaitForSocket(PGconn* conn, bool forReading, const std::function<bool()>& cancelled,
                         std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Cancellation is asked before each wait, and each wait lasts 100 ms or what is left of the
    // deadline: with 250 ms left it waits 100, 100 and 50, then reports TimedOut.
    for (;;) {
        if (cancelled && cancelled()) {
            return SocketWait::Cancelled;
        }
        int waitMs = CancelCheckMs;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return SocketWait::TimedOut;
            }
            waitMs = static_cast<int>(std::min<long long>(waitMs, left.count()));
        }
        const int socket = PQsocket(conn);
        if (socket < 0) {
            return SocketWait::Ready; // libpq has nothing to wait on: it decides at its next call
        }
        pollfd watched{socket, static_cast<short>(forReading ? POLLIN : POLLOUT), 0};
        // A timeout (0) loops; a ready socket or a failed poll, such as one cut short by a signal,
        // returns Ready.
        if (::poll(&watched, 1, waitMs) != 0) {
            return SocketWait::Ready; // ready, or an error that libpq will name
        }
    }
}

} // namespace

// Opens nothing; the connection is made at first use. Only a connection text naming a server task
// gives a table prefix, else table names go unprefixed.
PgConnection::PgConnection(std::string connectionText) : m_text(std::move(connectionText)) {
    const std::string task = ConnectionText::ServerTask(m_text);
    if (!task.empty()) {
        m_prefix = TablePrefix(task);
    }
}

PgConnection::~PgConnection() {
    Close();
}

std::string PgConnection::TablePrefix(std::string_view taskId) {
    return "task_" + SqlDialect::IdText(taskId) + "_";
}

void PgConnection::Open() {
    Open({});
}

// Does nothing when already open. Throws DbUnavailable for a URL that is not a server's, a failed
// connection or the time limit; returns false only when cancelled, with the connection left
// closed.
bool PgConnection::Open(const std::function<bool()>& cancelled) {
    std::lock_guard lock(m_mutex);
    if (m_conn != nullptr) {
        return true;
    }
    const std::string url = ConnectionText::ServerUrl(m_text);
    if (!ConnectionText::IsServerUrl(url)) {
        throw DbUnavailable("not a PostgreSQL URL: \"" + ConnectionText::MaskedUrl(url) + "\"",
                            "数据库服务器的地址应以 postgresql:// 开头：" +
                                ConnectionText::MaskedUrl(url));
    }
    // The URL goes as dbname, and the nonzero third argument makes libpq read it as a connection
    // string; client_encoding UTF8 makes texts cross in UTF-8.
    const char* const keys[] = {"connect_timeout", "dbname", "client_encoding",
                                "fallback_application_name", nullptr};
    const char* const values[] = {ConnectTimeoutSeconds, url.c_str(), "UTF8", "tarvik", nullptr};
    // libpq's connection without blocking, polled here: so a server that accepts and never
    // answers costs the time limit at most, and a cancellation is heard at once.
    PGconn* conn = PQconnectStartParams(keys, values, 1);
    const std::string named = "cannot connect to \"" + ConnectionText::MaskedUrl(url) + "\": ";
    if (conn == nullptr) {
        throw DbUnavailable(named + "out of memory", "无法连接数据库服务器：内存不足");
    }
    // Finishes the half-made connection before throwing, so no failure leaves it open.
    const auto fail = [conn, &named](const std::string& detail, const std::string& cause) {
        PQfinish(conn);
        throw DbUnavailable(named + detail, cause);
    };
    const int seconds = TimeoutSeconds(conn);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // A connection that failed at once starts as failed; any other starts by waiting for the
    // socket to be writable, as libpq asks.
    PostgresPollingStatusType state =
        PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            const std::string detail = OneLine(PQerrorMessage(conn));
            fail(detail, ServerFailure::Cause(ServerFailure::Classify(detail), TargetOf(conn)));
        }
        switch (WaitForSocket(conn, state == PGRES_POLLING_READING, cancelled,
                              seconds > 0 ? std::optional(deadline) : std::nullopt)) {
        case SocketWait::Ready:
            state = PQconnectPoll(conn);
            break;
        case SocketWait::Cancelled:
            PQfinish(conn);
            return false;
        case SocketWait::TimedOut:
            fail("no answer within " + std::to_string(seconds) + " s",
                 ServerFailure::TimeoutCause(TargetOf(conn), seconds));
        }
    }
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    m_conn = conn;
    return true;
}

// Sends SELECT 1 without blocking, under the same time limit as connecting. A send or read
// failure, a cancellation or a timeout gives up the connection; an error answer throws but keeps
// it.
bool PgConnection::Ping(const std::function<bool()>& cancelled) {
    std::lock_guard lock(m_mutex);
    Ready();
    const auto fail = [this](const std::string& detail, const std::string& cause) {
        Disconnect();
        throw DbUnavailable("the server does not answer: " + detail, cause);
    };
    if (PQsendQuery(m_conn, "SELECT 1") == 0) {
        fail(TrimmedEnd(PQerrorMessage(m_conn)),
             ServerFailure::Cause(ServerFailureKind::Other, TargetOf(m_conn)));
    }
    const int seconds = TimeoutSeconds(m_conn);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (PQconsumeInput(m_conn) == 0) {
            fail(TrimmedEnd(PQerrorMessage(m_conn)),
                 ServerFailure::Cause(ServerFailureKind::Other, TargetOf(m_conn)));
        }
        if (PQisBusy(m_conn) == 0) {
            break;
        }
        switch (WaitForSocket(m_conn, true, cancelled,
                              seconds > 0 ? std::optional(deadline) : std::nullopt)) {
        case SocketWait::Ready:
            break;
        case SocketWait::Cancelled:
            Disconnect(); // the answer may still come: the connection is of no further use
            return false;
        case SocketWait::TimedOut:
            fail("no answer within " + std::to_string(seconds) + " s",
                 ServerFailure::TimeoutCause(TargetOf(m_conn), seconds));
        }
    }
    // Every result is read up to the final null so the connection is idle for its next statement;
    // only the first failure is kept.
    std::string failure;
    while (PGresult* result = PQgetResult(m_conn)) {
        if (PQresultStatus(result) != PGRES_TUPLES_OK && failure.empty()) {
            failure = TrimmedEnd(PQresultErrorMessage(result));
        }
        PQclear(result);
    }
    if (!failure.empty()) {
        throw DbUnavailable("the server does not answer: " + failure,
                            ServerFailure::Cause(ServerFailureKind::Other, TargetOf(m_conn)));
    }
    return true;
}

void PgConnection::Close() {
    std::lock_guard lock(m_mutex);
    Disconnect();
}

// Callers hold m_mutex. Prepared names, queued statements and transaction nesting belong to the
// server session and go with it.
void PgConnection::Disconnect() {
    if (m_conn != nullptr) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_prepared.clear();
    m_sent.clear();
    m_nesting.Reset();
}

bool PgConnection::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_conn != nullptr;
}

void PgConnection::EnsureOpen() {
    if (m_conn == nullptr) {
        Open();
    }
}

// Statements queued earlier are settled, and their failure thrown, before any statement that waits
// for its own answer.
void PgConnection::Ready() {
    EnsureOpen();
    Collect();
}

// Ends a batch: one sync, then each queued statement's results in order. Example: A (with a
// reader), B and C are queued and B fails; the failure names B's message and SQL, C comes back
// aborted, and A's reader is never called. With raise false the failure is dropped; a lost
// connection is given up either way.
void PgConnection::Collect(bool raise) {
    if (m_sent.empty()) {
        return;
    }
    // Moved to a local: Disconnect below clears m_sent, and the loop still needs each statement's
    // SQL and reader.
    const std::vector<Queued> sent = std::move(m_sent);
    m_sent.clear();
    std::string failure;
    // The rows of queries, handed over only when everything sent with them succeeded.
    std::vector<std::pair<const RowReader*, Result>> rows;
    // When the sync cannot be sent, no result is read and the checks below decide the connection's
    // fate.
    if (PQpipelineSync(m_conn) == 1) {
        for (const Queued& queued : sent) {
            // Each statement's results end with a null; after a failure the rest come aborted.
            while (PGresult* const result = PQgetResult(m_conn)) {
                const ExecStatusType status = PQresultStatus(result);
                if (failure.empty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK &&
                    status != PGRES_PIPELINE_ABORTED) {
                    failure = TrimmedEnd(PQresultErrorMessage(result)) + " [" + queued.sql + "]";
                }
                // A result with rows stays owned until every statement is known to have succeeded;
                // any other is freed at once.
                if (status == PGRES_TUPLES_OK && queued.reader) {
                    rows.emplace_back(&queued.reader, Result(result));
                } else {
                    PQclear(result);
                }
            }
            if (PQstatus(m_conn) != CONNECTION_OK) {
                break;
            }
        }
        PQclear(PQgetResult(m_conn)); // the synchronisation point's own result
    }
    // Leaving pipeline mode lets later calls wait on single statements; when that fails or the
    // session is gone, the connection is dropped.
    if (PQstatus(m_conn) != CONNECTION_OK || PQexitPipelineMode(m_conn) != 1) {
        if (failure.empty()) {
            failure = TrimmedEnd(PQerrorMessage(m_conn));
        }
        Disconnect(); // the server went away: the next use connects again
    }
    if (!failure.empty()) {
        if (raise) {
            throw DbError("statement failed: " + failure);
        }
        return;
    }
    // Readers run in the order their statements were queued, while the caller still holds m_mutex.
    for (const auto& [reader, result] : rows) {
        HandRows(result.get(), *reader);
    }
}

// Caches translations by the SQL as given; at 128 entries the whole cache is emptied. The
// reference returned holds only until a call that may empty it.
const PgConnection::Statement& PgConnection::Rewritten(std::string_view sql) {
    const std::string key(sql);
    if (const auto found = m_rewritten.find(key); found != m_rewritten.end()) {
        return found->second;
    }
    if (m_rewritten.size() >= MaxCachedStatements) {
        m_rewritten.clear();
    }
    // explicitIdTable stays empty unless Run must move that table's id numbering after the
    // statement.
    Statement statement{SqlDialect::RewriteForPostgres(sql, m_prefix),
                        SqlDialect::ExplicitIdTable(sql, m_prefix)};
    return m_rewritten.emplace(key, std::move(statement)).first->second;
}

// Runs one statement and waits; returns the result, owned by the caller, or null when the
// translation left nothing to send. Throws DbError on failure.
PGresult* PgConnection::Run(std::string_view sql, const std::vector<DbValue>& params) {
    Ready();
    const Statement& rewritten = Rewritten(sql);
    // Copied, not referenced: PreparedName may settle queued statements whose readers run further
    // statements, and a full cache is emptied on the way.
    const std::string statement = rewritten.text;
    const std::string explicitIdTable = rewritten.explicitIdTable;
    if (statement.empty()) {
        return nullptr;
    }
    const BoundTexts bound(params);
    // Only statements that change rows are prepared here; queries run unprepared.
    const char* const prepared = PreparedName(statement, bound.Count(), false);
    PGresult* result =
        prepared != nullptr
            ? PQexecPrepared(m_conn, prepared, bound.Count(), bound.Values(), nullptr, nullptr, 0)
            : PQexecParams(m_conn, statement.c_str(), bound.Count(), nullptr, bound.Values(),
                           nullptr, nullptr, 0);
    const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // After a successful statement the named table's sequence is set to its largest id: ids 1, 2
    // and an inserted 10 set it to 10, so the next default id is 11.
    if ((status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) && !explicitIdTable.empty()) {
        // The numbering goes on after the largest id, as SQLite's AUTOINCREMENT does.
        const std::string quoted = SqlDialect::QuoteIdentifier(explicitIdTable);
        const char* const values[] = {quoted.c_str()};
        const Result moved(PQexecParams(
            m_conn,
            ("SELECT setval(pg_get_serial_sequence($1, 'id'), max(id)) FROM " + quoted).c_str(), 1,
            nullptr, values, nullptr, nullptr, 0));
        if (PQresultStatus(moved.get()) != PGRES_TUPLES_OK) {
            PQclear(result);
            throw DbError(std::string("cannot move the id numbering of ") + quoted + ": " +
                          PQerrorMessage(m_conn));
        }
    }
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return result;
    }
    const std::string message =
        TrimmedEnd(result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    PQclear(result);
    // A failed statement keeps the connection; only a lost session drops it.
    if (PQstatus(m_conn) != CONNECTION_OK) {
        Disconnect(); // the server went away: the next use connects again
    }
    throw DbError("statement failed: " + message + " [" + std::string(sql) + "]");
}

// Gives a server-side prepared statement's name, or null to run the text unprepared. INSERT,
// UPDATE and DELETE (any case, then a space) are always prepared, SELECT and WITH only when
// queued. A failed PQprepare gives null, so the statement's own call reports the error.
const char* PgConnection::PreparedName(const std::string& statement, int params, bool queued) {
    // Statements that change rows: their result never changes shape when a table does; and the
    // queries queued, which name their columns.
    static constexpr const char* Changing[] = {"INSERT ", "UPDATE ", "DELETE "};
    const auto begins = [&statement](const char* verb) {
        return strncasecmp(statement.c_str(), verb, std::strlen(verb)) == 0;
    };
    if (std::ranges::none_of(Changing, begins) &&
        !(queued && (begins("SELECT ") || begins("WITH ")))) {
        return nullptr;
    }
    if (const auto found = m_prepared.find(statement); found != m_prepared.end()) {
        return found->second.c_str();
    }
    // Collect also leaves pipeline mode, which the blocking PQprepare and PQexec below need.
    Collect(); // what was queued before goes first: preparing waits for its answer
    // At 128 statements every prepared one is dropped on the server and forgotten here, freeing
    // the names for reuse.
    if (m_prepared.size() >= MaxCachedStatements) {
        PQclear(PQexec(m_conn, "DEALLOCATE ALL"));
        m_prepared.clear();
    }
    // Numbered from the cache's size: unique while the cache grows, and starting again at tarvik_1
    // after DEALLOCATE ALL; a failed prepare adds nothing, so its number goes to the next.
    std::string name = "tarvik_" + std::to_string(m_prepared.size() + 1);
    const Result made(PQprepare(m_conn, name.c_str(), statement.c_str(), params, nullptr));
    if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
        return nullptr;
    }
    return m_prepared.emplace(statement, std::move(name)).first->second.c_str();
}

std::vector<std::vector<DbValue>> PgConnection::Rows(const PGresult* result) const {
    std::vector<std::vector<DbValue>> rows;
    const int columns = PQnfields(result);
    for (int row = 0; row < PQntuples(result); ++row) {
        std::vector<DbValue>& values = rows.emplace_back();
        values.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            values.push_back(CellValue(result, row, column));
        }
    }
    return rows;
}

// The count of rows the server reports the command changed; a command with no count, or nothing
// sent, gives 0.
std::int64_t PgConnection::Execute(std::string_view sql, const std::vector<DbValue>& params) {
    std::lock_guard lock(m_mutex);
    const Result result(Run(sql, params));
    if (!result) {
        return 0;
    }
    return std::strtoll(PQcmdTuples(result.get()), nullptr, 10);
}

// Queued without waiting; its failure surfaces at the next Collect, which any waiting call or
// Commit makes.
void PgConnection::Send(std::string_view sql, const std::vector<DbValue>& params) {
    std::lock_guard lock(m_mutex);
    Queue(sql, params, {});
}

void PgConnection::SendQuery(std::string_view sql, const std::vector<DbValue>& params,
                             RowReader reader) {
    std::lock_guard lock(m_mutex);
    Queue(sql, params, std::move(reader));
}

// Adds a statement to the pipeline, entering pipeline mode at the first one; the 257th unread
// statement first settles the 256 before it. Statements that move an id numbering run at once
// instead, after the queue.
void PgConnection::Queue(std::string_view sql, const std::vector<DbValue>& params,
                         RowReader reader) {
    EnsureOpen();
    const Statement& rewritten = Rewritten(sql);
    if (!rewritten.explicitIdTable.empty()) {
        // The id numbering is moved on after it, which waits.
        if (reader) {
            ReadRows(sql, params, reader);
        } else {
            Execute(sql, params);
        }
        return;
    }
    const std::string statement = rewritten.text;
    if (statement.empty()) {
        return;
    }
    if (m_sent.size() >= MaxQueuedStatements) {
        Collect();
    }
    const BoundTexts bound(params);
    const char* const prepared = PreparedName(statement, bound.Count(), true);
    const bool queued =
        (PQpipelineStatus(m_conn) != PQ_PIPELINE_OFF || PQenterPipelineMode(m_conn) == 1) &&
        (prepared != nullptr ? PQsendQueryPrepared(m_conn, prepared, bound.Count(), bound.Values(),
                                                   nullptr, nullptr, 0)
                             : PQsendQueryParams(m_conn, statement.c_str(), bound.Count(), nullptr,
                                                 bound.Values(), nullptr, nullptr, 0)) == 1;
    if (!queued) {
        // Read before Collect, which may drop the connection and its message; earlier statements
        // are settled without raising so that this send's failure is the one thrown.
        const std::string message = TrimmedEnd(PQerrorMessage(m_conn));
        Collect(false);
        throw DbError("statement failed: " + message + " [" + std::string(sql) + "]");
    }
    m_sent.push_back({std::string(sql), std::move(reader)});
}

// Reads the whole result into a BufferedQuery, named after its table only when every column comes
// from one table (SingleTable).
std::unique_ptr<DbQuery> PgConnection::OpenQuery(std::string_view sql) {
    std::lock_guard lock(m_mutex);
    const Result result(Run(sql, {}));
    std::vector<std::string> columns;
    if (!result) {
        return std::make_unique<BufferedQuery>(*this, std::move(columns), std::string(),
                                               std::vector<std::vector<DbValue>>());
    }
    for (int i = 0; i < PQnfields(result.get()); ++i) {
        columns.emplace_back(PQfname(result.get(), i));
    }
    std::string table = SingleTable(result.get());
    return std::make_unique<BufferedQuery>(*this, std::move(columns), std::move(table),
                                           Rows(result.get()));
}

void PgConnection::ReadRows(std::string_view sql, const std::vector<DbValue>& params,
                            const RowReader& reader) {
    std::lock_guard lock(m_mutex);
    const Result result(Run(sql, params));
    if (result) {
        HandRows(result.get(), reader);
    }
}

// One row vector is reused: reader sees a row only during its call. Returning false stops the
// reading.
void PgConnection::HandRows(const PGresult* result, const RowReader& reader) {
    const int columns = PQnfields(result);
    std::vector<DbValue> row(static_cast<std::size_t>(columns));
    for (int r = 0; r < PQntuples(result); ++r) {
        for (int column = 0; column < columns; ++column) {
            row[static_cast<std::size_t>(column)] = CellValue(result, r, column);
        }
        if (!reader(row)) {
            return;
        }
    }
}

bool PgConnection::HasRow(std::string_view sql, const std::vector<DbValue>& params) {
    std::lock_guard lock(m_mutex);
    const Result result(Run(sql, params));
    return result && PQntuples(result.get()) > 0;
}

// Empty when there are no columns, when a column is no plain table column (an expression gives
// InvalidOid), or when columns come from two tables. Names are looked up once per oid and cached,
// a failed lookup as empty. With prefix "task_7_", "task_7_data" gives "data" and a table outside
// the task gives empty.
std::string PgConnection::SingleTable(const PGresult* result) {
    Oid table = InvalidOid;
    for (int i = 0; i < PQnfields(result); ++i) {
        const Oid column = PQftable(result, i);
        if (column == InvalidOid || (table != InvalidOid && column != table)) {
            return {};
        }
        table = column;
    }
    if (table == InvalidOid) {
        return {};
    }
    auto found = m_tableNames.find(table);
    if (found == m_tableNames.end()) {
        const std::string oid = std::to_string(table);
        const char* const values[] = {oid.c_str()};
        // Sent directly, not through Run, so the catalog query is neither translated nor prefixed.
        const Result names(PQexecParams(m_conn, "SELECT relname FROM pg_class WHERE oid = $1", 1,
                                        nullptr, values, nullptr, nullptr, 0));
        std::string name;
        if (PQresultStatus(names.get()) == PGRES_TUPLES_OK && PQntuples(names.get()) == 1) {
            name = PQgetvalue(names.get(), 0, 0);
        }
        found = m_tableNames.emplace(table, name).first;
    }
    const std::string& name = found->second;
    if (!m_prefix.empty()) {
        return name.starts_with(m_prefix) ? name.substr(m_prefix.size()) : std::string();
    }
    return name;
}

// Cached by lower-case name only when the table has columns, so a table not yet made is asked
// again. The column must be named exactly "id".
bool PgConnection::HasIdColumn(std::string_view table) {
    const std::string key = Lower(table);
    if (const auto found = m_hasId.find(key); found != m_hasId.end()) {
        return found->second;
    }
    const std::vector<std::string> columns = ColumnNames(table);
    const bool hasId = std::any_of(columns.begin(), columns.end(),
                                   [](const std::string& name) { return name == "id"; });
    if (!columns.empty()) {
        m_hasId.emplace(key, hasId);
    }
    return hasId;
}

// Built outside the lock, as it needs no shared state. With an id column the new row's id comes
// back through RETURNING id; otherwise, or without exactly one row back, the result is 0. No
// values gives DEFAULT VALUES.
std::int64_t PgConnection::Insert(std::string_view table, const ColumnValues& values) {
    std::string sql = "INSERT INTO " + SqlDialect::QuoteIdentifier(table);
    std::vector<DbValue> params;
    if (values.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& [name, value] : values) {
            names += (names.empty() ? "" : ", ") + SqlDialect::QuoteIdentifier(name);
            marks += marks.empty() ? "?" : ", ?";
            params.push_back(value);
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    std::lock_guard lock(m_mutex);
    if (!HasIdColumn(table)) {
        Execute(sql, params);
        return 0;
    }
    const Result result(Run(sql + " RETURNING id", params));
    return result && PQntuples(result.get()) == 1 ? CellValue(result.get(), 0, 0).AsInt() : 0;
}

// m_nesting gives the statement for this level; because it is only queued, a failure to begin
// shows only at the next Collect.
void PgConnection::BeginTransaction() {
    std::lock_guard lock(m_mutex);
    EnsureOpen();
    Send(m_nesting.Begin()); // goes with the transaction's first statement
}

// The outermost commit is queued behind everything pending and settled in one sync; an inner level
// settles the queue first and then commits with a wait.
void PgConnection::Commit() {
    std::lock_guard lock(m_mutex);
    if (m_nesting.Nested()) {
        Collect(); // a failure inside a savepoint is rolled back to it by its own level
        Execute(m_nesting.Commit());
        return;
    }
    Send(m_nesting.Commit()); // with everything queued before it, in one round trip
    try {
        Collect();
    } catch (const DbError&) {
        if (m_conn != nullptr) {
            // A statement failed: the server aborted the transaction and skipped the COMMIT.
            PQclear(PQexec(m_conn, "ROLLBACK"));
        }
        throw;
    }
}

void PgConnection::Rollback() {
    std::lock_guard lock(m_mutex);
    Collect(false); // a failure among what is undone no longer matters
    if (m_conn == nullptr) {
        m_nesting.Reset();
        return; // a lost connection already rolled back
    }
    for (const std::string& statement : m_nesting.Rollback()) {
        Execute(statement);
    }
}

// Lists tables, views, foreign and partitioned tables of the current schema. With prefix
// "task_7_", "task_7_data" gives "data" and "task_8_data" is left out; with no prefix, "data" is
// kept and "task_8_data" is left out.
std::vector<std::string> PgConnection::TableNames() {
    std::lock_guard lock(m_mutex);
    Ready();
    // The catalog itself: the information schema's views cost milliseconds a question.
    const Result result(PQexec(m_conn, "SELECT relname FROM pg_catalog.pg_class "
                                       "WHERE relnamespace = current_schema()::regnamespace "
                                       "AND relkind IN ('r', 'v', 'f', 'p') ORDER BY 1"));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        throw DbError(std::string("cannot list the tables: ") + PQerrorMessage(m_conn));
    }
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        const std::string name = PQgetvalue(result.get(), row, 0);
        if (m_prefix.empty() ? !IsTaskTable(name) : name.starts_with(m_prefix)) {
            names.push_back(name.substr(m_prefix.size()));
        }
    }
    return names;
}

// The given name is lower-cased and prefixed, then matched exactly; attnum > 0 leaves out system
// columns and dropped ones are skipped. A table not found gives an empty list.
std::vector<std::string> PgConnection::ColumnNames(std::string_view table) {
    std::lock_guard lock(m_mutex);
    Ready();
    const std::string name = m_prefix + Lower(table);
    const char* const values[] = {name.c_str()};
    const Result result(PQexecParams(m_conn,
                                     "SELECT a.attname FROM pg_catalog.pg_attribute a "
                                     "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                                     "WHERE c.relnamespace = current_schema()::regnamespace "
                                     "AND c.relname = $1 AND c.relkind IN ('r', 'v', 'f', 'p') "
                                     "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
                                     1, nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        throw DbError(std::string("cannot list the columns: ") + PQerrorMessage(m_conn));
    }
    std::vector<std::string> names;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
        names.emplace_back(PQgetvalue(result.get(), row, 0));
    }
    return names;
}

} // namespace tarvik
