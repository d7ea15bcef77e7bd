// CSV rows written field by field straight into the stream.
#include "RecordCsvWriter.h"

namespace tarvik {
namespace {
// Each line ends in CR LF, as RFC 4180 asks, the header row included; a header with no columns
// still writes this line end.
constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view Special = ",\"\r\n";
} // namespace

std::string RecordCsvWriter::Field(std::string_view utf8) {
    // A field with no comma, quote, CR or LF is written as it is. For example, a"b becomes "a""b",
    // with its quote doubled and the whole field wrapped in quotes.
    if (utf8.find_first_of(Special) == std::string_view::npos) {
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

void RecordCsvWriter::Put(std::string_view utf8, bool first) {
    if (!first) {
        m_out.put(',');
    }
    // Put makes the same test itself, so that the common plain field goes straight from the view
    // to the stream without building a string.
    if (utf8.find_first_of(Special) == std::string_view::npos) {
        m_out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    } else {
        const std::string field = Field(utf8);
        m_out.write(field.data(), static_cast<std::streamsize>(field.size()));
    }
}

void RecordCsvWriter::Header(const std::vector<std::string>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Put(columns[i], i == 0);
    }
    m_out << LineEnd;
}

void RecordCsvWriter::Row(const std::vector<DbValue>& row) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        // Every value goes through AsText, numbers included, and the row is written with as many
        // fields as it holds, whatever the header had.
        Put(row[i].AsText(), i == 0);
    }
    m_out << LineEnd;
}

} // namespace tarvik
