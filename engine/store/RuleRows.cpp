// The rule columns are listed once, below; reading, copying and inserting all walk that list.
#include "RuleRows.h"

#include "DbQuery.h"
#include "SqlDialect.h"

#include <algorithm>
#include <cctype>

namespace tarvik {
namespace {

struct TextColumn {
    const char* name;
    std::string RlTNode::*field;
};
constexpr TextColumn TextColumns[] = {
    {"rName", &RlTNode::rName}, {"rlBegin", &RlTNode::rlBegin}, {"rlEnd", &RlTNode::rlEnd},
    {"bExt", &RlTNode::bExt},   {"eExt", &RlTNode::eExt},       {"dHtml", &RlTNode::dHtml},
    {"kHtml", &RlTNode::kHtml}, {"repChar", &RlTNode::repChar}, {"repText", &RlTNode::repText},
};
constexpr const char* TypeColumn = "rType";
struct FlagColumn {
    const char* name;
    bool RlTNode::*field;
};
constexpr FlagColumn FlagColumns[] = {{"bUrl", &RlTNode::bUrl},
                                      {"bThunder", &RlTNode::bThunder},
                                      {"bEntity", &RlTNode::bEntity},
                                      {"bTrim", &RlTNode::bTrim}};
// The flags that came after the first files: a file without their columns reads them as false,
// and EnsureColumns adds them.
constexpr const char* LaterFlagColumns[] = {"bEntity", "bTrim"};

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

RlTNode RuleRows::Record(const DbQuery& row, Texts texts) {
    RlTNode record;
    record.fid = row.Text("fid");
    record.rType = static_cast<std::int32_t>(row.Int(TypeColumn));
    for (const TextColumn& column : TextColumns) {
        record.*column.field = texts == Texts::Gbk ? row.Gbk(column.name) : row.Text(column.name);
    }
    for (const FlagColumn& column : FlagColumns) {
        const int index = row.FieldIndex(column.name);
        record.*column.field = index >= 0 && row.Field(index).AsBool();
    }
    return record;
}

void RuleRows::AppendColumns(const DbQuery& row, DbConnection::ColumnValues& values) {
    values.emplace_back(TypeColumn, row.Field(TypeColumn));
    for (const TextColumn& column : TextColumns) {
        values.emplace_back(column.name, row.Field(column.name));
    }
    for (const FlagColumn& column : FlagColumns) {
        const int index = row.FieldIndex(column.name);
        if (index >= 0) { // else the destination's default: off, as the rule always was
            values.emplace_back(column.name, row.Field(index));
        }
    }
}

void RuleRows::EnsureColumns(DbConnection& connection) {
    const std::vector<std::string> columns = connection.ColumnNames("rules");
    if (columns.empty()) {
        return; // no rules table: not a definitions database
    }
    for (const char* name : LaterFlagColumns) {
        const bool present =
            std::any_of(columns.begin(), columns.end(),
                        [name](const std::string& c) { return SameName(c, name); });
        if (!present) {
            connection.Execute(std::string("ALTER TABLE rules ADD COLUMN ") + name +
                               " INTEGER DEFAULT 0");
        }
    }
}

std::unique_ptr<DbQuery> RuleRows::OpenLevel(DbConnection& connection, const std::string& taskId,
                                             const std::string& parentId) {
    return connection.OpenQuery("Select * From rules where tid=" + SqlDialect::IdText(taskId) +
                                " and fID =" + SqlDialect::IdText(parentId) + " order by id");
}

std::unique_ptr<DbQuery> RuleRows::OpenLevelOfAnyTask(DbConnection& connection,
                                                      const std::string& parentId) {
    return connection.OpenQuery("Select * From rules where fid=" + SqlDialect::IdText(parentId) +
                                " order by id");
}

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

std::int64_t RuleRows::Insert(DbConnection& connection, const RlTNode& record,
                              std::int64_t parentId, std::int64_t taskId) {
    DbConnection::ColumnValues values{{TypeColumn, record.rType}};
    for (const TextColumn& column : TextColumns) {
        values.emplace_back(column.name, record.*column.field);
    }
    for (const FlagColumn& column : FlagColumns) {
        values.emplace_back(column.name, record.*column.field);
    }
    values.emplace_back("fid", parentId);
    values.emplace_back("tid", taskId);
    return connection.Insert("rules", values);
}

void RuleRows::DeleteTaskRules(DbConnection& connection, const std::string& taskId) {
    connection.Execute("Delete * From rules where tid = " + SqlDialect::IdText(taskId));
}

} // namespace tarvik
