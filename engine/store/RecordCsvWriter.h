// Records as CSV for spreadsheet programs: a header row of column names, fields quoted after
// RFC 4180, CR LF line ends, UTF-8 (a file starts with a byte order mark, see RecordExport).
#pragma once

#include "RecordWriter.h"

#include <ostream>
#include <string>
#include <string_view>

namespace tarvik {

class RecordCsvWriter final : public RecordWriter {
public:
    explicit RecordCsvWriter(std::ostream& out) : m_out(out) {}

    // A field as it stands, or quoted with inner quotes doubled when it holds a comma, a quote,
    // CR or LF.
    static std::string Field(std::string_view utf8);

    void Header(const std::vector<std::string>& columns) override;
    void Row(const std::vector<DbValue>& row) override;
    void Finish() override { m_out.flush(); }

private:
    void Put(std::string_view utf8, bool first);

    std::ostream& m_out;
};

} // namespace tarvik
