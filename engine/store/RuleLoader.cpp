// Each level of the rule tree is selected by the task id and the parent id, so rules of other
// tasks and rules whose parent chain does not reach the top are never loaded.
#include "RuleLoader.h"

#include "DbConnection.h"
#include "SqlDialect.h"

#include <memory>

namespace tarvik {

void RuleLoader::LoadRuleTree(DbConnection& connection, RuleList& list, const std::string& taskId,
                              const std::string& parentId) {
    const auto query =
        connection.OpenQuery("Select id From Rules where tid = " + SqlDialect::IdText(taskId) +
                             " and fid = " + SqlDialect::IdText(parentId) + " order by id");
    for (; !query->Eof(); query->Next()) {
        const std::string ruleId = query->Text("id");
        LoadRule(connection, list, ruleId);
        LoadRuleTree(connection, list, taskId, ruleId);
    }
}

void RuleLoader::LoadRule(DbConnection& connection, RuleList& list, const std::string& ruleId) {
    const auto query =
        connection.OpenQuery("Select * From Rules where id=" + SqlDialect::IdText(ruleId));
    if (query->Eof()) {
        return;
    }
    RlTNode node;
    node.fid = query->Text("fid");
    node.rType = static_cast<std::int32_t>(query->Int("rType"));
    node.rName = query->Gbk("rName");
    node.rlBegin = query->Gbk("rlBegin");
    node.rlEnd = query->Gbk("rlEnd");
    node.dHtml = query->Gbk("dHtml");
    node.kHtml = query->Gbk("kHtml");
    node.bExt = query->Gbk("bExt");
    node.eExt = query->Gbk("eExt");
    node.repChar = query->Gbk("repChar");
    node.bUrl = query->Bool("bUrl");
    node.bThunder = query->Bool("bThunder");
    node.repText = query->Gbk("repText");
    list.Append(query->Text("id"), std::make_unique<TRule>(std::move(node)));
}

} // namespace tarvik
