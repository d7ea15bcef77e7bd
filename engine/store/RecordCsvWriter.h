// A task's records as a CSV file for spreadsheet programs: UTF-8 with a byte order mark, a
// header row of column names, fields quoted after RFC 4180, CR LF line ends.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace tarvik {

class DbQuery;

class RecordCsvWriter final {
public:
    // A field as it stands, or quoted with inner quotes doubled when it holds a comma, a quote,
    // CR or LF.
    static std::string Field(std::string_view utf8);
    // The header row and every row of the query from its current position, each ended by CR LF.
    static void Write(DbQuery& query, std::ostream& out);
    // Every row of "Select * From data" of the result database at databasePath (opened with
    // appPath as its default directory) into csvFile, which is replaced. Database failures throw
    // DbError, a file that cannot be written std::runtime_error. Returns the number of records.
    static int ExportResultFile(const std::string& databasePath, const std::string& appPath,
                                const std::string& csvFile);
};

} // namespace tarvik
