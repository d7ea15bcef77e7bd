// Measures gathering under the window against tarvik-cli on the same task and loopback site
// (records per second, as a ratio), and how late the window thread answers while it gathers:
// a probe every 20 ms clicks the task list and repaints it, and its lateness is recorded.
//   tarvik_gui_bench PATH/TO/tarvik-cli
#include "GuiInstallation.h"
#include "LoopbackSite.h"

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
#include <cstdio>

namespace {

// RecordsPerPage goes to the loopback site, and Pages goes to the task as text, as its last
// argument after "1"; both installations get the same figures, so the window and tarvik-cli gather
// the same pages.
constexpr int RecordsPerPage = 40;
constexpr int Pages = 250;
// ProbeMs is the period of the click-and-repaint probe and also of the poll that ends the wait.
// WaitMs caps the window's gather at 600,000 ms, that is ten minutes.
constexpr int ProbeMs = 20;
constexpr int WaitMs = 600000;

// Used for both installations, so tarvik-cli and the window run identical task definitions against
// the same site; returns the new task's id.
int AddLoopbackTask(tarvik::GuiInstallation& installation, const tarvik::LoopbackSite& site) {
    const int task = installation.AddTask("bench", 0, site.Url(), "1", std::to_string(Pages));
    installation.AddRule(task, 0, 0, "条目", "<li>", "</li>");
    return task;
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvik_gui_bench PATH/TO/tarvik-cli\n");
        return 2;
    }
    tarvik::LoopbackSite site(RecordsPerPage, 0);

    tarvik::GuiInstallation cliInstallation;
    const int cliTask = AddLoopbackTask(cliInstallation, site);
    // QProcess::execute blocks until tarvik-cli exits, so this time covers its whole process,
    // start-up included.
    QElapsedTimer clock;
    clock.start();
    const int cliExit = QProcess::execute(QString::fromLocal8Bit(argv[1]),
                                          {QStringLiteral("--app-dir"), cliInstallation.Dir(),
                                           QStringLiteral("run"), QString::number(cliTask)});
    const double cliSeconds = clock.elapsed() / 1000.0;
    // The record count is read back from the cli installation's result database rather than parsed
    // from the program's output.
    const auto cliRecords = tarvik::ResultDatabase::CountTaskRecords(cliInstallation.AppPath(),
                                                                     std::to_string(cliTask));

    // A second, separate installation, so the window starts from empty results and never sees what
    // tarvik-cli gathered.
    tarvik::GuiInstallation guiInstallation;
    const int guiTask = AddLoopbackTask(guiInstallation, site);
    tarvik::TMainFrm* main = guiInstallation.Start();
    tarvik::TaskListView* list = guiInstallation.TaskLists();
    // The task's row is selected before StartTask is triggered, and the same row pointer is reused
    // by the probe and by the end check.
    QTreeWidgetItem* row = list->RowsOf(QString::number(guiTask)).value(0);
    row->setSelected(true);

    // Lateness is how far past nextDue a tick finishes its click and repaint, so the probe's own
    // work counts. For example, a tick due at 40 ms that finishes at 95 ms is 55 ms late.
    QElapsedTimer probeClock;
    qint64 nextDue = 0;
    qint64 worstMs = 0;
    qint64 worstAt = 0;
    QTimer probe;
    // A precise timer, so Qt's coarse timer rounding does not show up as lateness of its own.
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const QPoint centre = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        list->viewport()->repaint();
        // The time is read after the click and repaint, and the next due time is counted from
        // here; one slow tick is therefore not charged again to the ticks after it.
        const qint64 now = probeClock.elapsed();
        if (now - nextDue > worstMs) {
            worstMs = now - nextDue;
            worstAt = now;
        }
        nextDue = now + ProbeMs;
    });
    // Restarted just before the trigger, so the window's time leaves out Start() and starts where
    // the cli clock did, at the request to run.
    clock.restart();
    main->Action(QStringLiteral("StartTask"))->trigger();
    probeClock.start();
    // The first tick is expected ProbeMs after probeClock starts, matching probe.start(ProbeMs).
    nextDue = ProbeMs;
    probe.start(ProbeMs);
    // A plain event loop, as the program runs one: QTest's waiting sleeps between its rounds.
    QEventLoop loop;
    QTimer done;
    // Every ProbeMs this checks whether the row's status has left 0 or WaitMs has passed; either
    // one ends the loop.
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (tarvik::TaskListView::Status(row) != 0 || clock.elapsed() > WaitMs) {
            loop.quit();
        }
    });
    done.start(ProbeMs);
    loop.exec();
    // Read again after the loop, to tell a finished gather from a timeout.
    const bool finished = tarvik::TaskListView::Status(row) != 0;
    const double guiSeconds = clock.elapsed() / 1000.0;
    probe.stop();
    // The window's record count is taken from the row's Records column.
    const int guiRecords =
        tarvik::TaskListView::SubItemText(row, tarvik::TaskListView::Records).toInt();

    const double cliRate = cliRecords / cliSeconds;
    const double guiRate = guiRecords / guiSeconds;
    std::printf("tarvik-cli: exit %d, %lld records in %.2f s = %.0f records/s\n", cliExit,
                static_cast<long long>(cliRecords), cliSeconds, cliRate);
    std::printf("window:     %s, %d records in %.2f s = %.0f records/s\n",
                finished ? "finished" : "timed out", guiRecords, guiSeconds, guiRate);
    std::printf("ratio window/cli: %.2f (wanted >= 0.70)\n", guiRate / cliRate);
    std::printf("worst lateness of a click and repaint: %lld ms at %.2f s (wanted <= 100)\n",
                static_cast<long long>(worstMs), worstAt / 1000.0);
    main->close();
    // Exits 0 only when the gather finished, its rate is at least 0.7 of tarvik-cli's, and no tick
    // was more than 100 ms late.
    return finished && guiRate >= 0.7 * cliRate && worstMs <= 100 ? 0 : 1;
}
