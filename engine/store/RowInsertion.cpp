// Statements of many rows.
#include "RowInsertion.h"

#include "ConnectionText.h"
#include "DbConnection.h"

#include <algorithm>

namespace tarvik {
namespace {
// A full statement holds at most 64 rows and at most 999 bound values; middle statements hold 8
// rows, so the short tail of a SQLite insertion needs few one-row statements.
constexpr std::size_t RowsPerStatement = 64;
constexpr std::size_t MaxBoundValues = 999;
constexpr std::size_t MiddleRows = 8;

// "(?, …)" with a mark per column.
std::string RowMarks(std::size_t columns) {
    std::string marks(1, '(');
    for (std::size_t i = 0; i < columns; ++i) {
        marks.append(i > 0 ? ", ?" : "?");
    }
    marks.push_back(')');
    return marks;
}
} // namespace

// Zero columns count as one. m_fullRows reads m_columns, which is declared before it and so is
// already set; 999 / columns caps it, so 20 columns give min(64, 49) = 49 rows, and 1000 columns
// still give 1.
RowInsertion::RowInsertion(std::string head, std::size_t columns)
    : m_head(std::move(head)), m_row(RowMarks(std::max<std::size_t>(columns, 1))),
      m_columns(std::max<std::size_t>(columns, 1)),
      m_fullRows(std::max<std::size_t>(1, std::min(RowsPerStatement, MaxBoundValues / m_columns))) {
    m_one = Text(1);
    m_eight = Text(MiddleRows);
    m_full = Text(m_fullRows);
}

std::string RowInsertion::Text(std::size_t rows) const {
    std::string text = m_head + m_row;
    for (std::size_t i = 1; i < rows; ++i) {
        text += ", " + m_row;
    }
    return text;
}

void RowInsertion::Insert(DbConnection& connection, std::size_t rows,
                          const RowValues& addRow) const {
    const bool server = ConnectionText::IsServer(connection.ConnectionText());
    std::vector<DbValue> values;
    values.reserve(std::min(rows, m_fullRows) * m_columns);
    for (std::size_t done = 0; done < rows;) {
        const std::size_t left = rows - done;
        std::size_t count = 1;
        // With 64 full rows, 150 rows go as 64, 64, 8, 8 and six single rows on SQLite, and as 64,
        // 64, 22 on a server.
        if (left >= m_fullRows || server) {
            count = std::min(left, m_fullRows);
        } else if (left >= MiddleRows && m_fullRows > MiddleRows) {
            count = MiddleRows;
        }
        values.clear();
        for (std::size_t i = done; i < done + count; ++i) {
            addRow(i, values);
        }
        // Counts of 1, 8 or full rows reuse the texts built once in the constructor; only a
        // server's odd-sized tail builds its own text here.
        const std::string* text = count == 1            ? &m_one
                                  : count == MiddleRows ? &m_eight
                                  : count == m_fullRows ? &m_full
                                                        : nullptr;
        connection.Send(text != nullptr ? *text : Text(count), values);
        done += count;
    }
}

} // namespace tarvik
