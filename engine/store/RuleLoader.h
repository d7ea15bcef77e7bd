// Loads a task's rows of `rules` into the flat rule list the engine walks: depth-first
// pre-order, siblings by ascending id, texts converted from UTF-8 to GBK.
#pragma once

#include "Rule.h"

#include <string>

namespace tarvik {

class DbConnection;

class RuleLoader final {
public:
    // Appends the task's rules below parentId ("0" for the whole tree), each before its subtree.
    // Database errors propagate as DbError; items appended so far stay in the list.
    static void LoadRuleTree(DbConnection& connection, RuleList& list, const std::string& taskId,
                             const std::string& parentId);
    // Appends one item for the rule, or nothing when the row is missing.
    static void LoadRule(DbConnection& connection, RuleList& list, const std::string& ruleId);
};

} // namespace tarvik
