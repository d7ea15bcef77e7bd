// The temporary installation.
#include "TestApp.h"

#include "DbConnection.h"
#include "DbError.h"
#include "ResultDatabase.h"
#include "TConn.h"
#include "TaskOptions.h"

#include <algorithm>
#include <fstream>

namespace tarvik::test {

// Inserts the task row, then each rule in spec order, then the record selection, and returns the
// new row id as decimal text.
std::string TestApp::AddTask(const TaskSpec& taskDef) {
    TConn conn(AppPath(), m_databaseUrl);
    conn.Open();
    DbConnection& db = conn.sConn();
    // The fixed description and last-run time are the values TaskPagesTest expects on the task's
    // page.
    const std::int64_t id = db.Insert("tasklib", {{"name", taskDef.name},
                                                  {"cid", 0},
                                                  {"info", "描述"},
                                                  {"dUrl", taskDef.url},
                                                  {"dUrlb", taskDef.start},
                                                  {"dUrle", taskDef.end},
                                                  {"charset", taskDef.charset},
                                                  {"bFull", taskDef.full},
                                                  {"fDate", "2024/1/2 3:04:05"}});
    // Holds the ids of the rules inserted so far, so a rule's 1-based parent maps to
    // ruleIds[parent - 1]. DetailTask's third rule has parent 2 and gets the id of the second
    // rule. at() throws when a parent names a rule not yet inserted.
    std::vector<std::int64_t> ruleIds;
    for (const RuleSpec& rule : taskDef.rules) {
        const std::int64_t parent = rule.parent == 0 ? 0 : ruleIds.at(rule.parent - 1);
        ruleIds.push_back(db.Insert("rules", {{"tid", id},
                                              {"fid", parent},
                                              {"rType", rule.type},
                                              {"rName", rule.name},
                                              {"rlBegin", rule.begin},
                                              {"rlEnd", rule.end},
                                              {"bExt", ""},
                                              {"eExt", ""},
                                              {"dHtml", ""},
                                              {"kHtml", ""},
                                              {"repChar", ""},
                                              {"repText", ""},
                                              {"bUrl", 0},
                                              {"bThunder", 0},
                                              {"bEntity", rule.clean},
                                              {"bTrim", rule.clean},
                                              {"rlSelType", rule.selType},
                                              {"rlSelector", rule.selector}}));
    }
    // Written after the rules for every task; a type of 0 means the task has no record selector.
    TaskOptions::WriteRecordSelection(db, std::to_string(id),
                                      {taskDef.recordSelType, taskDef.recordSelector});
    return std::to_string(id);
}

// Takes the second column of each data row. Unlike StoredTitleCounts it lets a missing table's
// error through.
std::vector<std::string> TestApp::SortedTitles(const std::string& taskId) {
    std::vector<std::string> titles;
    for (const auto& row : Rows(taskId, "select * from data")) {
        titles.push_back(row.at(1));
    }
    std::sort(titles.begin(), titles.end());
    return titles;
}

// A DbError, for example before the run has made its database, yields an empty map, and counts
// read before the error are dropped.
std::map<std::string, int> TestApp::StoredTitleCounts(const std::string& taskId) {
    std::map<std::string, int> titles;
    try {
        for (const auto& row : Rows(taskId, "select * from data")) {
            ++titles[row.at(1)];
        }
    } catch (const DbError&) {
        titles.clear();
    }
    return titles;
}

// Opens a new connection to the task's result database on each call, on the server set by
// UseServer when one is set. Tests also send statements with no result through it, which give no
// rows.
std::vector<std::vector<std::string>> TestApp::Rows(const std::string& taskId,
                                                    const std::string& sql) {
    auto db =
        DbConnection::Create(ResultDatabase::ConnectionTextOf(AppPath(), taskId, m_databaseUrl));
    db->Open();
    auto query = db->OpenQuery(sql);
    std::vector<std::vector<std::string>> rows;
    for (; !query->Eof(); query->Next()) {
        std::vector<std::string> row;
        for (int i = 0; i < query->FieldCount(); ++i) {
            row.push_back(query->Field(i).AsText());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Rewrites option.ini with only the two limits under [Options].
void TestApp::WriteLimits(int maxRunTasks, int maxTaskThreads) {
    std::ofstream ini(m_installation.DataFile("option.ini"));
    ini << "[Options]\nMax_Run_Tasks=" << maxRunTasks << "\nMax_Task_Threads=" << maxTaskThreads
        << "\n";
}

// A range-mode task whose url has * where the page number goes, from start to end, as the hits on
// /list_N.htm in UpdateRunTest show. It has one data rule of type 0 on <b>…</b>.
TaskSpec TestApp::ListTask(const std::string& base, const std::string& start,
                           const std::string& end) {
    TaskSpec taskDef;
    taskDef.url = base + "/list_*.htm";
    taskDef.start = start;
    taskDef.end = end;
    taskDef.rules = {{"标题", 0, "<b>", "</b>"}};
    return taskDef;
}

// Keeps ListTask's url and range and replaces its rules. The third rule's parent is 2, the link
// rule, so its value comes from the page that link leads to.
TaskSpec TestApp::DetailTask(const std::string& base, const std::string& start,
                             const std::string& end) {
    TaskSpec taskDef = ListTask(base, start, end);
    taskDef.rules = {{"标题", 0, "<b>", "</b>"},
                     {"链接", 1, "<a href=\"", "\""},
                     {"详情", 0, "<h1>", "</h1>", 2}};
    return taskDef;
}

} // namespace tarvik::test
