// Measures gathering under the window against tarvik-cli on the same task and loopback site
// (records per second, as a ratio), and how late the window thread answers while it gathers:
// a probe every 20 ms clicks the task list and repaints it, and its lateness is recorded with
// the phase of the run and the window thread's own processor time since the probe before, which
// tells a window that was busy from one that the machine did not run.
//   tarvik_gui_bench PATH/TO/tarvik-cli [LIST_URL]
// LIST_URL ("http://…/list_*.htm", pages 1 to 200 with <li> records) names a site served by
// another server, such as bench_window.sh's nginx; without it the bench serves its own.
#include "GuiInstallation.h"
#include "ListPages.h"

#include "ResultDatabase.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"
#include "TaskListView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// The dense workload: many records per list page, no page rule.
constexpr int RecordsPerPage = 150;
constexpr int Pages = 200;
constexpr int ProbeMs = 20;
constexpr int WaitMs = 600000;

constexpr qint64 WantedLatenessMs = 100;
constexpr double WantedRatio = 0.9;

int AddLoopbackTask(tarvik::GuiInstallation& installation, const std::string& listUrl) {
    const int task = installation.AddTask("bench", 0, listUrl, "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    return task;
}

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One probe: when it ran, how late, the records the row showed, the window's processor time.
struct Probe {
    qint64 atMs = 0;
    qint64 lateMs = 0;
    int records = 0;
    double cpuMs = 0;
};

enum Phase { Seeding, Gathering, Ending, PhaseCount };
constexpr std::array<const char*, PhaseCount> PhaseNames = {
    "seeding (no record yet)", "gathering", "ending (last record stored to the task's stop)"};

Phase PhaseOf(const Probe& probe, int finalRecords) {
    if (probe.records == 0) {
        return Seeding;
    }
    return probe.records < finalRecords ? Gathering : Ending;
}

// The worst probe of each phase and of the whole run.
void ReportLateness(const std::vector<Probe>& probes, int finalRecords, double seconds) {
    std::array<const Probe*, PhaseCount> worst{};
    const Probe* overall = nullptr;
    for (const Probe& probe : probes) {
        const Phase phase = PhaseOf(probe, finalRecords);
        if (worst[phase] == nullptr || probe.lateMs > worst[phase]->lateMs) {
            worst[phase] = &probe;
        }
        if (overall == nullptr || probe.lateMs > overall->lateMs) {
            overall = &probe;
        }
    }
    if (overall == nullptr) {
        return;
    }
    for (int phase = 0; phase < PhaseCount; ++phase) {
        if (worst[phase] != nullptr) {
            std::printf("  worst in %s: %lld ms at %.2f s (window busy %.1f ms of it)\n",
                        PhaseNames[phase], static_cast<long long>(worst[phase]->lateMs),
                        worst[phase]->atMs / 1000.0, worst[phase]->cpuMs);
        }
    }
    std::printf("worst lateness of a click and repaint: %lld ms at %.2f s of %.2f s, in %s "
                "(wanted <= %lld)\n",
                static_cast<long long>(overall->lateMs), overall->atMs / 1000.0, seconds,
                PhaseNames[PhaseOf(*overall, finalRecords)],
                static_cast<long long>(WantedLatenessMs));
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvik_gui_bench PATH/TO/tarvik-cli [LIST_URL]\n");
        return 2;
    }
    tarvik::test::LoopbackSite site(tarvik::ListPages(RecordsPerPage));
    const std::string listUrl = argc > 2 ? std::string(argv[2]) : tarvik::ListPagesUrl(site);

    tarvik::GuiInstallation cliInstallation;
    const int cliTask = AddLoopbackTask(cliInstallation, listUrl);
    QElapsedTimer clock;
    clock.start();
    const int cliExit = QProcess::execute(QString::fromLocal8Bit(argv[1]),
                                          {QStringLiteral("--app-dir"), cliInstallation.Dir(),
                                           QStringLiteral("run"), QString::number(cliTask)});
    const double cliSeconds = clock.elapsed() / 1000.0;
    const auto cliRecords = tarvik::ResultDatabase::CountTaskRecords(cliInstallation.AppPath(),
                                                                     std::to_string(cliTask));

    tarvik::GuiInstallation guiInstallation;
    const int guiTask = AddLoopbackTask(guiInstallation, listUrl);
    tarvik::TMainFrm* main = guiInstallation.Start();
    tarvik::TaskListView* list = guiInstallation.TaskLists();
    QTreeWidgetItem* row = list->RowsOf(QString::number(guiTask)).value(0);
    row->setSelected(true);

    QElapsedTimer probeClock;
    qint64 nextDue = 0;
    double lastCpuMs = ThreadCpuMs();
    std::vector<Probe> probes;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const QPoint centre = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        list->viewport()->repaint();
        const qint64 now = probeClock.elapsed();
        const double cpuMs = ThreadCpuMs();
        probes.push_back(
            {now, std::max<qint64>(0, now - nextDue),
             tarvik::TaskListView::SubItemText(row, tarvik::TaskListView::Records).toInt(),
             cpuMs - lastCpuMs});
        lastCpuMs = cpuMs;
        nextDue = now + ProbeMs;
    });
    clock.restart();
    const double startCpuMs = ThreadCpuMs();
    main->Action(QStringLiteral("StartTask"))->trigger();
    probeClock.start();
    nextDue = ProbeMs;
    probe.start(ProbeMs);
    // A plain event loop, as the program runs one: QTest's waiting sleeps between its rounds.
    // The run ends when the row shows the task's end, timed at that change rather than at the
    // next look, as tarvik-cli's time ends when its process does.
    QEventLoop loop;
    qint64 endMs = 0;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, &loop, [&] {
        if (endMs == 0 && tarvik::TaskListView::Status(row) != 0) {
            endMs = clock.elapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(WaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    const bool finished = tarvik::TaskListView::Status(row) != 0;
    const double guiSeconds = (finished ? endMs : clock.elapsed()) / 1000.0;
    const double windowCpuMs = ThreadCpuMs() - startCpuMs;
    probe.stop();
    const int guiRecords =
        tarvik::TaskListView::SubItemText(row, tarvik::TaskListView::Records).toInt();

    const double cliRate = cliRecords / cliSeconds;
    const double guiRate = guiRecords / guiSeconds;
    std::printf("tarvik-cli: exit %d, %lld records in %.2f s = %.0f records/s\n", cliExit,
                static_cast<long long>(cliRecords), cliSeconds, cliRate);
    std::printf("window:     %s, %d records in %.2f s = %.0f records/s\n",
                finished ? "finished" : "timed out", guiRecords, guiSeconds, guiRate);
    std::printf("ratio window/cli: %.2f (wanted >= %.2f)\n", guiRate / cliRate, WantedRatio);
    std::printf("window thread busy %.0f ms of the run's %.0f ms (probes included)\n", windowCpuMs,
                guiSeconds * 1000);
    ReportLateness(probes, guiRecords, guiSeconds);
    main->close();
    const bool prompt = std::all_of(probes.begin(), probes.end(), [](const Probe& probe) {
        return probe.lateMs <= WantedLatenessMs;
    });
    return finished && guiRate >= WantedRatio * cliRate && prompt ? 0 : 1;
}
