// The `rules` table: the one mapping between a row and RlTNode, and every statement the program
// runs on the table (levels of a task's rule tree, single rules, insertion, a task's deletion).
#pragma once

#include "DbConnection.h"
#include "Rule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class DbQuery;

class RuleRows final {
public:
    // The form of a record's texts: as stored (for the editors) or in the engine's code page.
    enum class Texts { Utf8, Gbk };

    // The record of the row the query stands on, `fid` included; the value slot stays empty.
    static RlTNode Record(const DbQuery& row, Texts texts);
    // Appends the row's rule columns (all but id, fid and tid) with their values exactly as
    // stored, for copies that keep every value as it is. A later column the source lacks (a file
    // from before it) is left out, so the destination's default (off, 0, empty) applies.
    static void AppendColumns(const DbQuery& row, DbConnection::ColumnValues& values);
    // Adds the columns that later versions brought (the switches bEntity and bTrim, 0 in every
    // existing row; the selector columns rlSelType, 0 = markers, and rlSelector, empty) to the
    // connection's `rules` when they are missing. Nothing without a `rules` table.
    // Throws DbError (a read-only file).
    static void EnsureColumns(DbConnection& connection);

    // One level of a task's rule tree: its rules below parentId, by ascending id.
    static std::unique_ptr<DbQuery> OpenLevel(DbConnection& connection, const std::string& taskId,
                                              const std::string& parentId);
    // Every rule of a task, by ascending id (a loader builds the tree from their parent ids).
    static std::unique_ptr<DbQuery> OpenTask(DbConnection& connection, const std::string& taskId);
    // The rules below parentId whatever task they belong to (a task file holds one task, whose
    // rules may carry no task id), by ascending id.
    static std::unique_ptr<DbQuery> OpenLevelOfAnyTask(DbConnection& connection,
                                                       const std::string& parentId);
    // OpenLevel read whole, so that no query stays open while the caller descends: (id, record)
    // pairs.
    static std::vector<std::pair<std::string, RlTNode>> Level(DbConnection& connection,
                                                              const std::string& taskId,
                                                              const std::string& parentId,
                                                              Texts texts);
    // The rule with this id (no row when there is none).
    static std::unique_ptr<DbQuery> OpenRule(DbConnection& connection, const std::string& ruleId);

    // Inserts the record (texts in UTF-8) below parentId as a rule of taskId; returns its id.
    static std::int64_t Insert(DbConnection& connection, const RlTNode& record,
                               std::int64_t parentId, std::int64_t taskId);
    // Deletes every rule of the task.
    static void DeleteTaskRules(DbConnection& connection, const std::string& taskId);
};

} // namespace tarvik
