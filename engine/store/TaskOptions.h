// Per-task settings beyond the task row: table `taskopts` (tid, name, value; one row per
// setting, text values) in the main database and in task files. A task without a row for a
// setting behaves as before the setting existed, and files made before the table existed get
// it when they are next written.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class DbConnection;

class TaskOptions final {
public:
    static constexpr const char* Table = "taskopts";
    static constexpr const char* CreationStatement =
        "CREATE TABLE IF NOT EXISTS taskopts (tid INTEGER, name TEXT, value TEXT)";
    // The task's extra request header lines, one a line.
    static constexpr const char* Headers = "headers";
    // How the task's pages are loaded: RenderByFetcher (no row) or RenderByBrowser.
    static constexpr const char* Render = "render";
    static constexpr const char* RenderByFetcher = "0";
    static constexpr const char* RenderByBrowser = "1";
    // Rendered pages: the text whose appearance in the document makes the page ready.
    static constexpr const char* WaitFor = "wait_for";
    // The running time ("h:m:s") the task had when it last stopped, so that it counts on after
    // the program starts again. It belongs to the gathered data: it does not travel with the
    // task (CopyAll) and goes when the task is edited.
    static constexpr const char* Elapsed = "elapsed";
    // Why the task's last run ended, as its log said it. Like the running time it belongs to
    // the gathered data and does not travel with the task.
    static constexpr const char* EndReason = "end_reason";

    // The record selector: each element it matches on a page is one record. Its type row holds
    // "1" (CSS) or "2" (XPath); a task without both rows has none.
    static constexpr const char* RecordSelector = "record_selector";
    static constexpr const char* RecordSelType = "record_sel_type";

    // A task's record selector (UTF-8); type 0 and an empty text when it has none (also for a
    // type that names no selector language).
    struct RecordSelection {
        int type = 0;
        std::string text;
    };

    // Makes the table when it is missing.
    static void EnsureTable(DbConnection& connection);
    // The setting's text (UTF-8); empty when the table or the row is missing.
    static std::string Read(DbConnection& connection, const std::string& taskId,
                            std::string_view name);
    // Every setting of a task by name, read in one statement (a task list reads thousands).
    using Values = std::map<std::string, std::string, std::less<>>;
    // Empty when the table is missing; a name set twice keeps its first row, as Read does.
    static Values ReadAll(DbConnection& connection, const std::string& taskId);
    // The setting's text among values; empty when it is not there.
    static std::string Find(const Values& values, std::string_view name);
    // Replaces the setting; an empty value removes its row. Makes the table when missing.
    static void Write(DbConnection& connection, const std::string& taskId, std::string_view name,
                      const std::string& value);
    // Every setting of sourceTaskId in source but its running time and end reason becomes one of
    // destinationTaskId in destination (whose own rows for it are replaced). Nothing comes from a
    // source without the table.
    static void CopyAll(DbConnection& source, const std::string& sourceTaskId,
                        DbConnection& destination, const std::string& destinationTaskId);
    // The record selector's two rows read together.
    static RecordSelection ReadRecordSelection(DbConnection& connection, const std::string& taskId);
    // The same from the task's settings read already (ReadAll).
    static RecordSelection ReadRecordSelection(const Values& values);
    // Writes both rows; type 0 or an empty text removes both. Makes the table when missing.
    static void WriteRecordSelection(DbConnection& connection, const std::string& taskId,
                                     const RecordSelection& selection);
    // Removes every setting of the task.
    static void DeleteTask(DbConnection& connection, const std::string& taskId);

    // The header lines of a `headers` text: lines without their surrounding blanks, empty ones
    // left out.
    static std::vector<std::string> HeaderLines(std::string_view text);
    // "" when every line of text is a header line "Name: value" whose value holds no CR, LF or
    // other control character, and no line continues the one above it (a line starting with a
    // blank); else what is wrong, in Chinese.
    static std::string CheckHeaders(std::string_view text);
};

} // namespace tarvik
