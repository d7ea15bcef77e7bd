// Timed runs without the desktop program: the tasks whose time has come run as "run" runs them.
#include "DueCommand.h"

#include "AppSettings.h"
#include "RunCommand.h"
#include "Schedule.h"
#include "ScheduleRunner.h"
#include "ScheduleStore.h"

#include <iostream>

namespace tarvik {

std::string DueCommand::Help() const {
    return "用法：tarvik-cli due\n"
           "运行一次定时运行（任务编辑器中的“定时运行”）时间已到的每个任务：每隔 N 分钟的任务\n"
           "在上次定时运行 N 分钟之后，每天运行的任务在设定的时间（和设定的星期）；\n"
           "没有程序运行而错过的时间补运行一次。每个任务按其设置以“开始”（同 run 编号）或\n"
           "“增量更新”（同 run 编号 --update）运行，受 Max_Run_Tasks 限制，开始的时间记为\n"
           "上次定时运行的时间。没有到时间的任务时什么也不输出。\n"
           "每分钟或每几分钟调用一次，例如在 cron 中：\n"
           "  */5 * * * *  /opt/tarvik/tarvik-cli due >> $HOME/tarvik-due.log 2>&1\n"
           "或用 systemd 定时器（见帮助页）。桌面程序运行时自己启动同样的任务；\n"
           "正在运行的任务不会被再次启动。\n"
           "使用数据库服务器（--db、TARVIK_DB 或 [Database] Url）时，定时设置和上次定时运行\n"
           "的时间都存在服务器上：先检查的一台机器运行到时间的任务（同 --db 地址 run 编号，\n"
           "别的机器可以随时用 run 加入）；“增量更新”的定时运行不能在服务器上执行，会被跳过\n"
           "并给出提示，退出状态为 1。\n"
           "到时间的任务正在由另一个进程（例如桌面程序）运行时，说明并跳过它，其他任务照常\n"
           "运行，退出状态为 4。\n"
           "退出状态：同 run；没有到时间的任务时也是 0。\n";
}

int DueCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("due 不带参数");
    }
    // One clock reading for choosing and for starting, so that both see the same tasks due.
    const LocalMinute now = Schedule::Now();
    // Server mode means a non-empty database URL.
    const bool server = !AppSettings::Global().DatabaseUrl().empty();
    std::vector<std::string> due;
    bool skipped = false;
    // The lambda always returns Ok, so read differs from Ok only when WithMainDb turns a database
    // error into a failure.
    const int read = WithMainDb(appPath, [&](DbConnection& mainDb) {
        for (const ScheduledTask& timed : ScheduleStore::ReadAll(mainDb)) {
            if (!timed.schedule.Due(timed.lastRun, now)) {
                continue;
            }
            // On a server, a schedule that ScheduleRunner says cannot run there is reported on
            // stderr and left out of due. The other due tasks still run.
            if (server && !ScheduleRunner::RunsOnServer(timed.schedule)) {
                std::cerr << "tarvik-cli: 任务 " << timed.taskId
                          << " 的定时运行是增量更新，不能在数据库服务器上执行，已跳过\n";
                skipped = true;
            } else {
                due.push_back(timed.taskId);
            }
        }
        return ExitCode::Ok;
    });
    if (read != ExitCode::Ok || due.empty()) {
        // Read failed: its code. Nothing due: 0, or 1 if something was skipped. For example, one
        // skipped incremental task and nothing else due gives exit 1.
        return read == ExitCode::Ok && skipped ? ExitCode::Failure : read;
    }
    const int ran =
        RunCommand::RunTasks(due, appPath, false, [&](TTaskTeam& team, DbConnection& mainDb) {
            // The runner's clock is fixed to the same now, so StartDue judges the tasks due at the
            // moment they were chosen.
            ScheduleRunner(team, appPath, [now] { return now; }).StartDue(mainDb);
        });
    // A skip turns an otherwise successful run into Failure, while a run's own non-Ok code, such
    // as 4, is kept.
    return ran == ExitCode::Ok && skipped ? ExitCode::Failure : ran;
}

} // namespace tarvik
