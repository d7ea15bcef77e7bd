// The rule columns are listed once, below; reading, copying and inserting all walk that list.
#include "RuleRows.h"

#include "DbQuery.h"
#include "SqlDialect.h"

#include <algorithm>
#include <cctype>

namespace tarvik {
namespace {

// A text column of `rules` and the RlTNode member it fills; Record, AppendColumns and Insert all
// walk the same arrays, so a column added to them reaches all three.
struct TextColumn {
    const char* name;
    std::string RlTNode::*field;
    bool later; // absent from files of earlier versions: read as empty there
};
constexpr TextColumn TextColumns[] = {
    {"rName", &RlTNode::rName, false},     {"rlBegin", &RlTNode::rlBegin, false},
    {"rlEnd", &RlTNode::rlEnd, false},     {"bExt", &RlTNode::bExt, false},
    {"eExt", &RlTNode::eExt, false},       {"dHtml", &RlTNode::dHtml, false},
    {"kHtml", &RlTNode::kHtml, false},     {"repChar", &RlTNode::repChar, false},
    {"repText", &RlTNode::repText, false}, {"rlSelector", &RlTNode::rlSelector, true},
};
// The same as TextColumn for integer columns, which Record reads through Int and narrows to 32
// bits.
struct IntColumn {
    const char* name;
    std::int32_t RlTNode::*field;
    bool later; // absent from files of earlier versions: read as 0 there
};
constexpr IntColumn IntColumns[] = {{"rType", &RlTNode::rType, false},
                                    {"rlSelType", &RlTNode::rlSelType, true}};
// Flags carry no later mark: Record looks every flag up by index, so any flag missing from a row
// reads as off.
struct FlagColumn {
    const char* name;
    bool RlTNode::*field;
};
constexpr FlagColumn FlagColumns[] = {{"bUrl", &RlTNode::bUrl},
                                      {"bThunder", &RlTNode::bThunder},
                                      {"bEntity", &RlTNode::bEntity},
                                      {"bTrim", &RlTNode::bTrim}};
// The columns that came after the first files, with their definitions: a file without them reads
// them as off, 0 or empty (a rule cut by markers, as every rule then was), and EnsureColumns adds
// them.
struct LaterColumn {
    const char* name;
    const char* definition;
};
// Each name here also appears in the arrays above; the definition is the text ALTER TABLE puts
// after the column's name.
constexpr LaterColumn LaterColumns[] = {{"bEntity", "INTEGER DEFAULT 0"},
                                        {"bTrim", "INTEGER DEFAULT 0"},
                                        {"rlSelType", "INTEGER DEFAULT 0"},
                                        {"rlSelector", "TEXT"}};

// Column names compare without ASCII case, so a table that lists `BENTITY` counts as having
// bEntity and gets no second column.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Earlier int and text columns are read unconditionally; a later one missing from the row is
// skipped and keeps what a default-constructed RlTNode holds. With Texts::Gbk each text goes
// through the query's Gbk conversion, otherwise it is taken as stored.
RlTNode RuleRows::Record(const DbQuery& row, Texts texts) {
    RlTNode record;
    // fid is always taken as stored text, whatever texts asks for.
    record.fid = row.Text("fid");
    for (const IntColumn& column : IntColumns) {
        if (!column.later || row.FieldIndex(column.name) >= 0) {
            record.*column.field = static_cast<std::int32_t>(row.Int(column.name));
        }
    }
    for (const TextColumn& column : TextColumns) {
        if (!column.later || row.FieldIndex(column.name) >= 0) {
            record.*column.field =
                texts == Texts::Gbk ? row.Gbk(column.name) : row.Text(column.name);
        }
    }
    for (const FlagColumn& column : FlagColumns) {
        // A flag column that is absent gives index -1, so the flag is false and the row is not
        // read.
        const int index = row.FieldIndex(column.name);
        record.*column.field = index >= 0 && row.Field(index).AsBool();
    }
    return record;
}

void RuleRows::AppendColumns(const DbQuery& row, DbConnection::ColumnValues& values) {
    // A column the source lacks is left out: the destination's default (off, 0, empty) is what
    // the rule always was.
    const auto append = [&row, &values](const char* name, bool later) {
        // Earlier columns are looked up by name; later ones, and every flag (passed as later
        // below), only when FieldIndex finds them.
        if (!later) {
            values.emplace_back(name, row.Field(name));
        } else if (const int index = row.FieldIndex(name); index >= 0) {
            values.emplace_back(name, row.Field(index));
        }
    };
    for (const IntColumn& column : IntColumns) {
        append(column.name, column.later);
    }
    for (const TextColumn& column : TextColumns) {
        append(column.name, column.later);
    }
    for (const FlagColumn& column : FlagColumns) {
        append(column.name, true);
    }
}

// Reads the table's column list once, then issues one ALTER TABLE for each later column that list
// lacks.
void RuleRows::EnsureColumns(DbConnection& connection) {
    const std::vector<std::string> columns = connection.ColumnNames("rules");
    if (columns.empty()) {
        return; // no rules table: not a definitions database
    }
    for (const LaterColumn& column : LaterColumns) {
        const bool present =
            std::any_of(columns.begin(), columns.end(),
                        [&column](const std::string& c) { return SameName(c, column.name); });
        if (!present) {
            connection.Execute(std::string("ALTER TABLE rules ADD COLUMN ") + column.name + " " +
                               column.definition);
        }
    }
}

// The rows of one parent within a task, ordered by id so that siblings come out ascending; both
// ids are put into the text through SqlDialect::IdText rather than bound.
std::unique_ptr<DbQuery> RuleRows::OpenLevel(DbConnection& connection, const std::string& taskId,
                                             const std::string& parentId) {
    return connection.OpenQuery("Select * From rules where tid=" + SqlDialect::IdText(taskId) +
                                " and fID =" + SqlDialect::IdText(parentId) + " order by id");
}

// The same rows without the parent condition; RuleLoader groups them by fid itself.
std::unique_ptr<DbQuery> RuleRows::OpenTask(DbConnection& connection, const std::string& taskId) {
    return connection.OpenQuery("Select * From rules where tid=" + SqlDialect::IdText(taskId) +
                                " order by id");
}

std::unique_ptr<DbQuery> RuleRows::OpenLevelOfAnyTask(DbConnection& connection,
                                                      const std::string& parentId) {
    return connection.OpenQuery("Select * From rules where fid=" + SqlDialect::IdText(parentId) +
                                " order by id");
}

// The first element of each pair is the row's id as text, the value a caller passes as parentId to
// read the next level down.
std::vector<std::pair<std::string, RlTNode>> RuleRows::Level(DbConnection& connection,
                                                             const std::string& taskId,
                                                             const std::string& parentId,
                                                             Texts texts) {
    std::vector<std::pair<std::string, RlTNode>> rows;
    const auto level = OpenLevel(connection, taskId, parentId);
    for (; !level->Eof(); level->Next()) {
        rows.emplace_back(level->Text("id"), Record(*level, texts));
    }
    return rows;
}

std::unique_ptr<DbQuery> RuleRows::OpenRule(DbConnection& connection, const std::string& ruleId) {
    return connection.OpenQuery("Select * From Rules where id=" + SqlDialect::IdText(ruleId));
}

// Every listed column is written, later ones included, so the table needs them all, which
// EnsureColumns provides; values go in list order: ints, texts, flags, then fid and tid.
std::int64_t RuleRows::Insert(DbConnection& connection, const RlTNode& record,
                              std::int64_t parentId, std::int64_t taskId) {
    DbConnection::ColumnValues values;
    for (const IntColumn& column : IntColumns) {
        values.emplace_back(column.name, record.*column.field);
    }
    for (const TextColumn& column : TextColumns) {
        values.emplace_back(column.name, record.*column.field);
    }
    for (const FlagColumn& column : FlagColumns) {
        values.emplace_back(column.name, record.*column.field);
    }
    // The record's own fid text is not written; the numeric parentId the caller gives takes its
    // place.
    values.emplace_back("fid", parentId);
    values.emplace_back("tid", taskId);
    return connection.Insert("rules", values);
}

void RuleRows::DeleteTaskRules(DbConnection& connection, const std::string& taskId) {
    connection.Execute("Delete * From rules where tid = " + SqlDialect::IdText(taskId));
}

} // namespace tarvik
