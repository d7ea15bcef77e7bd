// Start-up of the desktop program with 5,000 tasks, each with a result database: time from the
// start of StartUp::Run to an idle window whose task list shows every task, for a first start
// (every result database read, the figures kept in data/main.mdb) and a second one (figures
// taken from main.mdb). Each start runs in a process of its own; prints the wall time and the
// window thread's processor time of both (the second tells work from waiting on a busy machine).
//   tarvik_startup_bench [TASKS]
#include "DbTransaction.h"
#include "GuiInstallation.h"
#include "StartUp.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"
#include "TaskListView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int DefaultTasks = 5000;
constexpr int RecordsPerTask = 100;
constexpr qint64 WantedIdleMs = 1000;

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Child: one start, printed as milliseconds to idle and of the window thread's processor time.
int StartOnce(const QString& dir, int tasks) {
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = ThreadCpuMs();
    tarvik::StartUp startUp;
    if (!startUp.Run(dir)) {
        return 1;
    }
    auto* list = startUp.MainFrm()->findChild<tarvik::TaskListView*>(QStringLiteral("TaskLists"));
    std::function<void()> poll = [&] {
        if (list->RowCount() < tasks) {
            QTimer::singleShot(0, poll);
            return;
        }
        std::printf("%lld %.0f\n", static_cast<long long>(clock.elapsed()),
                    ThreadCpuMs() - cpuStart);
        QCoreApplication::quit();
    };
    QTimer::singleShot(0, poll);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--start") {
        return StartOnce(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    const int tasks = argc > 1 ? std::atoi(argv[1]) : DefaultTasks;
    tarvik::GuiInstallation installation;
    {
        tarvik::DbTransaction batch(installation.Db());
        for (int i = 1; i <= tasks; ++i) {
            const int id = installation.AddTask("任务" + std::to_string(i), 0);
            installation.AddRule(id, 0, 0, "标题", "<b>", "</b>");
        }
        batch.Commit();
    }
    installation.MakeResultDb(1, {{10, 5}, {10, 10}}, RecordsPerTask);
    const QString first = installation.Dir() + QStringLiteral("/data/Task_1.mdb");
    for (int i = 2; i <= tasks; ++i) {
        QFile::copy(first, installation.Dir() + QStringLiteral("/data/Task_") + QString::number(i) +
                               QStringLiteral(".mdb"));
    }
    std::printf("start-up with %d tasks, each with a result database of %d records\n", tasks,
                RecordsPerTask);
    int status = 0;
    for (const char* run : {"first start (figures read from every result database)",
                            "second start (figures kept in data/main.mdb)"}) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]),
                    {QStringLiteral("--start"), installation.Dir(), QString::number(tasks)});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const qint64 ms = figures.value(0).toLongLong();
        std::printf("  %-56s %6lld ms to an idle window, %5s ms window-thread work\n", run,
                    static_cast<long long>(ms), figures.value(1).constData());
        status = ms > WantedIdleMs ? 1 : 0; // the target holds for the usual, second start
    }
    std::printf("  target: <= %lld ms -> %s\n", static_cast<long long>(WantedIdleMs),
                status == 0 ? "met" : "MISSED");
    return status;
}
