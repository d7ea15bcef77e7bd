// The workbook through libxlsxwriter's constant-memory mode: rows are written strictly in order,
// so a header row starts every sheet before its records.
#include "RecordXlsxWriter.h"

#include "FileFailure.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <stdexcept>

namespace tarvik {
namespace {
constexpr const char* SheetName = "data";

// Bytes of the UTF-8 sequence that starts with lead, and the UTF-16 units it stands for.
std::size_t SequenceBytes(unsigned char lead) {
    // A lead byte below 0xC0 counts as one byte, which covers ASCII and a stray continuation byte.
    // 0xC0–0xDF counts as two bytes, 0xE0–0xEF as three, and anything higher as four.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}
} // namespace

RecordXlsxWriter::RecordXlsxWriter(const std::string& file, const std::string& tmpDir, Note note)
    : m_file(file), m_tmpDir(tmpDir), m_note(std::move(note)) {
    lxw_workbook_options options{};
    // In constant-memory mode each row is flushed to a temporary file once a later row starts, so
    // rows must come in increasing order.
    options.constant_memory = LXW_TRUE;
    // A nullptr leaves the library's own temporary folder. m_tmpDir is a member so that the
    // pointer stays valid while the workbook lives.
    options.tmpdir = m_tmpDir.empty() ? nullptr : m_tmpDir.data();
    // ZIP64 lets the packed workbook grow past the limits of plain ZIP.
    options.use_zip64 = LXW_TRUE;
    errno = 0;
    m_workbook = workbook_new_opt(m_file.c_str(), &options);
    if (m_workbook == nullptr) {
        throw FileFailure::Error("Cannot create workbook", errno, m_file);
    }
}

RecordXlsxWriter::~RecordXlsxWriter() {
    // Finish sets m_workbook to nullptr, so a finished workbook is never freed here again.
    if (m_workbook != nullptr) {
        // Unfinished: dropped without packing, with its temporary files.
        lxw_workbook_free(m_workbook);
    }
}

std::string_view RecordXlsxWriter::CellText(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t bytes = SequenceBytes(static_cast<unsigned char>(utf8[at]));
        // A four-byte sequence lies outside the Basic Multilingual Plane and takes two UTF-16
        // units. For example, with 32,766 units used, an emoji needs 2, and 32,768 > 32,767, so
        // the text is cut before it.
        const std::size_t needed = bytes == 4 ? 2 : 1;
        if (units + needed > MaxCellChars) {
            // The cut always falls at the start of a sequence, so a multibyte character is never
            // split.
            return utf8.substr(0, at);
        }
        units += needed;
        at += bytes;
    }
    return utf8;
}

void RecordXlsxWriter::Check(int error, const char* what) const {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(std::string(what) + " \"" + m_file +
                                 "\": " + lxw_strerror(static_cast<lxw_error>(error)));
    }
}

void RecordXlsxWriter::NewSheet() {
    ++m_sheets;
    // Sheets are named data, data2, data3 and so on.
    const std::string name = m_sheets == 1 ? SheetName : SheetName + std::to_string(m_sheets);
    m_sheet = workbook_add_worksheet(m_workbook, name.c_str());
    if (m_sheet == nullptr) {
        throw std::runtime_error("Cannot add a sheet to \"" + m_file + "\"");
    }
    m_row = 0;
    // Every sheet repeats the header row at row 0, since records start at row 1.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Check(worksheet_write_string(m_sheet, 0, static_cast<lxw_col_t>(i),
                                     std::string(CellText(m_columns[i])).c_str(), nullptr),
              "Cannot write");
    }
    m_row = 1;
}

void RecordXlsxWriter::Header(const std::vector<std::string>& columns) {
    m_columns = columns;
    NewSheet();
}

void RecordXlsxWriter::Row(const std::vector<DbValue>& row) {
    // MaxSheetRows includes the header, so each sheet holds 1,048,575 records. m_row reaching it
    // means the sheet is full.
    if (m_row >= MaxSheetRows) {
        NewSheet();
    }
    ++m_record;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto column = static_cast<lxw_col_t>(i);
        const DbValue& value = row[i];
        switch (value.GetKind()) {
        // A null leaves the cell empty.
        case DbValue::Kind::Null:
            break;
        case DbValue::Kind::Integer:
        case DbValue::Kind::Real:
            // Integers are written as numbers through AsReal, the same way as reals.
            Check(worksheet_write_number(m_sheet, m_row, column, value.AsReal(), nullptr),
                  "Cannot write");
            break;
        case DbValue::Kind::Text: {
            const std::string text = value.AsText();
            const std::string_view cell = CellText(text);
            // The note counts records across all sheets through m_record, so the number it gives
            // is the record's place in the export and not its row on the sheet.
            if (cell.size() < text.size() && m_note) {
                m_note("第 " + std::to_string(m_record) + " 条记录的“" +
                       (i < m_columns.size() ? m_columns[i] : std::string()) +
                       "”超过 Excel 单元格的 32,767 个字符，已截断。");
            }
            Check(
                worksheet_write_string(m_sheet, m_row, column, std::string(cell).c_str(), nullptr),
                "Cannot write");
            break;
        }
        }
    }
    ++m_row;
}

void RecordXlsxWriter::Finish() {
    // The pointer is cleared before close, so that the destructor, which runs when Check throws,
    // does not touch the workbook again.
    lxw_workbook* workbook = m_workbook;
    m_workbook = nullptr;
    Check(workbook_close(workbook), "Cannot write workbook");
}

} // namespace tarvik
