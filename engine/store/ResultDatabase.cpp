// The result database: its creation from the template and the rules, the readers of the task
// list, and the statements the seeding and the workers run on it.
#include "ResultDatabase.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "ConnectionText.h"
#include "DbError.h"
#include "DbFile.h"
#include "ErrorText.h"
#include "FailedPages.h"
#include "FileSync.h"
#include "ServerSchema.h"
#include "SqlDialect.h"
#include "TaskRunLock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string_view>

namespace tarvik {
namespace {

// Enough for any two-decimal number a double holds, separators included.
constexpr std::size_t NumberTextSize = 512;
// FormatPercent puts a comma between groups of this many integer digits.
constexpr std::size_t ThousandsGroup = 3;
// Opens the file at path with the ordinary, not read-only, connection text. Create also runs its
// creation statement through this connection.
std::unique_ptr<DbConnection> OpenReader(const std::string& appPath, const std::string& path) {
    auto connection = DbConnection::Create(ConnectionText::Make(path, appPath));
    connection->Open();
    return connection;
}

constexpr std::string_view KeptSuffix = ".mdb";

// This is the name Task_<id>.kept<n>.mdb in the data folder, next to the task's own file.
std::string KeptName(const std::string& appPath, const std::string& taskId, int n) {
    return appPath + "data/Task_" + SqlDialect::IdText(taskId) + ".kept" + std::to_string(n) +
           std::string(KeptSuffix);
}

// The first N for which "Task_<id>.kept<N>.mdb" is not taken yet.
int FreeKeptNumber(const std::string& appPath, const std::string& taskId) {
    // Numbering starts at 1 and stops at the first name that is free, so if kept1 was removed
    // while kept2 stays, 1 is returned.
    int n = 1;
    while (DbFile::Exists(KeptName(appPath, taskId, n))) {
        ++n;
    }
    return n;
}

// The rule values of every record in order, without the automatic ID and the time of gathering,
// which differ between two runs that found the same records.
std::vector<std::vector<std::string>> RecordValues(const std::string& appPath,
                                                   const std::string& path) {
    std::vector<std::vector<std::string>> records;
    const auto query = OpenReader(appPath, path)->OpenQuery("Select * From data order by ID");
    for (; !query->Eof(); query->Next()) {
        std::vector<std::string>& values = records.emplace_back();
        // Column 0 (the ID) and the last column (the time of gathering) are skipped. For the
        // columns ID, a, b, time, i runs over 1 and 2.
        for (int i = 1; i + 1 < query->FieldCount(); ++i) {
            values.push_back(query->Field(i).AsText());
        }
    }
    return records;
}

// Keeps an old file whose progress reads "0.0" while `data` holds records: renamed aside
// instead of being replaced, unless the file kept last holds the same records (a task whose
// counting rule never matches gathers them again at every start). Returns the file that holds
// the records, or "" when there was nothing to keep or it could not be kept.
std::string KeepUnprogressedRecords(const std::string& appPath, const std::string& taskId) {
    const std::string path = ResultDatabase::FilePath(appPath, taskId);
    // free is found before the checks, so free - 1 names the newest file kept so far.
    const int free = FreeKeptNumber(appPath, taskId);
    try {
        // A file is kept only when its progress is NoProgress and data holds at least one record.
        if (ResultDatabase::TaskProgressText(appPath, taskId) != ResultDatabase::NoProgress ||
            ResultDatabase::CountTaskRecords(appPath, taskId) == 0) {
            return {};
        }
        // free > 1 means at least one kept file exists, and only the newest one is compared.
        if (free > 1) {
            const std::string last = KeptName(appPath, taskId, free - 1);
            // Returning last leaves path where it is, and Create then copies the template over it.
            if (RecordValues(appPath, path) == RecordValues(appPath, last)) {
                return last;
            }
        }
    } catch (const DbError&) {
        return {}; // no readable `data` or `urls`: there are no records to keep
    }
    const std::string kept = KeptName(appPath, taskId, free);
    std::error_code error;
    FileSync::Rename(AppSettings::NativePath(path), AppSettings::NativePath(kept), error);
    // When the rename fails, "" is returned and Create copies the template over the file all the
    // same.
    return error ? std::string() : kept;
}

} // namespace

std::string ResultDatabase::FilePath(const std::string& appPath, const std::string& taskId) {
    return appPath + "data/Task_" + SqlDialect::IdText(taskId) + ".mdb";
}

std::string ResultDatabase::TemplatePath(const std::string& appPath) {
    return appPath + "data/empty_db.mdb";
}

std::string ResultDatabase::CreationStatement(const RuleList& rules) {
    // The table gets the ID counter, then one Memo column per rule that is not a page rule,
    // numbered from 1 in order, then the time column. For example, the rules title, a page rule
    // and price give title1 Memo, price2 Memo, 搜集时间3 Char(20).
    std::string sql = "Create Table data(ID counter, ";
    int n = 1;
    for (int i = 0; i < rules.Count(); ++i) {
        const RlTNode& node = rules.Rule(i).Node();
        if (node.rType == RuleType::Page) {
            continue;
        }
        sql +=
            SqlDialect::QuoteIdentifier(Gb18030ToUtf8(node.rName) + std::to_string(n)) + " Memo, ";
        ++n;
    }
    return sql + "搜集时间" + std::to_string(n) + " Char(20))";
}

std::string ResultDatabase::ConnectionTextOf(const std::string& appPath, const std::string& taskId,
                                             const std::string& databaseUrl) {
    // A server URL leads to the task's tables on that server; without one, the task's local file
    // is used.
    if (!databaseUrl.empty()) {
        return ConnectionText::MakeServer(databaseUrl, SqlDialect::IdText(taskId));
    }
    return ConnectionText::Make(FilePath(appPath, taskId), appPath);
}

std::string ResultDatabase::ReaderTextOf(const std::string& appPath, const std::string& taskId,
                                         const std::string& databaseUrl) {
    return ConnectionText::ReadOnlyOf(ConnectionTextOf(appPath, taskId, databaseUrl));
}

bool ResultDatabase::Exists(const std::string& appPath, const std::string& taskId,
                            const std::string& databaseUrl) {
    if (databaseUrl.empty()) {
        return DbFile::Exists(FilePath(appPath, taskId));
    }
    const auto server = DbConnection::Create(ConnectionTextOf(appPath, taskId, databaseUrl));
    // On a server, the task's tables count as present when data has columns.
    return !server->ColumnNames("data").empty();
}

bool ResultDatabase::Create(const std::string& appPath, const std::string& taskId,
                            const RuleList& rules, std::string* keptFile, std::string* why) {
    const std::string path = FilePath(appPath, taskId);
    std::string kept;
    if (DbFile::Exists(path)) {
        kept = KeepUnprogressedRecords(appPath, taskId);
    }
    // keptFile is set even to "", so the caller can tell when nothing was kept.
    if (keptFile != nullptr) {
        *keptFile = kept;
    }
    // The template is copied over whatever file is still at path, including one that
    // KeepUnprogressedRecords left in place.
    if (!DbFile::CopyOver(TemplatePath(appPath), path)) {
        if (why != nullptr) {
            // A missing template calls for reinstalling; a failed copy of a template that exists
            // points to the target being in use.
            std::error_code error;
            *why = std::filesystem::exists(AppSettings::NativePath(TemplatePath(appPath)), error)
                       ? "无法把模板 " + TemplatePath(appPath) + " 复制为 " + path +
                             "，请检查该文件是否被其他程序占用"
                       : "模板文件 " + TemplatePath(appPath) + " 不存在，请重新安装本程序";
        }
        return false;
    }
    try {
        OpenReader(appPath, path)->Execute(CreationStatement(rules));
    } catch (const DbError& error) {
        // A DbError that is not a storage fault is put down to the rule names, for instance names
        // that make duplicate or invalid columns, and reported through why.
        if (error.Fault() != StorageFaultKind::None) {
            throw; // the disk, not the rules: the caller says which and where
        }
        if (why != nullptr) {
            *why = WithDetail("按规则建立数据表失败，请检查规则的名称", error.what());
        }
        return false;
    }
    return true;
}

std::int64_t ResultDatabase::CountTaskRecords(const std::string& appPath, const std::string& taskId,
                                              const std::string& databaseUrl) {
    // A server goes through CountRecords, which checks for the table first. A file is read through
    // a read-only connection, and only after it is known to exist.
    if (!databaseUrl.empty()) {
        return CountRecords(*DbConnection::Create(ConnectionTextOf(appPath, taskId, databaseUrl)));
    }
    if (!Exists(appPath, taskId, databaseUrl)) {
        return 0;
    }
    return RecordsIn(*DbConnection::Create(ReaderTextOf(appPath, taskId)));
}

std::string ResultDatabase::TaskProgressText(const std::string& appPath, const std::string& taskId,
                                             const std::string& databaseUrl) {
    if (!databaseUrl.empty()) {
        return ProgressText(*DbConnection::Create(ConnectionTextOf(appPath, taskId, databaseUrl)));
    }
    if (!Exists(appPath, taskId, databaseUrl)) {
        return NoProgress;
    }
    return ProgressIn(*DbConnection::Create(ReaderTextOf(appPath, taskId)));
}

std::int64_t ResultDatabase::CountRecords(DbConnection& server) {
    // A server without the table data has 0 records and no error.
    return server.ColumnNames("data").empty() ? 0 : RecordsIn(server);
}

std::string ResultDatabase::ProgressText(DbConnection& server) {
    return server.ColumnNames("data").empty() ? NoProgress : ProgressIn(server);
}

std::int64_t ResultDatabase::RecordsIn(DbConnection& db) {
    // RecordsIn assumes data exists; its callers check for the table or the file first.
    return db.OpenQuery("Select count(*) From data")->Field(0).AsInt();
}

std::string ResultDatabase::ProgressIn(DbConnection& db) {
    return ProgressOf(db);
}

ResultDatabase::PageFigures ResultDatabase::FiguresOf(DbConnection& db) {
    // The sums come back as reals and are cast back to whole numbers. pagesLeft counts pages whose
    // aCount differs from vCount, and expected leaves out negative aCount values.
    const auto sums =
        db.OpenQuery("Select count(*), total(CASE WHEN aCount = vCount THEN 0 ELSE 1 END), "
                     "total(CASE WHEN aCount > 0 THEN aCount ELSE 0 END), total(vCount) From urls");
    PageFigures figures;
    figures.pages = sums->Field(0).AsInt();
    figures.pagesLeft = static_cast<std::int64_t>(sums->Field(1).AsReal());
    figures.expected = static_cast<std::int64_t>(sums->Field(2).AsReal());
    figures.visited = static_cast<std::int64_t>(sums->Field(3).AsReal());
    return figures;
}

std::string ResultDatabase::ProgressOf(DbConnection& db) {
    const PageFigures figures = FiguresOf(db);
    // Complete needs at least one page, none left, no failed pages and at least one record; only
    // then may the text reach 100.
    const bool complete = figures.pages > 0 && figures.pagesLeft == 0 &&
                          FailedPages::Count(db) == 0 && RecordsIn(db) > 0;
    return ProgressText(static_cast<double>(figures.expected), static_cast<double>(figures.visited),
                        complete);
}

std::string ResultDatabase::ProgressText(double expected, double visited, bool complete) {
    // This is written as a negation so that a NaN also gives NoProgress, as do zero or negative
    // counts.
    if (!(expected > 0 && visited > 0)) {
        return NoProgress;
    }
    // In hundredths, cut rather than rounded: 99.996 % is not done.
    constexpr double Full = 10000;
    // For example, expected 3 and visited 2 give floor(20000 / 3) = 6666, shown as "66.66".
    // Visited 99,996 of 100,000 gives 9999, shown as "99.99".
    double hundredths = std::floor(visited * Full / expected);
    // Visits can exceed expectations. For 120 of 100, 12000 is capped at 9999 ("99.99") unless
    // complete, and at 10000 ("100.00") when complete.
    hundredths = std::min(hundredths, complete ? Full : Full - 1);
    return FormatPercent(hundredths / 100);
}

void ResultDatabase::Delete(const std::string& appPath, const std::string& taskId,
                            const std::string& databaseUrl) {
    // On a server, deleting only drops the task's tables; no files or locks are involved.
    if (!databaseUrl.empty()) {
        const auto server = DbConnection::Create(ConnectionTextOf(appPath, taskId, databaseUrl));
        ServerSchema::DropTaskTables(*server);
        return;
    }
    std::unique_ptr<TaskRunLock> lock;
    try {
        long holder = 0;
        // The lock is held until the function returns, so a file that another process is gathering
        // into is never removed.
        lock = TaskRunLock::Take(FilePath(appPath, taskId), &holder);
        if (!lock) {
            return; // another process gathers into it: busy, left as it is
        }
        DbFile::Remove(FilePath(appPath, taskId));
    } catch (const DbError&) { // not an id: there is no such file
        return;
    }
    // Every kept file, also beyond a number the user removed by hand.
    const std::string prefix = "Task_" + SqlDialect::IdText(taskId) + ".kept";
    // The names are collected first and removed after the listing, so the folder does not change
    // while it is being read.
    std::vector<std::filesystem::path> kept;
    std::error_code error;
    // Because the error_code form is used, a missing data folder gives an empty listing instead of
    // throwing.
    for (const auto& entry :
         std::filesystem::directory_iterator(AppSettings::NativePath(appPath + "data"), error)) {
        const std::string name = entry.path().filename().string();
        // A match needs the prefix, at least one digit, and then .mdb. Task_7.kept12.mdb matches,
        // but Task_7.kept.mdb and Task_7.keptx.mdb do not.
        if (name.size() > prefix.size() + KeptSuffix.size() && name.starts_with(prefix) &&
            name.ends_with(KeptSuffix) &&
            std::all_of(name.begin() + prefix.size(), name.end() - KeptSuffix.size(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            kept.push_back(entry.path());
        }
    }
    for (const std::filesystem::path& file : kept) {
        DbFile::Remove(file.string());
    }
}

std::string ResultDatabase::FormatPercent(double value) {
    char buffer[NumberTextSize];
    // The absolute value is formatted so that the grouping loop sees only digits; the sign is
    // added separately.
    std::snprintf(buffer, sizeof buffer, "%.2f", std::fabs(value));
    const std::string plain = buffer;
    const std::size_t digits = plain.find('.');
    // "-" is added only when the rounded text is not zero, so -0.001 gives "0.00" and not "-0.00".
    std::string text = value < 0 && plain != "0.00" ? "-" : "";
    for (std::size_t i = 0; i < digits; ++i) {
        // A comma goes before each digit whose count of remaining integer digits is a multiple of
        // three. For example, "1234567.50" with 7 digits becomes "1,234,567.50".
        if (i > 0 && (digits - i) % ThousandsGroup == 0) {
            text += ',';
        }
        text += plain[i];
    }
    return text + plain.substr(digits);
}

ResultDatabase::ResultDatabase(std::string appPath, std::string taskId,
                               const std::string& databaseUrl)
    : m_path(FilePath(appPath, taskId)),
      m_connection(DbConnection::Create(ConnectionTextOf(appPath, taskId, databaseUrl))) {}

DbConnection& ResultDatabase::Connection() {
    return *m_connection;
}

// The record statements are dropped, so the next append rebuilds them from the columns data has at
// that time.
void ResultDatabase::Close() {
    m_connection->Close();
    m_insertion.reset();
    m_updateRecord.clear();
    m_recordFields = 0;
}

std::vector<UrlRow> ResultDatabase::ReadUrls() {
    std::vector<UrlRow> rows;
    const auto query = m_connection->OpenQuery("select * from urls");
    rows.reserve(static_cast<std::size_t>(query->RecordCount()));
    for (; !query->Eof(); query->Next()) {
        // The URL is read back as GBK, the encoding callers pass to AppendUrl.
        rows.push_back({query->Gbk("url"), query->Int("aCount"), query->Int("vCount")});
    }
    return rows;
}

void ResultDatabase::AppendUrl(const std::string& urlGbk, std::int64_t aCount) {
    // The statement is queued, not waited for, and a new URL starts with vCount 0.
    m_connection->Send("Insert Into urls (url, aCount, vCount) Values (?, ?, 0)",
                       {DbValue::FromGbk(urlGbk), DbValue(aCount)});
}

void ResultDatabase::PrepareRecordStatements() {
    // The statements are built once per open connection; Close resets m_insertion so they are
    // built again.
    if (m_insertion) {
        return;
    }
    const std::vector<std::string> columns = m_connection->ColumnNames("data");
    if (columns.empty()) {
        throw DbError("the result database has no table data");
    }
    std::string names;
    std::string settings;
    for (std::size_t i = 1; i < columns.size(); ++i) { // column 0 is the automatic ID
        const std::string name = SqlDialect::QuoteIdentifier(columns[i]);
        names += (i > 1 ? ", " : "") + name;
        settings += (i > 1 ? ", " : "") + name + " = ?";
    }
    std::string arrays;
    for (std::size_t i = 1; i < columns.size(); ++i) {
        arrays += i > 1 ? ", unnest(CAST(? AS TEXT ARRAY))" : "unnest(CAST(? AS TEXT ARRAY))";
    }
    // The arrays are unpacked side by side, a row from each one's next value.
    m_insertArrays = "Insert Into data (" + names + ") Select " + arrays;
    // For the columns ID, title1, price2, 搜集时间3, this gives 3 fields per record.
    m_recordFields = columns.size() - 1;
    m_insertion =
        std::make_unique<RowInsertion>("Insert Into data (" + names + ") Values ", m_recordFields);
    // Every column except the ID is set, and the ID is bound last, after the fields.
    m_updateRecord = "Update data set " + settings + " where " +
                     SqlDialect::QuoteIdentifier(columns[0]) + " = ?";
}

void ResultDatabase::CheckFields(std::size_t fields) const {
    if (fields != m_recordFields) {
        throw DbError("a record of " + std::to_string(fields) + " fields for " +
                      std::to_string(m_recordFields) + " columns");
    }
}

ResultDatabase::RecordRow ResultDatabase::RowOf(const std::vector<std::string>& fieldsGbk) {
    RecordRow row;
    row.reserve(fieldsGbk.size());
    for (const std::string& field : fieldsGbk) {
        row.push_back(DbValue::FromGbk(field));
    }
    return row;
}

// The strings are moved out and the caller's vector is left empty.
ResultDatabase::RecordRow ResultDatabase::RowOf(std::vector<std::string>&& fieldsGbk) {
    RecordRow row;
    row.reserve(fieldsGbk.size());
    for (std::string& field : fieldsGbk) {
        row.push_back(DbValue::FromGbk(std::move(field)));
    }
    fieldsGbk.clear();
    return row;
}

void ResultDatabase::AppendRecord(const std::vector<std::string>& fieldsGbk) {
    RecordRow row = RowOf(fieldsGbk);
    // A single record goes through the same batch path as many.
    RecordRow* const rows[] = {&row};
    AppendRecords(rows);
}

void ResultDatabase::AppendRecords(std::span<RecordRow* const> rows) {
    PrepareRecordStatements();
    // Every row is checked before any is written, so one wrong row stops the whole batch with
    // nothing sent.
    for (const RecordRow* row : rows) {
        CheckFields(row->size());
    }
    // A server gets one statement with a text array per column; a file gets RowInsertion's
    // multi-row Values statements.
    if (ConnectionText::IsServer(m_connection->ConnectionText())) {
        AppendColumns(rows);
        return;
    }
    m_insertion->Insert(
        *m_connection, rows.size(), [rows](std::size_t index, std::vector<DbValue>& values) {
            // The values are moved out of the caller's rows, which are consumed by the insertion.
            std::move(rows[index]->begin(), rows[index]->end(), std::back_inserter(values));
        });
}

void ResultDatabase::AppendColumns(std::span<RecordRow* const> rows) {
    if (rows.empty()) {
        return;
    }
    // Each array starts as "{", so a size above 1 shows that it already has an element and needs a
    // comma.
    std::vector<std::string> arrays(m_recordFields, "{");
    for (const RecordRow* row : rows) {
        for (std::size_t i = 0; i < m_recordFields; ++i) {
            std::string& array = arrays[i];
            // Each element is double-quoted, with quotes and backslashes escaped by a backslash.
            // For example, a"b and c become {"a\"b","c"}.
            array += array.size() > 1 ? ",\"" : "\"";
            for (const char c : (*row)[i].AsText()) {
                if (c == '"' || c == '\\') {
                    array += '\\';
                }
                array += c;
            }
            array += '"';
        }
    }
    std::vector<DbValue> params;
    params.reserve(m_recordFields);
    for (std::string& array : arrays) {
        params.emplace_back(std::move(array += '}'));
    }
    // The statement is queued and not waited for; its failure comes back when the queue is read.
    m_connection->Send(m_insertArrays, params);
}

std::int64_t ResultDatabase::LastRecordId() {
    // This reads last_insert_rowid, SQLite's id of the last row inserted on this connection.
    return m_connection->OpenQuery("select last_insert_rowid()")->Field(0).AsInt();
}

void ResultDatabase::UpdateRecord(std::int64_t id, const std::vector<std::string>& fieldsGbk) {
    PrepareRecordStatements();
    CheckFields(fieldsGbk.size());
    std::vector<DbValue> values = RowOf(fieldsGbk);
    // The ID goes last, to match the final "= ?" of the update statement.
    values.emplace_back(id);
    m_connection->Execute(m_updateRecord, values);
}

void ResultDatabase::CountVisit(const std::string& urlGbk, std::int64_t records) {
    m_connection->Send("Update urls set vCount = vCount + ? where url = ?",
                       {DbValue(records), DbValue::FromGbk(urlGbk)});
}

std::int64_t ResultDatabase::EndVisit(const std::string& urlGbk) {
    const std::vector<DbValue> url{DbValue::FromGbk(urlGbk)};
    std::int64_t added = 0;
    bool changed = false;
    // Each matching row adds vCount minus aCount, with a negative aCount taken as 0. For example,
    // aCount -1 and vCount 5 add 5, and aCount 3 and vCount 5 add 2.
    m_connection->ReadRows("Select aCount, vCount From urls where url = ? and aCount <> vCount",
                           url, [&](const std::vector<DbValue>& row) {
                               changed = true;
                               added +=
                                   row.at(1).AsInt() - std::max<std::int64_t>(row.at(0).AsInt(), 0);
                               return true;
                           });
    // The update is sent only when some row differs, so a URL that is already settled costs no
    // write.
    if (changed) {
        m_connection->Send("Update urls set aCount = vCount where url = ? and aCount <> vCount",
                           url);
    }
    return added;
}

void ResultDatabase::Checkpoint() {
    // A TRUNCATE checkpoint copies SQLite's write-ahead log into the database and empties the log
    // file; it runs only while the connection is open.
    if (m_connection->IsOpen()) {
        m_connection->Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    }
}

} // namespace tarvik
