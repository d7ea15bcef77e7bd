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
// The progress lines are drawn at most four times a second, however fast records come.
constexpr int RedrawPeriodMs = 250;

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
    return "Usage: tarvik-cli run ID... [--restart | --retry-failed] [--verbose]\n"
           "Runs the tasks as \"全部开始(&A)\" would, under Max_Run_Tasks and Max_Task_Threads of\n"
           "data/option.ini, until none of them runs or waits. --restart first discards what\n"
           "they gathered; --retry-failed visits only the pages 'tarvik-cli failed ID' lists:\n"
           "a recovered page's records are stored (or filled in) once and it leaves the list.\n"
           "Ctrl-C or SIGTERM pauses every task; the next run resumes it.\n"
           "On a terminal every running task has one progress line on stderr, redrawn at most\n"
           "four times a second: records, pages taken/total, records per second, running time\n"
           "and time left. The task and worker log lines (\"找到记录：…\") go to stderr with\n"
           "--verbose, and always when stderr is not a terminal.\n"
           "Exit status: 0 all ended, 3 a result database could not be made, 130 interrupted.\n";
}

int RunCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::vector<std::string> ids;
    bool restart = false;
    bool verbose = false;
    bool retryFailed = false;
    for (const std::string& arg : args) {
        if (arg == "--restart") {
            restart = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--retry-failed") {
            retryFailed = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            ids.push_back(arg);
        }
    }
    if (ids.empty()) {
        return UsageError("run needs at least one task id");
    }
    if (restart && retryFailed) {
        return UsageError("--restart and --retry-failed exclude each other");
    }

    AppSettings& settings = AppSettings::Global();
    ProgressChannel channel;
    TTaskTeam team(channel, settings);
    try {
        TConn conn(appPath);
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

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    RunView view(team, ids, terminal, verbose || !terminal);
    ProgressLineHandler handler(team, view);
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
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] { view.Tick(); });
    team.SetTimer(&timer);
    QTimer redraw;
    redraw.setInterval(RedrawPeriodMs);
    QObject::connect(&redraw, &QTimer::timeout, [&] { view.Redraw(); });
    if (terminal) {
        redraw.start();
    }
    SignalWatcher interrupts;

    for (const std::string& id : ids) {
        if (restart) {
            team.FindTask(id)->Info().ResetForRestart();
        } else if (retryFailed) {
            team.FindTask(id)->Info().PrepareRetryOfFailedPages();
        }
        team.Start(id);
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
