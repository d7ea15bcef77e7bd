// A task's rules are read in one statement (a task list loads thousands of tasks) and the tree
// is walked from their parent ids, so rules whose parent chain does not reach the top are never
// loaded.
#include "RuleLoader.h"

#include "DbQuery.h"
#include "RuleRows.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tarvik {

namespace {

using Children = std::map<std::string, std::vector<std::pair<std::string, RlTNode>>>;

void AppendSubtree(RuleList& list, Children& children, const std::string& parentId) {
    const auto level = children.find(parentId);
    if (level == children.end()) {
        return;
    }
    // Taken out first: a rule is appended once even if its row names itself as its parent.
    std::vector<std::pair<std::string, RlTNode>> rules = std::move(level->second);
    children.erase(level);
    for (auto& [ruleId, record] : rules) {
        list.Append(ruleId, std::make_unique<TRule>(std::move(record)));
        AppendSubtree(list, children, ruleId);
    }
}

} // namespace

void RuleLoader::LoadRuleTree(DbConnection& connection, RuleList& list, const std::string& taskId,
                              const std::string& parentId) {
    Children children; // by parent id, each level by ascending id
    const auto rows = RuleRows::OpenTask(connection, taskId);
    for (; !rows->Eof(); rows->Next()) {
        children[rows->Text("fid")].emplace_back(rows->Text("id"),
                                                 RuleRows::Record(*rows, RuleRows::Texts::Gbk));
    }
    AppendSubtree(list, children, parentId);
}

void RuleLoader::LoadRule(DbConnection& connection, RuleList& list, const std::string& ruleId) {
    const auto query = RuleRows::OpenRule(connection, ruleId);
    if (!query->Eof()) {
        list.Append(query->Text("id"),
                    std::make_unique<TRule>(RuleRows::Record(*query, RuleRows::Texts::Gbk)));
    }
}

} // namespace tarvik
