// Running tasks without windows.
#include "RunCommand.h"

#include "AppSettings.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ProgressChannel.h"
#include "ProgressLineHandler.h"
#include "RunView.h"
#include "SignalWatcher.h"
#include "TConn.h"
#include "TTaskTeam.h"
#include "TaskInfoLoader.h"

#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <iostream>

namespace tarvik {

namespace {
// Period of the timer handed to the team; each timeout calls view.Tick, which adds one second to
// each running task's elapsed time.
constexpr int TimerPeriodMs = 1000;
// The progress lines are drawn at most four times a second, however fast records come.
constexpr int RedrawPeriodMs = 250;

// How often the run looks for an interrupt while no line comes.
constexpr std::chrono::milliseconds SettledPoll{100};

// True when none of the listed tasks is Running or Waiting; an empty list is settled at once.
// FindTask is dereferenced unchecked, so ids must be ones the team holds, as RunTasks ensures by
// passing team.TaskIds().
bool Settled(TTaskTeam& team, const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        const int status = team.FindTask(id)->Info().Status;
        if (status == TaskStatus::Running || status == TaskStatus::Waiting) {
            return false;
        }
    }
    return true;
}
} // namespace

std::string RunCommand::Help() const {
    return "用法：tarvik-cli run 编号... [--restart | --retry-failed | --update] [--verbose]\n"
           "像“全部开始(&A)”一样运行这些任务，受 data/option.ini 中 Max_Run_Tasks 和\n"
           "Max_Task_Threads 的限制，直到没有任务在运行或等待。\n"
           "--restart 先丢弃已采集的数据。\n"
           "--retry-failed 只再次访问“tarvik-cli failed 编号”列出的网页：恢复的网页的记录\n"
           "只存入（或补全）一次，该网页随即从列表中删除。没有失败的网页时说“没有失败的网页\n"
           "需要重试”，不运行该任务。\n"
           "--update（增量更新）重新生成并访问列表页，只保存新的记录：关键字段的值尚未保存的\n"
           "记录；没有关键字段时，与任何已保存记录不完全相同的记录。以前的运行已访问过的\n"
           "下一级网页不再访问；日志以“新增记录：N 条，跳过重复：M 条。”结束。\n"
           "每个网页只下载一次：采集线程直接切取数记录时取得的文本；任务结束时日志写出\n"
           "“沿用计数时获取的网页：N 个，重新获取的网页：M 个”（重新获取的是数记录时下载\n"
           "失败的网页、超出保留上限的网页，以及继续上次运行时的网页）。\n"
           "Ctrl-C 或 SIGTERM 暂停全部任务，下次运行时继续。\n"
           "使用数据库服务器（--db、TARVIK_DB 或 [Database] Url）时，可以在一台或多台机器上\n"
           "多次启动同一个“run 编号”，共同采集一个任务：只有一个进程生成网页列表，其他进程\n"
           "等它完成；每个采集线程从服务器领取一个网页（租期为 [Database] Lease_Seconds 秒，\n"
           "默认 120），进程中止后，其网页在租期结束后由其他进程从已保存的记录之后接着采集，\n"
           "每条记录只保存一次。Ctrl-C 只暂停本进程；没有可领取的网页时进程结束，最后一个\n"
           "网页完成时任务完成。此时不能使用 --restart、--retry-failed 和 --update。\n"
           "在终端上，每个正在运行的任务在标准错误输出中占一行进度，每秒最多刷新四次：\n"
           "记录数、已取页数/总页数、每秒记录数、用时和剩余时间。\n"
           "任务和采集线程的日志行（“找到记录：…”）在给出 --verbose 时写到标准错误输出；\n"
           "标准错误输出不是终端时总是写出。\n"
           "同一个任务同时只能由一个进程运行（桌面程序、run、due 都一样）：任务正在由另一个\n"
           "进程运行时，显示“任务 N 正在由另一个进程运行（进程号 P），已跳过”，不碰这个任务，\n"
           "其他任务照常运行，退出状态为 4。\n"
           "任务的数据库文件已损坏时，先把它改名保存为 Task_N.damaged1.mdb（不会删除），再拒绝\n"
           "运行并说明原因；可用“tarvik-cli recover 编号”取回其中能读出的记录。\n"
           "磁盘已满、数据库文件或文件夹只读、磁盘读写或同步出错时，任务暂停（不算完成），\n"
           "显示原因、所在文件夹和处理办法（如“磁盘空间不足：…”）；排除后再次运行，从中断处\n"
           "继续，每条记录只保存一次。已保存的记录随时可靠地写入磁盘：断电最多丢失最后约一秒\n"
           "采集的记录，这些记录下次运行时重新采集。\n"
           "每个任务结束时写出结束原因，如“任务 3：任务完成：全部 10 个网页都已采集完，共 50 条\n"
           "记录”“任务 3：有 2 个网页失败，……”“任务 3：5 个网页上都没有找到记录：规则“标题”的\n"
           "开始标记在哪个网页上都没有找到，……”；“tarvik-cli list”的最后一列也是它。\n"
           "退出状态：0 全部结束，1 数据库文件已损坏（已改名保存），3 无法建立结果数据库，\n"
           "4 任务正在由另一个进程运行（已跳过），5 有任务因磁盘故障暂停，130 被中断。\n";
}

// Options may come anywhere among the arguments. Any other argument starting with '-' is an
// unknown option; the rest are task ids, kept in order, duplicates included.
int RunCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::vector<std::string> ids;
    bool restart = false;
    bool verbose = false;
    bool retryFailed = false;
    bool update = false;
    for (const std::string& arg : args) {
        if (arg == "--restart") {
            restart = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--retry-failed") {
            retryFailed = true;
        } else if (arg == "--update") {
            update = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("未知的选项 " + arg);
        } else {
            ids.push_back(arg);
        }
    }
    if (ids.empty()) {
        return UsageError("run 至少需要一个任务编号");
    }
    // At most one mode may be given: for example "--restart --update" sums to 2 and is refused.
    if (int(restart) + int(retryFailed) + int(update) > 1) {
        return UsageError("--restart、--retry-failed 和 --update 不能同时使用");
    }
    // None of the three modes is allowed against a database server.
    if ((restart || retryFailed || update) && !AppSettings::Global().DatabaseUrl().empty()) {
        return UsageError("在数据库服务器上运行时不能使用 --restart、--retry-failed 或 --update");
    }
    // Runs once the tasks are loaded. --restart resets the task and then starts it normally, since
    // it falls to team.Start. When StartRetry finds nothing to retry, only a message is printed,
    // the task is not started, and it counts as settled.
    return RunTasks(ids, appPath, verbose, [&](TTaskTeam& team, DbConnection&) {
        for (const std::string& id : team.TaskIds()) {
            if (restart) {
                team.FindTask(id)->Info().ResetForRestart();
            }
            if (retryFailed) {
                if (!team.StartRetry(id)) {
                    std::cerr << "任务 " << id << "：" << TTaskTeam::NothingToRetryText << '\n';
                }
            } else if (update) {
                team.StartUpdate(id);
            } else {
                team.Start(id);
            }
        }
    });
}

// Setup errors return before any view, timer or signal handler exists. After that the wait ends
// when all tasks settle or a signal comes, and the exit code is chosen from what the view saw.
int RunCommand::RunTasks(std::vector<std::string> ids, const std::string& appPath, bool verbose,
                         const Starter& start) {
    AppSettings& settings = AppSettings::Global();
    ProgressChannel channel;
    TTaskTeam team(channel, settings);
    // The team learns the database URL before the connection is opened with the same URL.
    team.SetDatabaseUrl(settings.DatabaseUrl());
    TConn conn(appPath, settings.DatabaseUrl());
    try {
        conn.Open();
        team.SetMainDatabase(&conn.sConn());
        for (const std::string& id : ids) {
            // A repeated id is loaded only once: the second time FindTask already finds it.
            if (team.FindTask(id)) {
                continue;
            }
            auto info = TaskInfoLoader::Load(conn.sConn(), id, appPath);
            // One unknown id fails the whole run before any task starts, even when earlier ids
            // loaded.
            if (!info) {
                return Fail("没有编号为 " + id + " 的任务");
            }
            team.AddTask(std::move(info));
        }
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const DbError& error) {
        return DatabaseFailure(error);
    }
    // From here on, the ids are the team's own list, so later loops see each task once.
    ids = team.TaskIds();

    // Progress lines are drawn only when stderr is a terminal. Log lines are printed when
    // --verbose is given or when stderr is not a terminal.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    RunView view(team, ids, terminal, verbose || !terminal);
    ProgressLineHandler handler(team, view);
    // Each line first updates state through the handler and is then printed as a log entry if it
    // carries one.
    channel.SetHandler([&](const std::string& line) {
        handler.Handle(line);
        view.PrintLogEntry(line);
    });
    channel.SetErrorHandler([&](const std::string& what) { view.HandlingFailed(what); });
    // Lines that come while the team ends its threads find no handler of this scope.
    struct HandlerReset {
        ProgressChannel& channel;
        ~HandlerReset() {
            channel.SetHandler({});
            channel.SetErrorHandler({});
        }
    } handlerReset{channel};
    QTimer timer;
    timer.setInterval(TimerPeriodMs);
    // Uses the timer as its context object, so the connection ends with the timer.
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { view.Tick(); });
    team.SetTimer(&timer);
    QTimer redraw;
    redraw.setInterval(RedrawPeriodMs);
    QObject::connect(&redraw, &QTimer::timeout, [&] { view.Redraw(); });
    // The redraw timer only runs when live lines are drawn; otherwise Redraw would do nothing
    // anyway.
    if (terminal) {
        redraw.start();
    }
    // Installed only now: a signal during loading still has its default action. The destructor
    // restores the defaults when RunTasks returns.
    SignalWatcher interrupts;

    try {
        // A DbError thrown while starting ends the run at once with DatabaseFailure, without
        // waiting for tasks to settle.
        start(team, conn.sConn());
    } catch (const DbError& error) {
        return DatabaseFailure(error);
    }
    // The tasks settle through their lines, which the wait answers at once; the poll only
    // notices an interrupt.
    channel.WaitUntil([&] { return interrupts.Caught() || Settled(team, ids); }, SettledPoll);
    // Every task is paused so the next run resumes where this one stopped.
    if (interrupts.Caught()) {
        for (const std::string& id : ids) {
            team.Pause(id);
        }
    }
    // Leaves the final progress line of every task on screen before the exit code is chosen.
    view.Finish();
    // Priority when several things happened: interrupt, then fault, then creation failure, then
    // damaged database, then running elsewhere. For example, a faulted task plus a skipped one
    // gives TaskFault.
    if (interrupts.Caught()) {
        return ExitCode::Interrupted;
    }
    if (view.FaultSeen()) {
        return ExitCode::TaskFault;
    }
    if (view.CreationFailedSeen()) {
        return ExitCode::CreationFailed;
    }
    if (view.DatabaseDamagedSeen()) {
        return ExitCode::Failure;
    }
    return view.RunningElsewhereSeen() ? ExitCode::RunningElsewhere : ExitCode::Ok;
}

} // namespace tarvik
