// Writing records out for spreadsheet programs; the byte order mark makes them read the file as
// UTF-8 instead of the desktop's legacy code page.
#include "RecordCsvWriter.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "DbConnection.h"

#include <fstream>
#include <stdexcept>

namespace tarvik {
namespace {
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view LineEnd = "\r\n";

void WriteRow(DbQuery& query, std::ostream& out, bool header) {
    for (int i = 0; i < query.FieldCount(); ++i) {
        if (i > 0) {
            out << ',';
        }
        out << RecordCsvWriter::Field(header ? query.FieldName(i) : query.Field(i).AsText());
    }
    out << LineEnd;
}
} // namespace

std::string RecordCsvWriter::Field(std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(utf8);
    }
    std::string quoted = "\"";
    for (const char c : utf8) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

void RecordCsvWriter::Write(DbQuery& query, std::ostream& out) {
    WriteRow(query, out, true);
    for (; !query.Eof(); query.Next()) {
        WriteRow(query, out, false);
    }
}

int RecordCsvWriter::ExportResultFile(const std::string& databasePath, const std::string& appPath,
                                      const std::string& csvFile) {
    const auto connection = DbConnection::Create(ConnectionText::Make(databasePath, appPath));
    const auto query = connection->OpenQuery("Select * From data");
    std::ofstream out(AppSettings::NativePath(csvFile), std::ios::binary | std::ios::trunc);
    out << Utf8Bom;
    Write(*query, out);
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot create file \"" + csvFile + "\"");
    }
    return query->RecordCount();
}

} // namespace tarvik
