// Walking, reading and writing the rows of a query read at its opening.
#include "BufferedQuery.h"

#include "DbConnection.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <strings.h>

namespace tarvik {

// m_current starts at 0, so a query with rows begins on its first row.
BufferedQuery::BufferedQuery(DbConnection& connection, std::vector<std::string> columns,
                             std::string table, std::vector<std::vector<DbValue>> rows)
    : m_connection(connection), m_columns(std::move(columns)), m_table(std::move(table)),
      m_rows(std::move(rows)) {}

// Stops at one past the last row, which is where Eof turns true. Further calls do nothing.
void BufferedQuery::Next() {
    if (m_current < m_rows.size()) {
        ++m_current;
    }
}

std::string BufferedQuery::FieldName(int index) const {
    CheckIndex(index);
    return m_columns[static_cast<std::size_t>(index)];
}

// An exact-length, case-insensitive match: "ID" finds "id". The first such column wins; -1 when
// none matches.
int BufferedQuery::FieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].size() == name.size() &&
            strncasecmp(m_columns[i].data(), name.data(), name.size()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// While appending or editing, a value set by SetField takes priority. An unset column reads as a
// shared default DbValue when appending, and as the current row's value when editing. Browsing
// needs a current row.
const DbValue& BufferedQuery::Field(int index) const {
    CheckIndex(index);
    const auto column = static_cast<std::size_t>(index);
    if (m_mode != Mode::Browse && m_buffer[column].has_value()) {
        return *m_buffer[column];
    }
    if (m_mode == Mode::Appending) {
        static const DbValue unset;
        return unset;
    }
    if (Eof()) {
        throw DbError("no current row");
    }
    return m_rows[m_current][column];
}

// Needs no current row. A second Append or Edit discards any values set and not yet posted.
void BufferedQuery::Append() {
    RequireTable();
    m_mode = Mode::Appending;
    m_buffer.assign(m_columns.size(), std::nullopt);
}

// The id column is required because Post finds the row to update by its id value.
void BufferedQuery::Edit() {
    RequireTable();
    if (Eof()) {
        throw DbError("no current row to edit");
    }
    if (FieldIndex("id") < 0) {
        throw DbError("rows of \"" + m_table + "\" cannot be edited without an id column");
    }
    m_mode = Mode::Editing;
    m_buffer.assign(m_columns.size(), std::nullopt);
}

void BufferedQuery::SetField(int index, DbValue value) {
    CheckIndex(index);
    if (m_mode == Mode::Browse) {
        throw DbError("set a field without Append or Edit");
    }
    m_buffer[static_cast<std::size_t>(index)] = std::move(value);
}

// Appending inserts only the columns that were set and keeps a local copy of the row. Example:
// columns id,name with name set to "x" and Insert returning 12 gives the row {12,"x"}, which
// becomes current.
void BufferedQuery::Post() {
    if (m_mode == Mode::Browse) {
        return;
    }
    if (m_mode == Mode::Appending) {
        DbConnection::ColumnValues values;
        std::vector<DbValue> row(m_columns.size());
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (m_buffer[i].has_value()) {
                values.emplace_back(m_columns[i], *m_buffer[i]);
                row[i] = *m_buffer[i];
            }
        }
        const std::int64_t id = m_connection.Insert(m_table, values);
        // The id returned by Insert fills the id column only when SetField did not give one.
        if (const int idColumn = FieldIndex("id"); idColumn >= 0 && !m_buffer[idColumn]) {
            row[static_cast<std::size_t>(idColumn)] = DbValue(id);
        }
        m_rows.push_back(std::move(row));
        m_current = m_rows.size() - 1;
    } else {
        // Builds "col = ?" for each set column, with params in the same order. The row's id value
        // is appended last, for the WHERE placeholder.
        std::string assignments;
        std::vector<DbValue> params;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (m_buffer[i].has_value()) {
                assignments += (assignments.empty() ? "" : ", ") +
                               SqlDialect::QuoteIdentifier(m_columns[i]) + " = ?";
                params.push_back(*m_buffer[i]);
            }
        }
        // With nothing set, no statement runs and Post only returns to browsing.
        if (!assignments.empty()) {
            const int idColumn = FieldIndex("id");
            params.push_back(m_rows[m_current][static_cast<std::size_t>(idColumn)]);
            m_connection.Execute("UPDATE " + SqlDialect::QuoteIdentifier(m_table) + " SET " +
                                     assignments + " WHERE " +
                                     SqlDialect::QuoteIdentifier(m_columns[idColumn]) + " = ?",
                                 params);
            // The cached row changes only after Execute returns. If it throws, Cancel is not
            // reached and the query stays in editing mode.
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                if (m_buffer[i].has_value()) {
                    m_rows[m_current][i] = *m_buffer[i];
                }
            }
        }
    }
    // Both branches end in browsing with an empty buffer.
    Cancel();
}

void BufferedQuery::Cancel() {
    m_mode = Mode::Browse;
    m_buffer.clear();
}

void BufferedQuery::RequireTable() const {
    if (m_table.empty()) {
        throw DbError("the query does not show one table, so rows cannot be written");
    }
}

void BufferedQuery::CheckIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_columns.size()) {
        throw DbError("no column " + std::to_string(index));
    }
}

} // namespace tarvik
