// An insertion of many rows into one table in few statements: one statement costs the engine
// about what a row costs, so rows go in statements of many rows each instead of one each.
#pragma once

#include "DbValue.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;

class RowInsertion final {
public:
    // Appends the values of the row at index to values, in column order.
    using RowValues = std::function<void(std::size_t index, std::vector<DbValue>& values)>;

    // head: "Insert Into t (a, b) Values " (any statement that a list of rows ends);
    // columns: the values of one row. Made once; Insert may then run on several threads.
    RowInsertion(std::string head, std::size_t columns);

    // Inserts rows rows in order, row i with the values addRow(i, …) gives. On SQLite the
    // statements are of FullRows, 8 or 1 rows, so that a few prepared statements serve every
    // count; a server parses every statement it is sent anyway and each one costs a round trip,
    // so there the rows left after the full statements go in one statement of their own size.
    void Insert(DbConnection& connection, std::size_t rows, const RowValues& addRow) const;

    // Rows of a full statement: RowsPerStatement, or fewer when that many rows would bind
    // more values than the engine's oldest limit allows.
    std::size_t FullRows() const { return m_fullRows; }

private:
    std::string Text(std::size_t rows) const;

    std::string m_head;
    std::string m_row; // "(?, …)"
    std::size_t m_columns;
    std::size_t m_fullRows;
    std::string m_one;   // the statement of one row,
    std::string m_eight; // of 8
    std::string m_full;  // and of FullRows
};

} // namespace tarvik
