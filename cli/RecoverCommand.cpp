// Recovery of a task's damaged result database through DatabaseRecovery::RecoverTask.
#include "RecoverCommand.h"

#include "AppSettings.h"
#include "DatabaseRecovery.h"
#include "DbError.h"
#include "SqlDialect.h"

#include <iostream>

namespace tarvik {

std::string RecoverCommand::Help() const {
    return "用法：tarvik-cli recover 编号\n"
           "从任务损坏的数据库文件中取回每一行还能读出的数据（网页列表 urls、记录 data、失败的\n"
           "网页等所有表），存入一个新的数据库，并说明每个表取回了多少行。\n"
           "要恢复的文件：任务的 data/Task_编号.mdb 已损坏时就是它（先改名保存为\n"
           "Task_编号.damagedN.mdb，原文件从不删除也不改写）；否则是最近一次运行时改名保存\n"
           "的 Task_编号.damagedN.mdb。\n"
           "取回的行存为 data/Task_编号.mdb（任务没有数据库时），再运行任务即从取回的记录之后\n"
           "继续；任务已有新的数据库时存为 Task_编号.recoveredN.mdb，可用数据合并工具并入。\n"
           "文件头被覆盖时按常见的页大小重建文件头再读；读不出的页被跳过，其中的行丢失。\n"
           "例：tarvik-cli run 1 说“任务 1 的数据库文件已损坏（文件被截断：…），已改名保存为\n"
           "Task_1.damaged1.mdb；…”之后，tarvik-cli recover 1 输出“已从 Task_1.damaged1.mdb\n"
           "取回 650 行（urls 60 行，data 590 行），保存为 Task_1.mdb。…”，再 tarvik-cli run 1\n"
           "继续采集。\n"
           "不能用于数据库服务器上的任务（服务器自己保护它的表）。\n"
           "退出状态：0 已取回，1 没有可恢复的文件或什么也读不出，4 任务正在由另一个进程运行。\n";
}

// The checks run in a fixed order: argument count, then the database server, then the id. Recovery
// runs only after all three pass.
int RecoverCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("recover 需要一个任务编号");
    }
    // A non-empty DatabaseUrl means a database server is configured. Only data/ files can be
    // recovered, so this is refused before the id is even parsed.
    if (!AppSettings::Global().DatabaseUrl().empty()) {
        return UsageError("recover 只用于 data/ 中的数据库文件，不能用于数据库服务器");
    }
    std::string id;
    // SqlDialect::IdText throws DbError for a non-numeric id. It is caught here so the user gets a
    // usage error rather than a database failure.
    try {
        id = SqlDialect::IdText(args.front());
    } catch (const DbError&) {
        return UsageError("任务编号应是数字：" + args.front());
    }
    // Works from the app path and id alone; no main database connection is opened.
    const DatabaseRecovery::TaskOutcome outcome = DatabaseRecovery::RecoverTask(appPath, id);
    // Recovered goes to stdout with Ok, RunningElsewhere goes to stderr with its own exit code,
    // and every other result goes through Fail.
    switch (outcome.result) {
    case DatabaseRecovery::TaskResult::Recovered:
        std::cout << outcome.message << "\n";
        return ExitCode::Ok;
    case DatabaseRecovery::TaskResult::RunningElsewhere:
        std::cerr << "tarvik-cli: " << outcome.message << "\n";
        return ExitCode::RunningElsewhere;
    default:
        return Fail(outcome.message);
    }
}

} // namespace tarvik
