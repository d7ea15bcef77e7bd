// The sentences of the ends of a run.
#include "TaskEnd.h"

namespace tarvik {

namespace {
// Decimal digits with no grouping, and a leading minus for a negative value; for example, 1234567
// gives "1234567".
std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// Where the failed pages are listed, and how they are fetched again.
std::string WhereFailuresAre(const std::string& taskId) {
    // Shared tail of NothingFetched and SomeFailed. The task id goes into both commands it names,
    // the one that lists the failures and the one that retries them, so each can be copied as it
    // stands.
    return "原因见任务信息页或“tarvik-cli failed " + taskId +
           "”；排除后可用“重试失败的网页”（tarvik-cli run " + taskId + " --retry-failed）再试";
}
} // namespace

std::string TaskEnd::Finished(std::int64_t pages, std::int64_t records) {
    return "任务完成：全部 " + Number(pages) + " 个网页都已采集完，共 " + Number(records) +
           " 条记录";
}

std::string TaskEnd::NoRules() {
    return "任务没有规则，无法采集：请先修改任务，至少添加一条规则";
}

std::string TaskEnd::NothingFetched(const std::string& taskId, std::int64_t failed) {
    return "没有一个网页能够获取：" + Number(failed) + " 个网页失败，" + WhereFailuresAre(taskId);
}

std::string TaskEnd::NoLinks(const std::string& listUrl) {
    return "列表页 " + listUrl +
           " 上没有找到网页链接：请检查任务的起始值和结束值（列表页模式下是链接前后的标记）";
}

std::string TaskEnd::NoRecords(std::int64_t pages, const std::string& rule, bool bySelector) {
    std::string text = Number(pages) + " 个网页上都没有找到记录：";
    // An empty rule means every rule's begin marker was found on some page, so the sentence sends
    // the user to the end markers instead of naming a rule.
    if (rule.empty()) {
        return text + "各规则的开始标记都找到过，请检查规则的结束标记";
    }
    // bySelector decides whether the sentence blames the rule's selector or its begin marker.
    return text + "规则“" + rule + "”的" + (bySelector ? "选择器" : "开始标记") +
           "在哪个网页上都没有找到，请修改这条规则";
}

std::string TaskEnd::SomeFailed(const std::string& taskId, std::int64_t failed) {
    return "有 " + Number(failed) + " 个网页失败，" + WhereFailuresAre(taskId);
}

std::string TaskEnd::Unfinished(std::int64_t pagesLeft) {
    return "还有 " + Number(pagesLeft) +
           " 个网页没有采集完（采集线程出错结束，见各线程的日志）：再次开始时从中断处继续";
}

std::string TaskEnd::StoppedByUser() {
    return "已由用户暂停：再次开始时从中断处继续";
}

std::string TaskEnd::CreationFailed(const std::string& why) {
    return "无法建立结果数据库：" + why;
}

std::string TaskEnd::LogLine(const std::string& reason) {
    return "结束原因：" + reason;
}

} // namespace tarvik
