// A temporary installation for runtime and CLI tests: the built data files copied into a
// fresh directory, tasks and rules added to its main database, result databases read back.
#pragma once

#include "TempInstallation.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvik::test {

struct RuleSpec {
    std::string name; // UTF-8
    int type = 0;
    std::string begin;
    std::string end;
    int parent = 0;     // 1-based index of an earlier rule of the task, 0 for the top level
    bool clean = false; // bEntity and bTrim, as the rule editor makes new rules
    int selType = 0;    // rlSelType: 0 markers, 1 CSS, 2 XPath
    std::string selector = {};
};

struct TaskSpec {
    std::string name = "测试任务";
    std::string url;
    std::string start = "1";
    std::string end = "3";
    int charset = 0;
    bool full = false;
    std::vector<RuleSpec> rules;
    int recordSelType = 0; // the record selector's type (`record_sel_type`), 0 for none
    std::string recordSelector = {};
};

class TestApp final {
public:
    // With the trailing separator, as AppPath is.
    std::string AppPath() const { return m_installation.AppPath(); }
    const std::filesystem::path& Dir() const { return m_installation.Dir(); }
    // From now on the main tables and the tasks' tables are those of the server at url.
    void UseServer(std::string url) { m_databaseUrl = std::move(url); }
    // Adds the task and its rules; returns its id.
    std::string AddTask(const TaskSpec& taskDef);
    // Rows of a statement on the task's result database, every value as text.
    std::vector<std::vector<std::string>> Rows(const std::string& taskId, const std::string& sql);
    // The first field of every stored record of the task, sorted.
    std::vector<std::string> SortedTitles(const std::string& taskId);
    // The first field of every stored record with how often it is stored; empty while the run
    // has not made its database yet.
    std::map<std::string, int> StoredTitleCounts(const std::string& taskId);
    void WriteLimits(int maxRunTasks, int maxTaskThreads);

    // A task of range mode over the site's list pages with one data rule on <b>…</b>.
    static TaskSpec ListTask(const std::string& base, const std::string& start,
                             const std::string& end);
    // The same with a page rule: each record's 详情 comes from its detail page (/d/…).
    static TaskSpec DetailTask(const std::string& base, const std::string& start,
                               const std::string& end);

private:
    TempInstallation m_installation;
    std::string m_databaseUrl;
};

} // namespace tarvik::test
