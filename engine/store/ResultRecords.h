// The records of one result database's `data` as the browser, the viewer and the exports read
// them: counts, pages in a chosen order, a filter on every column and the neighbours of a record.
#pragma once

#include "DbConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// Which records, in which order: those where some column contains filter (any text, matched
// literally, ASCII letters in either case), sorted by the column at sortColumn (0 is `ID`) and
// then by `ID`.
struct RecordView {
    std::string filter;
    int sortColumn = 0;
    bool descending = false;

    // Every record in `ID` order, forwards or backwards: paged straight from the table's key.
    bool KeyOrdered() const { return filter.empty() && sortColumn == 0; }
};

class ResultRecords final {
public:
    using Row = std::vector<DbValue>;

    // Opens the result database at databasePath (relative paths against appPath) and reads the
    // columns of `data`, the first of which is its key `ID`. A file that is missing, no database
    // or without `data` throws DbError. A server's connection text in place of the path names a
    // task's tables there.
    ResultRecords(const std::string& databasePath, const std::string& appPath);
    // The same for the database a connection text names: a file, or a task's tables on a server.
    explicit ResultRecords(const std::string& connectionText);

    const std::vector<std::string>& Columns() const { return m_columns; }

    // Every record, and those of the view.
    std::int64_t Count();
    std::int64_t Count(const RecordView& view);
    // At most limit rows of the view from its offset-th on (0 is the first).
    std::vector<Row> Page(const RecordView& view, std::int64_t offset, int limit);
    // At most limit rows of a key-ordered view that follow the record with ID afterId: the next
    // page without counting the rows before it.
    std::vector<Row> PageAfter(const RecordView& view, std::int64_t afterId, int limit);
    // The IDs of every record of the view, in its order.
    std::vector<std::int64_t> Ids(const RecordView& view);
    // The record with this ID, if there is one.
    std::optional<Row> Record(std::int64_t id);
    // The ID of the record before (next false) or after (next true) the record id in the view;
    // none at either end, or when id is not in the table.
    std::optional<std::int64_t> Neighbour(const RecordView& view, std::int64_t id, bool next);
    // Every record in `ID` order, one row at a time in flat memory, until reader returns false.
    void ReadAll(const DbConnection::RowReader& reader);

private:
    // The sort key of the view's column: the key itself, or the column with null as "".
    std::string SortKey(const RecordView& view) const;
    // " where (…)" with ?1 standing for the LIKE pattern, or "" for no filter.
    std::string Where(const RecordView& view, const char* joinedCondition = nullptr) const;
    std::string OrderBy(const RecordView& view, bool reverse = false) const;
    std::vector<DbValue> FilterParams(const RecordView& view) const;

    std::unique_ptr<DbConnection> m_connection;
    std::vector<std::string> m_columns;
    std::string m_key;    // `ID`, quoted
    std::string m_select; // "Select <every column> From data"
};

} // namespace tarvik
