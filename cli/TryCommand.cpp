// Cutting the records of one page with a task's rules, as a worker stores them.
#include "TryCommand.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ErrorText.h"
#include "JsonText.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "TConn.h"
#include "TaskInfoLoader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tarvik {

// main prints this string as it stands when "--help" is the first argument after "try".
std::string TryCommand::Help() const {
    return "用法：tarvik-cli try 编号 网址 [--page 文件]\n"
           "输出任务的规则从该网址的网页中切出的记录，每行一个 JSON 对象，键为任务的数据列；\n"
           "任务的完整性选项排除的记录不输出。给出 --page 时改从文件读取网页文本。\n"
           "规则按起止标记、CSS 选择器或 XPath 切取，与任务运行时相同；任务有记录选择器时，"
           "网页中它选中的每个元素输出一条记录，顶层规则在该元素内切取。\n"
           "任务的网页加载方式为“浏览器渲染”时，网页（包括分页规则打开的网页）由浏览器渲染后再切取"
           "。\n";
}

int TryCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::vector<std::string> positional;
    std::string pageFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--page") {
            // "--page" as the last argument has no file after it, so it is a usage error rather
            // than a read past the end of args.
            if (i + 1 == args.size()) {
                return UsageError("--page 需要文件");
            }
            pageFile = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("未知的选项 " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        return UsageError("try 需要任务编号和网址");
    }
    std::unique_ptr<TTaskInfo> info;
    // Only the task lookup uses the database, and conn goes out of scope at the end of this block,
    // before any page is fetched.
    try {
        TConn conn(appPath, AppSettings::Global().DatabaseUrl());
        conn.Open();
        info = TaskInfoLoader::Load(conn.sConn(), positional[0], appPath);
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const DbError& error) {
        return DatabaseFailure(error);
    }
    // Load returns null for an id that names no task.
    if (!info) {
        return Fail("没有编号为 " + positional[0] + " 的任务");
    }
    // The URL from the command line is UTF-8. It is changed to GB18030, the same encoding the rule
    // names and values are converted back from below.
    const std::string url = Utf8ToGb18030(positional[1]);
    // The task's own way of loading pages: its headers, and the browser when it renders.
    const FetchSettings load = info->LoadSettings(FetchSettings());
    // The same fetch serves the first page and, through context.fetch, any page that extraction
    // opens itself, so both use the task's charset and load settings.
    const auto fetch = [&](const std::string& link) {
        return FetchPage(link, info->Charset, false, load, {}).text;
    };
    std::string page;
    if (pageFile.empty()) {
        page = fetch(url);
    } else {
        // The file is read in binary so that no newline translation changes the bytes before
        // PageText decodes them with the task's charset.
        std::ifstream file(pageFile, std::ios::binary);
        if (!file) {
            return Fail(WithDetail("无法读取文件 " + pageFile, std::strerror(errno)));
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        page = PageText(bytes.str(), info->Charset);
    }

    RuleList& rules = info->Rules;
    // A key is the rule name plus its 1-based place among the non-page rules, so equal names stay
    // apart: rules [标题, page, 标题] give 标题1 and 标题2.
    std::vector<std::string> keys;
    for (int i = 0; i < rules.Count(); ++i) {
        if (rules.Rule(i).Node().rType != RuleType::Page) {
            keys.push_back(Gb18030ToUtf8(rules.Rule(i).Node().rName) +
                           std::to_string(keys.size() + 1));
        }
    }
    ExtractContext context;
    context.rules = &rules;
    context.recordSelType = info->RecordSelType;
    context.recordSelector = info->RecordSelector;
    context.fetch = fetch;
    context.recordStart = [] {};
    // ExtractRecord returns where the next record starts, and 0 once there is none. ClearValues
    // before each record keeps a rule that matches nothing from showing the previous record's
    // value.
    for (int pos = 0;;) {
        rules.ClearValues();
        pos = ExtractRecord(context, url, page, "0", pos);
        if (pos == 0) {
            break;
        }
        std::string object;
        bool complete = true;
        std::size_t key = 0;
        for (int i = 0; i < rules.Count(); ++i) {
            const RlTNode& node = rules.Rule(i).Node();
            if (node.rType == RuleType::Page) {
                continue;
            }
            // A record is complete only if every data column has a value.
            complete = complete && !node.value.empty();
            object += (key == 0 ? "{" : ",") + JsonString(keys[key]) + ":" +
                      JsonString(Gb18030ToUtf8(node.value));
            ++key;
        }
        // With FullOnly set, records with an empty column are dropped; otherwise every record is
        // printed.
        if (complete || !info->FullOnly) {
            // With no data rules, key stays 0 and object is empty, so "{" is printed to make "{}".
            std::cout << (key == 0 ? "{" : object) << "}\n";
        }
    }
    return ExitCode::Ok;
}

} // namespace tarvik
