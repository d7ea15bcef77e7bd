// A task's result database data/Task_<id>.mdb: made from the template with a `data` table built
// from the rules, read for the task list, and written by the seeding and the workers.
#pragma once

#include "DbConnection.h"
#include "RowInsertion.h"
#include "Rule.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// One row of `urls`, the url in the engine's code page.
struct UrlRow {
    std::string url;
    std::int64_t aCount = 0;
    std::int64_t vCount = 0;
};

class ResultDatabase final {
public:
    // The progress text of a task that has not progressed, and the completion mark.
    static constexpr const char* NoProgress = "0.0";
    static constexpr const char* Complete = "100.00";
    // The aCount of a page whose records could not be counted (its fetch failed while the page
    // list was made): it counts as 0 in the sums until a visit to its end gives its number.
    static constexpr std::int64_t UnknownCount = -1;

    // AppPath + "data/Task_" + id + ".mdb" and AppPath + "data/empty_db.mdb".
    static std::string FilePath(const std::string& appPath, const std::string& taskId);
    static std::string TemplatePath(const std::string& appPath);
    // The connection text of a task's result database: its file, or with a server URL its
    // tables on the server ("task_<id>_data", …).
    static std::string ConnectionTextOf(const std::string& appPath, const std::string& taskId,
                                        const std::string& databaseUrl);
    // The same for readers (the task list, exports, the data browser): a file opened for reading
    // only, so that it reads on a full or read-only disk; a server's text as it is.
    static std::string ReaderTextOf(const std::string& appPath, const std::string& taskId,
                                    const std::string& databaseUrl = {});
    // Whether a task has a result database with its `data` table: the file exists, or the
    // server holds the table. Throws DbError (DbUnavailable) when the server cannot be used.
    static bool Exists(const std::string& appPath, const std::string& taskId,
                       const std::string& databaseUrl);

    // "Create Table data(ID counter, "<name>1" Memo, …, 搜集时间<k+1> Char(20))": one column per
    // rule that is not a page rule, in list order; rule names (GBK) quoted so that no character
    // of a name changes the statement. The result is UTF-8.
    static std::string CreationStatement(const RuleList& rules);

    // Copies the template over the task's file and runs the creation statement. False when the
    // copy fails or the statement is rejected (the copied file then stays, without `data`).
    // An old file whose progress reads "0.0" while its `data` holds records is not lost: it is
    // first renamed to "Task_<id>.kept<N>.mdb" (the first free N), unless the last kept file
    // holds the same records; the path of the file holding them goes to keptFile.
    // A full, read-only or failing disk throws DbError with its fault instead.
    // The task's own ResultDatabase must be closed first.
    // why: when it returns false, what failed, for the user.
    static bool Create(const std::string& appPath, const std::string& taskId, const RuleList& rules,
                       std::string* keptFile = nullptr, std::string* why = nullptr);

    // Rows of `data`; 0 when the file does not exist. A file without `data` (its creation
    // statement was rejected) throws DbError, as does a file that is no database. With a server
    // URL, of the task's tables on the server (0 when it has none).
    static std::int64_t CountTaskRecords(const std::string& appPath, const std::string& taskId,
                                         const std::string& databaseUrl = {});
    // "0.0" when the file does not exist or a sum of `urls` is not above 0, else
    // vCount × 100 / aCount in the "%n" form ("75.00", "1,250.00"). A server URL as above.
    static std::string TaskProgressText(const std::string& appPath, const std::string& taskId,
                                        const std::string& databaseUrl = {});
    // The progress text of sums of aCount and vCount: "0.0" unless both are above 0, else the
    // percentage cut (not rounded) to two decimals and never above "100.00"; with complete
    // false never above "99.99", so that "100.00" says that every page was visited to its end
    // and none failed.
    static std::string ProgressText(double expected, double visited, bool complete = true);
    // The same two figures through a connection to a task's tables on a server, which one
    // connection answers together (0 and "0.0" when the task has none).
    static std::int64_t CountRecords(DbConnection& server);
    static std::string ProgressText(DbConnection& server);
    // Removes the file and the files kept from it (and their journal files); a missing or busy
    // file (also one that another process gathers into: TaskRunLock) is ignored. With a server URL,
    // drops the task's tables on the server instead (throws DbError when the server cannot be
    // used).
    static void Delete(const std::string& appPath, const std::string& taskId,
                       const std::string& databaseUrl = {});

    // A number with two decimals and "," between thousands: 1250 -> "1,250.00".
    static std::string FormatPercent(double value);

    // The gather task's own connection to the file, opened on first use, closed by Close (pause,
    // stop) and opened again on the next use. Not thread-safe by itself: workers call the
    // writing functions under the task's lock.
    // With a server URL, the task's tables on the server.
    ResultDatabase(std::string appPath, std::string taskId, const std::string& databaseUrl = {});
    const std::string& Path() const { return m_path; }
    DbConnection& Connection();
    void Close();

    // Reuse of an existing file: every row of "select * from urls" in the order returned.
    std::vector<UrlRow> ReadUrls();
    // Seeding: one row of `urls` with vCount 0 (the seeding commits its pages together). A
    // server's rows go on with the next ones and are committed together by the next statement
    // read.
    void AppendUrl(const std::string& urlGbk, std::int64_t aCount);
    // A record's values as they are stored: the fields converted to UTF-8. A worker makes them
    // before it takes the task's lock.
    using RecordRow = std::vector<DbValue>;
    static RecordRow RowOf(const std::vector<std::string>& fieldsGbk);
    // The same, taking the fields' texts over where they need no conversion.
    static RecordRow RowOf(std::vector<std::string>&& fieldsGbk);

    // A worker's record: fieldsGbk are the columns after `ID` by position (the rule values, then
    // the time text), converted to UTF-8; committed by the caller's transaction together with
    // CountVisit, so a record and its count are stored together or not at all.
    void AppendRecord(const std::vector<std::string>& fieldsGbk);
    // The same as AppendRecord for each row in order, in few statements (RowInsertion; on a
    // server, the whole batch goes in one statement of a text array a column). The values are
    // moved out of the rows.
    void AppendRecords(std::span<RecordRow* const> rows);
    // The `ID` of the record AppendRecord stored last on this connection.
    std::int64_t LastRecordId();
    // A record filled again in place: the columns after `ID` take fieldsGbk.
    void UpdateRecord(std::int64_t id, const std::vector<std::string>& fieldsGbk);
    // "Update urls set vCount = vCount + records where url = …" for exactly that url's rows: a
    // batch of a page's records is counted by one statement in its transaction.
    void CountVisit(const std::string& urlGbk, std::int64_t records = 1);
    // A page visited to its end: its aCount becomes the records its visits found (vCount), so
    // that a page whose records changed after they were counted, or could not be counted, is
    // done. Returns what that added to the expected records (negative when fewer came).
    std::int64_t EndVisit(const std::string& urlGbk);
    // Where the page list stands: its pages, those not visited to their end, and the sums.
    struct PageFigures {
        std::int64_t pages = 0;
        std::int64_t pagesLeft = 0;
        std::int64_t expected = 0;
        std::int64_t visited = 0;
    };
    static PageFigures FiguresOf(DbConnection& db);
    // The progress text of a result database: "100.00" only when every page was visited to its
    // end, the ledger is empty and a record was stored.
    static std::string ProgressOf(DbConnection& db);
    // Folds the write-ahead log back into the file and empties it, so that closing costs next
    // to nothing; nothing when the connection is closed. A reader of another connection that
    // keeps the log busy leaves the rest to the close.
    void Checkpoint();

private:
    // The figures of a database known to hold its tables.
    static std::int64_t RecordsIn(DbConnection& db);
    static std::string ProgressIn(DbConnection& db);
    // Reads the columns of `data` once per opening and makes the insertion and update texts.
    void PrepareRecordStatements();
    // Throws unless a record of that many values fits the columns.
    void CheckFields(std::size_t fields) const;
    // A server's batch in one statement: each column's values in one array, which the server
    // unpacks much faster than it evaluates the cells of a list of rows.
    void AppendColumns(std::span<RecordRow* const> rows);

    std::string m_path;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<RowInsertion> m_insertion; // of records into `data`, per opening
    std::string m_insertArrays;                // of a server's batch, a column an array
    std::string m_updateRecord;                // and the update of one record by its ID
    std::size_t m_recordFields = 0;
};

} // namespace tarvik
