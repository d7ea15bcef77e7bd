// Every statement the browser, the viewer and the exports run against `data`. Values reach the
// statements only as bound parameters; column names only quoted.
#include "ResultRecords.h"

#include "ConnectionText.h"
#include "DbError.h"
#include "SqlDialect.h"

namespace tarvik {
namespace {

// The one table every statement here reads; its column names, read once by the constructor, set
// the order of each Row's values.
constexpr const char* Table = "data";
// Page cache of the reader, in KiB: rows are read a page at a time or once in order, so a small
// cache serves as well as a large one and the memory stays flat for a table of any size.
constexpr int ReaderCacheKiB = 2048;
// The escape character of the filter's LIKE pattern.
constexpr char LikeEscape = '\\';

// A statement and its bound values; Param gives the placeholder of a new value.
struct Statement {
    std::string sql;
    std::vector<DbValue> params;

    // Placeholders are numbered by the order of Param calls, so a statement must start from
    // FilterParams: Where writes the filter pattern as ?1 literally.
    std::string Param(DbValue value) {
        params.push_back(std::move(value));
        return "?" + std::to_string(params.size());
    }
};

// The filter as a LIKE pattern that matches it anywhere, its %, _ and escape characters literal.
std::string ContainsPattern(const std::string& text) {
    // For "5%_a" the pattern is "%5\%\_a%", the backslash being LikeEscape, the same character
    // Where names in its escape clause.
    std::string pattern = "%";
    for (const char c : text) {
        if (c == '%' || c == '_' || c == LikeEscape) {
            pattern += LikeEscape;
        }
        pattern += c;
    }
    return pattern + "%";
}

// Reads only the first row's first column as an integer; returning false stops the reading, and no
// row leaves the result empty.
std::optional<std::int64_t> FirstId(DbConnection& connection, const Statement& statement) {
    std::optional<std::int64_t> id;
    connection.ReadRows(statement.sql, statement.params, [&id](const std::vector<DbValue>& row) {
        id = row[0].AsInt();
        return false;
    });
    return id;
}

} // namespace

// A server's text is used as it is; a file's path is turned into a read-only connection text
// before the delegating constructor opens it.
ResultRecords::ResultRecords(const std::string& databasePath, const std::string& appPath)
    : ResultRecords(ConnectionText::IsServer(databasePath)
                        ? databasePath
                        : ConnectionText::MakeReadOnly(databasePath, appPath)) {}

ResultRecords::ResultRecords(const std::string& connectionText)
    : m_connection(DbConnection::Create(ConnectionText::ReadOnlyOf(connectionText))) {
    m_connection->Open();
    // A negative cache_size is read by SQLite as KiB, so -2048 caps the page cache at 2 MiB.
    m_connection->Execute("PRAGMA cache_size = " + std::to_string(-ReaderCacheKiB));
    m_columns = m_connection->ColumnNames(Table);
    // No columns means the table is missing; the error names the connection so that the wrong file
    // or server can be told.
    if (m_columns.empty()) {
        throw DbError("no such table: data [" + ConnectionText::Describe(connectionText) + "]");
    }
    // The first column is the key: the default order, the tie-breaker of every other order and the
    // column PageAfter and Record look up.
    m_key = SqlDialect::QuoteIdentifier(m_columns.front());
    std::string names;
    for (const std::string& column : m_columns) {
        names += (names.empty() ? "" : ", ") + SqlDialect::QuoteIdentifier(column);
    }
    m_select = "Select " + names + " From " + Table;
}

std::string ResultRecords::SortKey(const RecordView& view) const {
    // Column 0 is the key itself, and an index past the last column falls back to it as well.
    if (view.sortColumn <= 0 || view.sortColumn >= static_cast<int>(m_columns.size())) {
        return m_key;
    }
    // ifnull turns NULL into '' so that the comparisons in Neighbour hold for empty cells, where a
    // comparison with NULL would match no row.
    return "ifnull(" + SqlDialect::QuoteIdentifier(m_columns[view.sortColumn]) + ", '')";
}

std::string ResultRecords::OrderBy(const RecordView& view, bool reverse) const {
    // The order is descending when exactly one of the view's flag and reverse is set: a descending
    // view read in reverse is ascending.
    const char* direction = view.descending != reverse ? " desc" : "";
    const std::string key = SortKey(view);
    if (key == m_key) {
        return " order by " + m_key + direction;
    }
    // The key after the sort column makes the order total, so equal sort values keep one order
    // across pages and steps.
    return " order by " + key + direction + ", " + m_key + direction;
}

std::string ResultRecords::Where(const RecordView& view, const char* joinedCondition) const {
    std::string condition;
    if (!view.filter.empty()) {
        // The pattern is always the first parameter, ?1, shared by every column.
        for (const std::string& column : m_columns) {
            condition += (condition.empty() ? "(" : " or ") + SqlDialect::QuoteIdentifier(column) +
                         " like ?1 escape '\\'";
        }
        // The parentheses keep the joined condition outside the chain of ors, so it applies to
        // every matching column.
        condition += ")";
    }
    if (joinedCondition != nullptr) {
        condition += (condition.empty() ? "" : " and ") + std::string(joinedCondition);
    }
    return condition.empty() ? std::string() : " where " + condition;
}

std::vector<DbValue> ResultRecords::FilterParams(const RecordView& view) const {
    if (view.filter.empty()) {
        return {};
    }
    return {DbValue(ContainsPattern(view.filter))};
}

std::int64_t ResultRecords::Count() {
    return Count(RecordView{});
}

std::int64_t ResultRecords::Count(const RecordView& view) {
    std::int64_t count = 0;
    m_connection->ReadRows(std::string("Select count(*) From ") + Table + Where(view),
                           FilterParams(view), [&count](const std::vector<DbValue>& row) {
                               count = row[0].AsInt();
                               return false;
                           });
    return count;
}

std::vector<ResultRecords::Row> ResultRecords::Page(const RecordView& view, std::int64_t offset,
                                                    int limit) {
    Statement statement{m_select + Where(view) + OrderBy(view), FilterParams(view)};
    // With a filter, the limit is ?2 and the offset ?3; without one, ?1 and ?2.
    statement.sql += " limit " + statement.Param(limit) + " offset " + statement.Param(offset);
    std::vector<Row> rows;
    m_connection->ReadRows(statement.sql, statement.params, [&rows](const Row& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

std::vector<ResultRecords::Row> ResultRecords::PageAfter(const RecordView& view,
                                                         std::int64_t afterId, int limit) {
    // The condition compares the key alone, so it is correct only when the key is the order: after
    // ID 40 ascending, IDs from 41 on.
    if (!view.KeyOrdered()) {
        throw DbError("a page after a record needs the key's order");
    }
    Statement statement{m_select, {}};
    statement.sql += " where " + m_key + (view.descending ? " < " : " > ") +
                     statement.Param(afterId) + OrderBy(view) + " limit " + statement.Param(limit);
    std::vector<Row> rows;
    m_connection->ReadRows(statement.sql, statement.params, [&rows](const Row& row) {
        rows.push_back(row);
        return true;
    });
    return rows;
}

std::vector<std::int64_t> ResultRecords::Ids(const RecordView& view) {
    std::vector<std::int64_t> ids;
    m_connection->ReadRows("Select " + m_key + " From " + Table + Where(view) + OrderBy(view),
                           FilterParams(view), [&ids](const std::vector<DbValue>& row) {
                               ids.push_back(row[0].AsInt());
                               return true;
                           });
    return ids;
}

std::optional<ResultRecords::Row> ResultRecords::Record(std::int64_t id) {
    std::optional<Row> found;
    m_connection->ReadRows(m_select + " where " + m_key + " = ?1", {DbValue(id)},
                           [&found](const Row& row) {
                               found = row;
                               return false;
                           });
    return found;
}

std::optional<std::int64_t> ResultRecords::Neighbour(const RecordView& view, std::int64_t id,
                                                     bool next) {
    // Forwards in the view is "greater" for an ascending order; a step back flips both.
    const bool greater = next != view.descending;
    const char* beyond = greater ? " > " : " < ";
    Statement statement{{}, FilterParams(view)};
    const std::string key = SortKey(view);
    std::string condition;
    if (key == m_key) {
        condition = m_key + beyond + statement.Param(id);
    } else {
        Statement own{"Select " + key + " From " + Table + " where " + m_key + " = ?1",
                      {DbValue(id)}};
        std::optional<DbValue> value;
        m_connection->ReadRows(own.sql, own.params, [&value](const std::vector<DbValue>& row) {
            value = row[0];
            return false;
        });
        // The record is gone, so it has no place in the order and no neighbour.
        if (!value) {
            return std::nullopt;
        }
        const std::string v = statement.Param(*value);
        // Rows past the current value, or with the same value and a key past the current ID: with
        // the filter, the value is ?2 and the ID ?3.
        condition = "(" + key + beyond + v + " or (" + key + " = " + v + " and " + m_key + beyond +
                    statement.Param(id) + "))";
    }
    statement.sql = "Select " + m_key + " From " + Table + Where(view, condition.c_str()) +
                    OrderBy(view, !next) + " limit 1";
    return FirstId(*m_connection, statement);
}

void ResultRecords::ReadAll(const DbConnection::RowReader& reader) {
    // Every row, ignoring any view's filter and sort, in key order; the reader decides, by what it
    // returns, whether reading goes on.
    m_connection->ReadRows(m_select + " order by " + m_key, {}, reader);
}

} // namespace tarvik
