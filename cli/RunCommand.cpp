// Running tasks without windows.
#include "RunCommand.h"

#include "AppSettings.h"
#include "DbError.h"
#include "ProgressChannel.h"
#include "ProgressLineHandler.h"
#include "RunView.h"
#include "SignalWatcher.h"
#include "TConn.h"
#include "TTaskTeam.h"
#include "TaskInfoLoader.h"

#include <QTimer>

#include <unistd.h>

namespace tarvik {

namespace {
constexpr int TimerPeriodMs = 1000;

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
    return "Usage: tarvik-cli run ID... [--restart | --retry-failed | --update]\n"
           "Runs the tasks as \"全部开始(&A)\" would, under Max_Run_Tasks and Max_Task_Threads of\n"
           "data/option.ini, until none of them runs or waits. --restart first discards what\n"
           "they gathered; --retry-failed visits only the pages 'tarvik-cli failed ID' lists:\n"
           "a recovered page's records are stored (or filled in) once and it leaves the list.\n"
           "--update (增量更新) seeds and visits the list pages again and stores only new\n"
           "records: one whose key field (关键字段) is not yet stored, or without a key field,\n"
           "one that no stored record equals in every field. Linked pages fetched in earlier\n"
           "runs are not fetched again; the log ends with \"新增记录：N 条，跳过重复：M 条。\".\n"
           "Ctrl-C or SIGTERM pauses every task; the next run resumes it.\n"
           "Exit status: 0 all ended, 3 a result database could not be made, 130 interrupted.\n";
}

int RunCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::vector<std::string> ids;
    bool restart = false;
    bool retryFailed = false;
    bool update = false;
    for (const std::string& arg : args) {
        if (arg == "--restart") {
            restart = true;
        } else if (arg == "--retry-failed") {
            retryFailed = true;
        } else if (arg == "--update") {
            update = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            ids.push_back(arg);
        }
    }
    if (ids.empty()) {
        return UsageError("run needs at least one task id");
    }
    if (int(restart) + int(retryFailed) + int(update) > 1) {
        return UsageError("--restart, --retry-failed and --update exclude each other");
    }
    return RunTasks(ids, appPath, [&](TTaskTeam& team, DbConnection&) {
        for (const std::string& id : team.TaskIds()) {
            if (restart) {
                team.FindTask(id)->Info().ResetForRestart();
            } else if (retryFailed) {
                team.FindTask(id)->Info().PrepareRetryOfFailedPages();
            }
            if (update) {
                team.StartUpdate(id);
            } else {
                team.Start(id);
            }
        }
    });
}

int RunCommand::RunTasks(std::vector<std::string> ids, const std::string& appPath,
                         const Starter& start) {
    AppSettings& settings = AppSettings::Global();
    ProgressChannel channel;
    TTaskTeam team(channel, settings);
    TConn conn(appPath);
    try {
        conn.Open();
        for (const std::string& id : ids) {
            if (team.FindTask(id)) {
                continue;
            }
            auto info = TaskInfoLoader::Load(conn.sConn(), id, appPath);
            if (!info) {
                return Fail("no task with id " + id);
            }
            team.AddTask(std::move(info));
        }
    } catch (const DbError& error) {
        return Fail(error.what());
    }
    ids = team.TaskIds();

    RunView view(team, ids, ::isatty(STDERR_FILENO) == 1);
    ProgressLineHandler handler(team, view);
    channel.SetHandler([&](const std::string& line) {
        handler.Handle(line);
        view.PrintLogEntry(line);
    });
    // Lines that come while the team ends its threads find no handler of this scope.
    struct HandlerReset {
        ProgressChannel& channel;
        ~HandlerReset() { channel.SetHandler({}); }
    } handlerReset{channel};
    QTimer timer;
    timer.setInterval(TimerPeriodMs);
    QObject::connect(&timer, &QTimer::timeout, [&] { view.Tick(); });
    team.SetTimer(&timer);
    SignalWatcher interrupts;

    try {
        start(team, conn.sConn());
    } catch (const DbError& error) {
        return Fail(error.what());
    }
    channel.WaitUntil([&] { return interrupts.Caught() || Settled(team, ids); });
    if (interrupts.Caught()) {
        for (const std::string& id : ids) {
            team.Pause(id);
        }
    }
    view.Finish();
    if (interrupts.Caught()) {
        return ExitCode::Interrupted;
    }
    return view.CreationFailedSeen() ? ExitCode::CreationFailed : ExitCode::Ok;
}

} // namespace tarvik
