// Exporting every record of a result database as CSV, JSON lines or an Excel workbook, in flat
// memory whatever the number of records; shared by the data browser and tarvik-cli export.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvik {

class ResultRecords;

enum class ExportFormat { Csv, JsonLines, Xlsx };

class RecordExport final {
public:
    // Told the records written so far and the total every few records; false cancels.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;
    // Told what was changed on the way (a cell cut to fit a spreadsheet), in Chinese.
    using Note = std::function<void(const std::string&)>;

    // Records between two calls of Progress.
    static constexpr std::int64_t ProgressStep = 2048;

    // "csv", "jsonl" or "xlsx".
    static std::optional<ExportFormat> ParseFormat(std::string_view name);

    // Writes every record into file: first into a file beside it, which replaces file only
    // when complete, so that a cancelled or failed export leaves nothing under file's name.
    // A CSV file starts with a UTF-8 byte order mark. Returns false when cancelled. Database
    // failures throw DbError, files that cannot be written std::runtime_error.
    static bool ToFile(ResultRecords& records, ExportFormat format, const std::string& file,
                       const Progress& progress = {}, const Note& note = {});
    // CSV (without a byte order mark) or JSON lines into out.
    static void ToStream(ResultRecords& records, ExportFormat format, std::ostream& out);

    // The file an export writes before it is renamed to file.
    static std::string PartFile(const std::string& file);
};

} // namespace tarvik
