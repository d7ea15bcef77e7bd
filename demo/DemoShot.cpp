// Starts the program on a demo installation (categories, tasks, one already gathered) against a
// loopback site, starts a task and saves a picture of the screen while it runs.
#include "GuiInstallation.h"
#include "ListPages.h"

#include "CategoryTree.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"
#include "TaskListView.h"

#include <QAction>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <cstdio>

namespace {

// There are 8 list records per page, and the loopback site is given a 50 ms page delay. The
// gathered task has 6 pages and must finish within WaitMs. The running task has 120, so it keeps
// gathering while its tabs appear.
constexpr int RecordsPerPage = 8;
constexpr int PageDelayMs = 50;
constexpr int GatheredPages = 6;
constexpr int RunningPages = 120;
constexpr int WaitMs = 60000;
constexpr int SettleMs = 400;
constexpr int WorkerTabs = 4;

// This is the first row the list shows for the task id.
QTreeWidgetItem* RowOf(tarvik::TaskListView* list, int id) {
    return list->RowsOf(QString::number(id)).value(0);
}

void Select(tarvik::TaskListView* list, int id) {
    list->clearSelection();
    RowOf(list, id)->setSelected(true);
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvik_demo_shot OUTPUT.png\n");
        return 2;
    }
    // The site lives until main returns, so its pages can be reached for as long as the tasks run.
    tarvik::test::LoopbackSite site(tarvik::ListPages(RecordsPerPage), PageDelayMs);
    tarvik::GuiInstallation demo;
    demo.CopyHelp();
    const int news = demo.AddCategory(0, "新闻");
    demo.AddCategory(news, "国内");
    const int forum = demo.AddCategory(0, "论坛");
    const int gathered = demo.AddTask("学校新闻", news, tarvik::ListPagesUrl(site), "1",
                                      std::to_string(GatheredPages));
    const int running = demo.AddTask("论坛帖子", forum, tarvik::ListPagesUrl(site), "1",
                                     std::to_string(RunningPages));
    // The third task is never started; it only fills the list under the top level.
    demo.AddTask("产品价格", 0, tarvik::ListPagesUrl(site), "1", "50");
    // Both started tasks get the same rule, which cuts each <li>…</li> into the 标题 column.
    for (int task : {gathered, running}) {
        demo.AddRule(task, 0, 0, "标题", "<li>", "</li>");
    }
    tarvik::TMainFrm* main = demo.Start();
    if (main == nullptr) {
        return 1;
    }
    tarvik::TaskListView* list = demo.TaskLists();
    Select(list, gathered);
    main->Action(QStringLiteral("StartTask"))->trigger();
    // The first task is started alone, and the second starts only once the first row's status is
    // 2. The program fails if that takes more than 60 s.
    if (!QTest::qWaitFor([&] { return tarvik::TaskListView::Status(RowOf(list, gathered)) == 2; },
                         WaitMs)) {
        return 1;
    }
    Select(list, running);
    main->Action(QStringLiteral("StartTask"))->trigger();
    // Shoot once the workers gather: their tabs are up and records come in.
    const auto* tabs = main->findChild<QTabBar*>(QStringLiteral("TiSelect"));
    // The picture waits for at least WorkerTabs tabs on the TiSelect bar, again with a limit of 60
    // s.
    if (!QTest::qWaitFor([&] { return tabs->count() >= WorkerTabs; }, WaitMs)) {
        return 1;
    }
    // The short pause lets pending repaints land before the whole screen (grabWindow(0)) is saved.
    QTest::qWait(SettleMs);
    const bool saved =
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[1]));
    main->close();
    return saved ? 0 : 1;
}
