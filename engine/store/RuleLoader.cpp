// Each level of the rule tree is selected by the task id and the parent id, so rules of other
// tasks and rules whose parent chain does not reach the top are never loaded.
#include "RuleLoader.h"

#include "DbQuery.h"
#include "RuleRows.h"

#include <memory>

namespace tarvik {

void RuleLoader::LoadRuleTree(DbConnection& connection, RuleList& list, const std::string& taskId,
                              const std::string& parentId) {
    for (auto& [ruleId, record] :
         RuleRows::Level(connection, taskId, parentId, RuleRows::Texts::Gbk)) {
        list.Append(ruleId, std::make_unique<TRule>(std::move(record)));
        LoadRuleTree(connection, list, taskId, ruleId);
    }
}

void RuleLoader::LoadRule(DbConnection& connection, RuleList& list, const std::string& ruleId) {
    const auto query = RuleRows::OpenRule(connection, ruleId);
    if (!query->Eof()) {
        list.Append(query->Text("id"),
                    std::make_unique<TRule>(RuleRows::Record(*query, RuleRows::Texts::Gbk)));
    }
}

} // namespace tarvik
