// Pictures of the windows a user meets along the smaller ways: the main window with a resumed
// task's running time and its log following the newest line, the page source viewer (header
// lines, rendered source), the data window's menu, the save dialogs with their proposed names,
// the questions about a taken task name and a very large task, the task editor's pages (also with
// refused fields) and the options. One PNG per window.
#include "GuiInstallation.h"
#include "ListPages.h"
#include "ModalWindows.h"

#include "AppSettings.h"
#include "BrowserPool.h"
#include "TMainFrm.h"
#include "TarvikApplication.h"
#include "TaskFileCommands.h"
#include "TaskListView.h"
#include "TaskOptions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using tarvik::TaskListView;

constexpr int RecordsPerPage = 8;
constexpr int PageDelayMs = 50;
constexpr int WaitMs = 60000;
constexpr int SettleMs = 600;

QString g_out;
int g_failures = 0;

void Shoot(const char* name) {
    QTest::qWait(SettleMs);
    const QString file = QDir(g_out).filePath(QString::fromLatin1(name));
    if (!QGuiApplication::primaryScreen()->grabWindow(0).save(file)) {
        ++g_failures;
        std::fprintf(stderr, "could not save %s\n", qPrintable(file));
        return;
    }
    std::printf("%s\n", qPrintable(file));
}

// Runs command, which opens a modal window; once it is up, act runs on it from its loop.
void WhileModal(const std::function<void()>& command, const std::function<void(QWidget&)>& act) {
    tarvik::test::WhenShown(tarvik::test::ModalWindow(), act, [] { ++g_failures; });
    command();
}

void Select(TaskListView* list, int id) {
    list->clearSelection();
    list->RowsOf(QString::number(id)).value(0)->setSelected(true);
}

std::vector<tarvik::test::LoopbackPage> Pages() {
    std::vector<tarvik::test::LoopbackPage> pages = tarvik::ListPages(RecordsPerPage);
    pages.insert(pages.begin(),
                 {"/built.htm", [](const std::vector<std::string>&) {
                      return tarvik::test::LoopbackReply{
                          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>列表</title>"
                          "<style>li { color: #333; }</style></head><body><ul id=\"list\"></ul>"
                          "<script>var data = ['第一条', '第二条', '第三条'];"
                          "document.getElementById('list').innerHTML = data.map(function (d) {"
                          " return '<li>' + d + '</li>'; }).join('') + '<p>共 3 条</p>';"
                          "</script></body></html>",
                          "text/html; charset=utf-8"};
                  }});
    return pages;
}

} // namespace

int main(int argc, char** argv) {
    tarvik::TarvikApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvik_window_shots OUT_DIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_out);
    tarvik::test::LoopbackSite site(Pages(), PageDelayMs);
    tarvik::GuiInstallation demo;
    demo.CopyHelp();
    const int news = demo.AddTask("学校新闻", 0, tarvik::ListPagesUrl(site), "1", "3");
    const int forum = demo.AddTask("论坛帖子", 0, tarvik::ListPagesUrl(site), "1", "400");
    for (int task : {news, forum}) {
        demo.AddRule(task, 0, 0, "标题", "<li>", "</li>");
    }
    // The forum ran for a while before the program was closed.
    tarvik::TaskOptions::Write(demo.Db(), std::to_string(forum), tarvik::TaskOptions::Elapsed,
                               "1:23:45");
    tarvik::TMainFrm* main = demo.Start();
    if (main == nullptr) {
        return 1;
    }
    TaskListView* list = demo.TaskLists();

    // The main window: the resumed task counts on from its time, its log follows.
    Select(list, news);
    main->Action(QStringLiteral("StartTask"))->trigger();
    QTest::qWaitFor(
        [&] { return TaskListView::Status(list->RowsOf(QString::number(news))[0]) == 2; }, WaitMs);
    Select(list, forum);
    main->Action(QStringLiteral("StartTask"))->trigger();
    const auto* tabs = main->findChild<QTabBar*>(QStringLiteral("TiSelect"));
    QTest::qWaitFor([&] { return tabs->count() >= 4; }, WaitMs);
    QTest::qWait(2500);
    Shoot("main-elapsed-and-log.png");
    main->Action(QStringLiteral("PauseTask"))->trigger();
    QTest::qWait(SettleMs);

    // The page source viewer: header lines, then the rendered source.
    main->Action(QStringLiteral("T_GetWeb"))->trigger();
    QWidget* source = main->findChild<QWidget*>(QStringLiteral("TWebSourceFrm"));
    source->resize(760, 520);
    source->move(130, 80);
    auto* url = source->findChild<QLineEdit*>(QStringLiteral("Url"));
    auto* memo = source->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    url->setText(QString::fromStdString(site.Base()) + QStringLiteral("/built.htm"));
    source->findChild<QRadioButton*>(QStringLiteral("R2"))->click();
    source->findChild<QCheckBox*>(QStringLiteral("C1"))->click();
    source->findChild<QCheckBox*>(QStringLiteral("C2"))->click();
    QTest::qWaitFor([&] { return memo->toPlainText().startsWith(QStringLiteral("HTTP/")); },
                    WaitMs);
    Shoot("source-header-lines.png");
    source->findChild<QRadioButton*>(QStringLiteral("SourceRendered"))->click();
    QTest::qWait(50);
    Shoot("source-rendering.png");
    QTest::qWaitFor([&] { return memo->toPlainText().contains(QStringLiteral("<li>")); }, WaitMs);
    Shoot("source-rendered.png");
    source->close();

    // The data window's menu: the merge entry apart from the exports.
    Select(list, news);
    main->UpdateTaskActions();
    WhileModal(
        [main] { main->Action(QStringLiteral("viewReport"))->trigger(); },
        [](QWidget& data) {
            auto* bar = data.findChild<QMenuBar*>(QStringLiteral("MainMenu1"));
            QMenu* menu = bar->actions().constFirst()->menu();
            QTimer::singleShot(0, [&data, menu] {
                Shoot("data-menu.png");
                menu->close();
                // The CSV export's dialog: the task's name, in the last folder.
                WhileModal(
                    [&data] { data.findChild<QAction*>(QStringLiteral("ExportCsv1"))->trigger(); },
                    [&data](QWidget& dialog) {
                        Shoot("export-dialog.png");
                        static_cast<QDialog&>(dialog).reject();
                        QTimer::singleShot(0, &data, [&data] { data.close(); });
                    });
            });
            menu->popup(
                bar->mapToGlobal(bar->actionGeometry(bar->actions().constFirst()).bottomLeft()));
        });

    // Saving a task to a file: its name is proposed.
    const QString tsk = QDir(demo.Dir()).filePath(QStringLiteral("学校新闻.tsk"));
    WhileModal([main] { main->Action(QStringLiteral("Save_Task"))->trigger(); },
               [tsk](QWidget& dialog) {
                   Shoot("save-task-dialog.png");
                   auto& files = static_cast<QFileDialog&>(dialog);
                   files.selectFile(tsk);
                   // Then where the task went.
                   tarvik::test::WhenShown(
                       tarvik::test::ModalWindow("QMessageBox"),
                       [](QWidget& box) {
                           Shoot("task-saved.png");
                           box.close();
                       },
                       [] { ++g_failures; });
                   static_cast<QDialog&>(files).accept();
               });

    // Opening it again: its name is taken.
    WhileModal([main] { main->Action(QStringLiteral("Open_Task"))->trigger(); },
               [tsk](QWidget& dialog) {
                   auto& files = static_cast<QFileDialog&>(dialog);
                   files.selectFile(tsk);
                   tarvik::test::WhenShown(
                       tarvik::test::ModalWindow("QMessageBox"),
                       [](QWidget& box) {
                           Shoot("same-name-question.png");
                           box.close();
                       },
                       [] { ++g_failures; });
                   static_cast<QDialog&>(files).accept();
               });

    // A very large task saved in the editor, under a per-host delay of one second.
    tarvik::FetchSettings siteSettings = tarvik::AppSettings::Global().SiteSettings();
    siteSettings.hostDelayMs = 1000;
    tarvik::AppSettings::Global().SetSiteSettings(siteSettings);
    Select(list, news);
    main->UpdateTaskActions();
    WhileModal([main] { main->Action(QStringLiteral("EditTask"))->trigger(); },
               [](QWidget& editor) {
                   editor.findChild<QLineEdit*>(QStringLiteral("dUrle"))
                       ->setText(QStringLiteral("100000000"));
                   tarvik::test::WhenShown(
                       tarvik::test::ModalWindow("QMessageBox"),
                       [&editor](QWidget& box) {
                           Shoot("large-task-question.png");
                           box.close();
                           QTimer::singleShot(0, &editor, [&editor] { editor.close(); });
                       },
                       [] { ++g_failures; });
                   editor.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
               });
    // The task editor's two pages, at the size it opens with.
    WhileModal([main] { main->Action(QStringLiteral("EditTask"))->trigger(); },
               [](QWidget& editor) {
                   auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("aTaskInfo"));
                   pages->setCurrentIndex(0);
                   Shoot("task-editor-basic.png");
                   pages->setCurrentIndex(1);
                   Shoot("task-editor-rules.png");
                   pages->setCurrentIndex(0);
                   static_cast<QDialog&>(editor).reject();
               });
    // A new task with fields the editor refuses, each saying why.
    WhileModal(
        [main] { main->Action(QStringLiteral("NewTask"))->trigger(); },
        [](QWidget& editor) {
            editor.findChild<QLineEdit*>(QStringLiteral("dUrl"))
                ->setText(QStringLiteral("http://example.com/list_*.htm"));
            editor.findChild<QLineEdit*>(QStringLiteral("dUrlb"))->setText(QStringLiteral("abc"));
            editor.findChild<QLineEdit*>(QStringLiteral("dUrle"))->setText(QStringLiteral("10"));
            Shoot("task-editor-refused.png");
            static_cast<QDialog&>(editor).reject();
        });
    // The options.
    WhileModal([main] { main->findChild<QAction*>(QStringLiteral("O2"))->trigger(); },
               [](QWidget& options) {
                   Shoot("options.png");
                   static_cast<QDialog&>(options).reject();
               });
    main->close();
    tarvik::BrowserPool::Process().Shutdown();
    return g_failures == 0 ? 0 : 1;
}
