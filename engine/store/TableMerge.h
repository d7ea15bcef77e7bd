// The merge tool's database side: the schema lists of a file the user opened, and the direct
// merge of one table's rows into another's. Names come from those files and are always quoted.
// No widgets here.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

// One side of a merge: a database file, a table in it and its columns in pairing order.
struct MergeSide {
    std::string file;
    std::string table;
    std::vector<std::string> columns;
};

class TableMerge final {
public:
    // The file's tables and views, without the engine's own tables.
    static std::vector<std::string> TableNames(const std::string& file);
    // The table's columns in the order the database lists them.
    static std::vector<std::string> ColumnNames(const std::string& file, const std::string& table);
    // "Select <columns> From <table> where 1" (or "where 0" without rows), every name quoted.
    static std::string SelectStatement(const MergeSide& side, bool withRows);
    // The file name without its directory ("/" and "\" both separate).
    static std::string FileName(const std::string& path);

    // Throws DbError unless both sides pair the same, non-zero number of columns.
    static void CheckPairing(const MergeSide& source, const MergeSide& destination);
    // Appends one destination row per source row, in order, setting the i-th destination column
    // to the text of the i-th source column (null gives ""). The rows are written in one
    // transaction for speed, but a failure commits the rows already appended before it throws:
    // they stay in the destination, as they would row by row. Returns the rows appended.
    static int Run(const MergeSide& source, const MergeSide& destination);
};

} // namespace tarvik
