// Records as an Excel workbook (.xlsx) written in constant memory: each row goes to a temporary
// file as it comes and the workbook is packed at Finish. Texts stay texts and numbers numbers.
#pragma once

#include "RecordWriter.h"

#include <cstdint>
#include <functional>
#include <string>

struct lxw_workbook;
struct lxw_worksheet;

namespace tarvik {

class RecordXlsxWriter final : public RecordWriter {
public:
    // The most characters (UTF-16 units) a cell holds; longer texts are cut to it.
    static constexpr std::size_t MaxCellChars = 32767;
    // Rows of one sheet, its header row included; further records go on to a new sheet.
    static constexpr std::uint32_t MaxSheetRows = 1048576;

    using Note = std::function<void(const std::string&)>;

    // The workbook at file (replaced at Finish); temporary files go to tmpDir. note hears of
    // every cut cell.
    RecordXlsxWriter(const std::string& file, const std::string& tmpDir, Note note);
    ~RecordXlsxWriter() override;
    RecordXlsxWriter(const RecordXlsxWriter&) = delete;
    RecordXlsxWriter& operator=(const RecordXlsxWriter&) = delete;

    // The longest start of a UTF-8 text that fits into MaxCellChars.
    static std::string_view CellText(std::string_view utf8);

    void Header(const std::vector<std::string>& columns) override;
    void Row(const std::vector<DbValue>& row) override;
    void Finish() override;

private:
    void NewSheet();
    void Check(int error, const char* what) const;

    std::string m_file;
    std::string m_tmpDir;
    Note m_note;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    int m_sheets = 0;
    std::uint32_t m_row = 0;   // next row of the current sheet
    std::int64_t m_record = 0; // records written, for the notes
    std::vector<std::string> m_columns;
};

} // namespace tarvik
