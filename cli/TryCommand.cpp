// Cutting the records of one page with a task's rules, as a worker stores them.
#include "TryCommand.h"

#include "CodePage.h"
#include "DbError.h"
#include "JsonText.h"
#include "PageFetcher.h"
#include "RecordExtractor.h"
#include "TConn.h"
#include "TaskInfoLoader.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace tarvik {

std::string TryCommand::Help() const {
    return "Usage: tarvik-cli try ID URL [--page FILE]\n"
           "Prints the records the task's rules cut from the page at URL, one JSON object per\n"
           "line, keyed by the task's data columns; records the task's completeness option\n"
           "keeps out are left out. With --page the page text is read from FILE instead.\n";
}

int TryCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::vector<std::string> positional;
    std::string pageFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--page") {
            if (i + 1 == args.size()) {
                return UsageError("--page needs a file");
            }
            pageFile = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 2) {
        return UsageError("try needs a task id and a URL");
    }
    std::unique_ptr<TTaskInfo> info;
    try {
        TConn conn(appPath);
        conn.Open();
        info = TaskInfoLoader::Load(conn.sConn(), positional[0], appPath);
    } catch (const DbError& error) {
        return Fail(error.what());
    }
    if (!info) {
        return Fail("no task with id " + positional[0]);
    }
    const std::string url = Utf8ToGbk(positional[1]);
    std::string page;
    if (pageFile.empty()) {
        page = FetchPage(url, info->Charset, false);
    } else {
        std::ifstream file(pageFile, std::ios::binary);
        if (!file) {
            return Fail("cannot read " + pageFile);
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        page = PageText(bytes.str(), info->Charset);
    }

    RuleList& rules = info->Rules;
    std::vector<std::string> keys;
    for (int i = 0; i < rules.Count(); ++i) {
        if (rules.Rule(i).Node().rType != RuleType::Page) {
            keys.push_back(GbkToUtf8(rules.Rule(i).Node().rName) + std::to_string(keys.size() + 1));
        }
    }
    ExtractContext context;
    context.rules = &rules;
    context.fetch = [&](const std::string& link) { return FetchPage(link, info->Charset, false); };
    context.recordStart = [] {};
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
            complete = complete && !node.value.empty();
            object += (key == 0 ? "{" : ",") + JsonString(keys[key]) + ":" +
                      JsonString(GbkToUtf8(node.value));
            ++key;
        }
        if (complete || !info->FullOnly) {
            std::cout << (key == 0 ? "{" : object) << "}\n";
        }
    }
    return ExitCode::Ok;
}

} // namespace tarvik
