// The statements of `taskopts` and the reading of the header lines it holds.
#include "TaskOptions.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "SqlDialect.h"

#include <algorithm>
#include <cctype>

namespace tarvik {
namespace {

// The id goes through SqlDialect::IdText and is bound as a 64-bit integer, so it compares as a
// number with the INTEGER tid column; std::stoll throws std::invalid_argument or
// std::out_of_range, which the DbError catches in this file do not take.
DbValue TaskIdValue(const std::string& taskId) {
    return DbValue(static_cast<std::int64_t>(std::stoll(SqlDialect::IdText(taskId))));
}

// Strips spaces and tabs at both ends and a trailing CR, so the CRLF line "X: 1\r" becomes "X: 1";
// a CR at the front stays.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The characters RFC 9110 allows in a header name.
bool IsNameCharacter(char c) {
    // The cast keeps bytes above 0x7F, as in UTF-8 text, a valid argument to std::isalnum.
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

// The statement has IF NOT EXISTS, so each write can run it first.
void TaskOptions::EnsureTable(DbConnection& connection) {
    connection.Execute(CreationStatement);
}

std::string TaskOptions::Read(DbConnection& connection, const std::string& taskId,
                              std::string_view name) {
    try {
        // The id and name are put into the text as literals rather than bound; any DbError, a
        // missing table included, gives the same empty text as a missing row.
        const auto query = connection.OpenQuery(
            "Select value From taskopts where tid = " + SqlDialect::IdText(taskId) +
            " and name = " + SqlDialect::QuoteLiteral(name));
        return query->Eof() ? std::string() : query->Text("value");
    } catch (const DbError&) {
        return {}; // a file from before the table: the setting is not set
    }
}

TaskOptions::Values TaskOptions::ReadAll(DbConnection& connection, const std::string& taskId) {
    Values values;
    try {
        // One text for every task, so that the connection prepares it once for a whole list.
        connection.ReadRows("Select name, value From taskopts where tid = ?1",
                            {DbValue(SqlDialect::IdText(taskId))},
                            [&values](const std::vector<DbValue>& row) {
                                // try_emplace keeps the first row the statement returns for a name
                                // and ignores later duplicates.
                                values.try_emplace(row[0].AsText(), row[1].AsText());
                                return true;
                            });
    } catch (const DbError&) {
        // A failure after some rows were read still returns nothing, never a partial set.
        values.clear(); // a file from before the table: nothing is set
    }
    return values;
}

std::string TaskOptions::Find(const Values& values, std::string_view name) {
    // The transparent comparator std::less<> lets a string_view look up without building a
    // std::string.
    const auto found = values.find(name);
    return found != values.end() ? found->second : std::string();
}

void TaskOptions::Write(DbConnection& connection, const std::string& taskId, std::string_view name,
                        const std::string& value) {
    DbTransaction transaction(connection);
    EnsureTable(connection);
    // Every row for the name goes, duplicates included, so at most one row is left afterwards.
    connection.Execute("Delete From taskopts where tid = ? and name = ?",
                       {TaskIdValue(taskId), DbValue(std::string(name))});
    // An empty value writes no row, so Read then gives the same empty text as for a setting never
    // set.
    if (!value.empty()) {
        connection.Insert(Table, {{"tid", TaskIdValue(taskId)},
                                  {"name", DbValue(std::string(name))},
                                  {"value", DbValue(value)}});
    }
    transaction.Commit();
}

TaskOptions::RecordSelection TaskOptions::ReadRecordSelection(DbConnection& connection,
                                                              const std::string& taskId) {
    return ReadRecordSelection(ReadAll(connection, taskId));
}

TaskOptions::RecordSelection TaskOptions::ReadRecordSelection(const Values& values) {
    RecordSelection selection;
    const std::string type = Find(values, RecordSelType);
    // Type "2" with selector "//div" gives {2, "//div"}; type "3", or no type row, gives {0, ""}.
    if (type != "1" && type != "2") {
        return selection; // no selector, or a type this version does not know
    }
    selection.text = Find(values, RecordSelector);
    // A known type with no selector row also gives type 0.
    if (!selection.text.empty()) {
        // Turns the checked digit '1' or '2' into 1 or 2.
        selection.type = type[0] - '0';
    }
    return selection;
}

void TaskOptions::WriteRecordSelection(DbConnection& connection, const std::string& taskId,
                                       const RecordSelection& selection) {
    // Type 3 with text "a", or type 1 with empty text, counts as none, and both rows are removed.
    const bool none = (selection.type != 1 && selection.type != 2) || selection.text.empty();
    DbTransaction transaction(connection);
    // Each Write opens its own transaction inside this one.
    Write(connection, taskId, RecordSelType, none ? std::string() : std::to_string(selection.type));
    Write(connection, taskId, RecordSelector, none ? std::string() : selection.text);
    transaction.Commit();
}

void TaskOptions::CopyAll(DbConnection& source, const std::string& sourceTaskId,
                          DbConnection& destination, const std::string& destinationTaskId) {
    std::vector<std::pair<std::string, std::string>> settings;
    try {
        const auto query = source.OpenQuery(
            "Select name, value From taskopts where tid = " + SqlDialect::IdText(sourceTaskId) +
            " and name <> " + SqlDialect::QuoteLiteral(Elapsed) + " and name <> " +
            SqlDialect::QuoteLiteral(EndReason) + " order by rowid");
        // Every row is read before the destination is touched, so copying a task onto itself in
        // one connection still reinserts the rows DeleteTask removes.
        for (; !query->Eof(); query->Next()) {
            settings.emplace_back(query->Text("name"), query->Text("value"));
        }
    } catch (const DbError&) {
        // Here the destination keeps its own rows; a source that has the table but no rows for the
        // task clears them instead.
        return; // a source from before the table holds no settings
    }
    DbTransaction transaction(destination);
    EnsureTable(destination);
    // The running time and end reason of the destination are removed as well, since the source's
    // are never copied.
    DeleteTask(destination, destinationTaskId);
    for (const auto& [name, value] : settings) {
        destination.Insert(Table, {{"tid", TaskIdValue(destinationTaskId)},
                                   {"name", DbValue(name)},
                                   {"value", DbValue(value)}});
    }
    transaction.Commit();
}

void TaskOptions::DeleteTask(DbConnection& connection, const std::string& taskId) {
    try {
        // A missing table is not an error, since there is then no setting to remove.
        connection.Execute("Delete From taskopts where tid = ?", {TaskIdValue(taskId)});
    } catch (const DbError&) {
        // no table: nothing to delete
    }
}

std::vector<std::string> TaskOptions::HeaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // substr with npos takes the rest of the text, so a last line without '\n' is kept; "A:
        // 1\r\n\n  B: 2" gives "A: 1" and "B: 2".
        const std::string_view line = TrimBlanks(text.substr(0, end));
        if (!line.empty()) {
            lines.emplace_back(line);
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

std::string TaskOptions::CheckHeaders(std::string_view text) {
    // This pass looks at untrimmed lines, because HeaderLines would hide the leading blank that
    // marks a continuation.
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view raw = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // A line that starts with a blank continues the value above it across a line break.
        if (!TrimBlanks(raw).empty() && (raw.front() == ' ' || raw.front() == '\t')) {
            return "请求头的值不能含回车、换行：以空白开头的行“" + std::string(TrimBlanks(raw)) +
                   "”会接在上一行的值后！";
        }
    }
    for (const std::string& line : HeaderLines(text)) {
        const std::size_t colon = line.find(':');
        const std::string_view name = std::string_view(line).substr(0, colon);
        // The name is taken before any trimming, so "A : 1" fails on the space before the colon,
        // and ": 1" fails on its empty name.
        if (colon == std::string::npos || name.empty() ||
            !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
            return "请求头“" + line + "”应写成“名称: 值”！";
        }
        const bool control =
            std::any_of(line.begin() + static_cast<std::ptrdiff_t>(colon), line.end(), [](char c) {
                return (static_cast<unsigned char>(c) < ' ' && c != '\t') || c == '\x7f';
            });
        if (control) {
            return "请求头“" + std::string(name) + "”的值不能含回车、换行等控制字符！";
        }
    }
    return {};
}

} // namespace tarvik
