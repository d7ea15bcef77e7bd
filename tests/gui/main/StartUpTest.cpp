// Start-up and the main window's frame: the failing main database, the window, every action
// with its caption, hint, shortcut and first state, the view toggles and the splash.
#include "GuiInstallation.h"

#include "AppSettings.h"
#include "DbError.h"
#include "FileFailure.h"
#include "StartUp.h"
#include "TMainFrm.h"
#include "TSplashFrm.h"

#include <QAction>
#include <QApplication>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTest>

#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace tarvik {

// Qt Test runs each private slot as one test case, in the order declared, and runs a slot that has
// a _data partner once for each row that partner adds.
class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void MissingMainDatabaseSaysSoAndShowsNoWindow();
    void DamagedMainDatabaseIsSaidWithItsPathAndNotWritten();
    void UnreadableMainDatabaseNamesWhatItCouldNotRead();
    void MainWindowComesUp();
    void Actions_data();
    void Actions();
    void ViewTogglesHideAndShowPanels();
    void HintsAreToolTipsAndTheStatusBarStaysEmpty();
    void LimitsComeFromTheOptionsFile_data();
    void LimitsComeFromTheOptionsFile();
    void AppDirFromArguments();
};

// Puts 100 'X' bytes over the start of an installed main database, so it no longer begins with an
// SQLite header. Start must fail, name the path in its message and leave the file exactly as it
// found it.
void StartUpTest::DamagedMainDatabaseIsSaidWithItsPathAndNotWritten() {
    GuiInstallation installation;
    const std::string main = installation.AppPath() + "data/main.mdb";
    {
        // Opening with in|out does not truncate the file, so only the first 100 bytes change and
        // the rest stays. The file must already exist, because this mode does not create it.
        std::fstream file(main, std::ios::in | std::ios::out | std::ios::binary);
        file.write(std::string(100, 'X').data(), 100);
    }
    // The snapshot is taken after the damage. The later comparison therefore shows that Start
    // wrote nothing, not that it restored anything.
    const std::string bytes = test::ReadFile(main);
    QString message;
    // The answer is set up before Start, because the box comes up during Start. message receives
    // the box's text.
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    // A null window is how Start reports that it gave up.
    QVERIFY(installation.Start() == nullptr);
    QCOMPARE(message,
             QStringLiteral("系统数据库被破坏，请重新安装本程序！（%1：文件头不是 SQLite 3 "
                            "数据库的文件头）")
                 .arg(QString::fromStdString(main)));
    QVERIFY(test::ReadFile(main) == bytes);
    // SQLite keeps a -wal file beside a database it uses in write-ahead-log mode. Its absence
    // shows no such connection was left on the damaged file.
    QVERIFY(!std::filesystem::exists(main + "-wal"));
}

// A data folder this user may not read (the tests run as root, who reads everything: the failure
// is made as SQLite reports it): nothing is said to be damaged, the file is named with the cause.
void StartUpTest::UnreadableMainDatabaseNamesWhatItCouldNotRead() {
    // OpenFailedText is called on its own, with no installation or window, so only the wording
    // built from settings and the error is checked.
    const AppSettings settings("/opt/tarvik/");
    const std::string main = "/opt/tarvik/data/main.mdb";
    // The error carries the raw SQLite text, a read-only fault kind, the folder and an EACCES
    // cause for the file. The expected message puts the cause first and the raw text in
    // parentheses at the end.
    const DbError unreadable("cannot open \"" + main + "\": unable to open database file",
                             StorageFaultKind::ReadOnly, "/opt/tarvik/data",
                             FileFailure::Cause(EACCES, main));
    QCOMPARE(QString::fromStdString(StartUp::OpenFailedText(settings, unreadable)),
             QStringLiteral("无法打开系统数据库：没有权限访问 /opt/tarvik/data/main.mdb，请检查它和"
                            "所在文件夹的权限，或换一个位置（cannot open "
                            "\"/opt/tarvik/data/main.mdb\": unable to open database file）"));
    // A failure without a cause of its own keeps the system's words.
    const DbError other("cannot open: something else");
    // Only the prefix is compared, so whatever follows it is free to vary.
    QVERIFY(QString::fromStdString(StartUp::OpenFailedText(settings, other))
                .startsWith(QStringLiteral("系统数据库被破坏，请重新安装本程序！")));
}

void StartUpTest::MissingMainDatabaseSaysSoAndShowsNoWindow() {
    // The false argument gives an installation without data/main.mdb, as the expected message
    // about the missing file shows.
    GuiInstallation installation(false);
    QString message;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &message);
    QVERIFY(installation.Start() == nullptr);
    // Nothing is damaged: the message names the file that is not there.
    QVERIFY2(message.startsWith(
                 QStringLiteral("无法打开系统数据库：找不到 %1data/main.mdb，该文件或文件夹不存在")
                     .arg(QString::fromStdString(installation.AppPath()))),
             qPrintable(message));
    // Other top-level widgets may remain, including hidden ones, but none may be a visible
    // TMainFrm.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QVERIFY2(!window->isVisible() || qobject_cast<TMainFrm*>(window) == nullptr,
                 "no main window after a failed start");
    }
}

// A normal start: title, size, first category, the splash going away, every named child, the
// panels' starting sizes and the large tool bar's captions.
void StartUpTest::MainWindowComesUp() {
    GuiInstallation installation;
    TMainFrm* main = installation.Start();
    QVERIFY(main != nullptr);
    QVERIFY(main->isVisible());
    QCOMPARE(main->windowTitle(), QStringLiteral("Tarvik网搜"));
    QCOMPARE(main->size(), QSize(780, 550));
    QCOMPARE(main->CurrentCategoryId(), 0); // the first activation loaded "所有任务"
    // QTRY_VERIFY processes events and retries until its timeout, because the splash may close
    // some time after the main window shows.
    QTRY_VERIFY(std::none_of(
        QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
        [](QWidget* window) { return qobject_cast<TSplashFrm*>(window) != nullptr; }));
    // Each name is looked up as a plain QObject, so widgets, menus, actions and the timer all
    // count. The failing name is reported.
    for (const char* name :
         {"ToolBar1",   "ToolBar2", "NavPan",    "ContentPan", "TaskPan",  "TaskInfoPan",
          "ADPan",      "V1",       "TaskLists", "TiShow",     "TiSelect", "Ad_Browser",
          "StatusBar1", "SP_1",     "SP_2",      "SP_3",       "Timer1",   "SpeedButton1",
          "Panel1",     "MenuFile", "MenuView",  "MenuTools",  "MenuHelp", "PopupMenu1",
          "PopupMenu2", "PM_Tree"}) {
        QVERIFY2(main->findChild<QObject*>(QLatin1String(name)) != nullptr, name);
    }
    QCOMPARE(main->findChild<QWidget*>(QStringLiteral("NavPan"))->width(), 180);
    QCOMPARE(main->findChild<QWidget*>(QStringLiteral("ADPan"))->width(), 156);
    QCOMPARE(main->findChild<QWidget*>(QStringLiteral("TaskInfoPan"))->height(), 143);
    // The large tool bar: short captions over the shared actions.
    const auto* toolBar = main->findChild<QToolBar*>(QStringLiteral("ToolBar2"));
    QStringList captions;
    // findChildren also returns buttons the tool bar makes for itself. The filter keeps only Btn_
    // buttons that carry an action, in the order findChildren yields them, which the expected list
    // follows.
    for (const QToolButton* button : toolBar->findChildren<QToolButton*>()) {
        if (button->defaultAction() != nullptr &&
            button->objectName().startsWith(QStringLiteral("Btn_"))) {
            captions << button->text();
            // 50 pixels, or what icon and caption need in the font and scale at hand.
            QCOMPARE(button->height(), std::max(50, button->sizeHint().height()));
        }
    }
    QCOMPARE(
        captions,
        (QStringList{QStringLiteral("新建"), QStringLiteral("开始"), QStringLiteral("更新"),
                     QStringLiteral("暂停"), QStringLiteral("删除"), QStringLiteral("源码"),
                     QStringLiteral("URL"), QStringLiteral("Base64"), QStringLiteral("帮助")}));
}

// Each row's tag is an action's objectName. Actions reads the tag back to find the action, so
// renaming an action breaks its row.
void StartUpTest::Actions_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<bool>("enabled");
    // After the first load of an empty list: the task-dependent actions are off.
    const auto row = [](const char* name, const char* caption, const char* hint,
                        QKeySequence shortcut, bool enabled) {
        QTest::newRow(name) << QString::fromUtf8(caption) << QString::fromUtf8(hint) << shortcut
                            << enabled;
    };
    row("NewTask", "新建(&N)...", "新建任务", QKeySequence(QStringLiteral("Ctrl+N")), true);
    row("StartTask", "开始(&S)", "开始任务", QKeySequence(QStringLiteral("Ctrl+S")), false);
    row("PauseTask", "暂停(&P)", "暂停任务", QKeySequence(QStringLiteral("Ctrl+P")), false);
    row("DeleteTask", "删除(&D)", "删除任务", QKeySequence(QStringLiteral("Ctrl+D")), false);
    row("RStartTask", "重新开始(&R)", "重新开始任务", QKeySequence(QStringLiteral("Ctrl+R")),
        false);
    // An empty QKeySequence stands for an action with no shortcut.
    row("RetryFailed", "重试失败的网页(&F)", "再次访问任务中失败的网页", QKeySequence(), false);
    row("UpdateTask", "增量更新(&U)", "增量更新任务：只搜集新的记录",
        QKeySequence(QStringLiteral("Ctrl+U")), false);
    row("StartAllTask", "全部开始(&A)", "开始所有任务", QKeySequence(QStringLiteral("F5")), true);
    row("PauseAllTask", "全部暂停(&B)", "暂停所有任务", QKeySequence(QStringLiteral("F6")), true);
    // The trailing spaces are part of the expected caption, and the comparison is exact.
    row("DeleteAllTask", "全部删除(&C)    ", "删除所有任务", QKeySequence(), true);
    row("EditTask", "编辑任务(&E)...", "编辑任务", QKeySequence(), false);
    row("viewReport", "查看搜集数据(&V)...", "查看任务执行后搜集到的数据", QKeySequence(), false);
    row("Open_Task", "打开(&O)...", "打开任务文件", QKeySequence(), true);
    row("Save_Task", "保存(&S)...", "保存任务到文件", QKeySequence(), false);
    row("Copy_Task", "复制(&C)...", "复制任务", QKeySequence(), false);
    row("DustBinRestore", "全部还原(&R)", "还原所有任务", QKeySequence(), true);
    row("DustBinEmpty", "清空回收站(&E)...", "删除回收站内所有任务", QKeySequence(), true);
    row("T_GetWeb", "查看网页源码(&V)...", "查看网页源码", QKeySequence(), true);
    row("T_Url", "URL编码(&U)...", "URL编码、解码工具", QKeySequence(), true);
    row("T_Base64", "Base64编码(&B)...", "Base64编码、解码工具", QKeySequence(), true);
    row("HelpCont", "使用帮助(&H)", "使用帮助", QKeySequence(), true);
}

// Runs once per row of Actions_data, each time on a fresh installation and window.
void StartUpTest::Actions() {
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, enabled);
    GuiInstallation installation;
    TMainFrm* main = installation.Start();
    const QList<QAction*> found =
        main->findChildren<QAction*>(QString::fromUtf8(QTest::currentDataTag()));
    // A second action with the same name would make the lookup ambiguous. Exactly one must exist.
    QCOMPARE(found.size(), 1); // one action, shared by menus and tool bars
    QAction* action = found.first();
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->isEnabled(), enabled);
}

void StartUpTest::HintsAreToolTipsAndTheStatusBarStaysEmpty() {
    GuiInstallation installation;
    TMainFrm* main = installation.Start();
    const auto* status = main->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    QVERIFY(status != nullptr);
    QCOMPARE(main->Action(QStringLiteral("StartAllTask"))->toolTip(),
             QStringLiteral("开始所有任务"));
    const QList<QAction*> actions = main->actions();
    QVERIFY(!actions.isEmpty());
    for (QAction* action : actions) {
        // showStatusText hands the action's status tip to the window. An empty bar afterwards
        // shows the hints live only in the tool tips.
        action->showStatusText(main); // what hovering it in a menu or on a tool bar does
        QVERIFY2(status->currentMessage().isEmpty(), qPrintable(action->objectName()));
    }
}

void StartUpTest::ViewTogglesHideAndShowPanels() {
    GuiInstallation installation;
    TMainFrm* main = installation.Start();
    struct Toggle {
        const char* item;
        std::vector<const char*> panels;
    };
    // Each view item is listed with the widgets it hides, so a splitter handle goes with its
    // panel.
    const Toggle toggles[] = {{"Menu_ShowNavPan", {"NavPan", "SP_1"}},
                              {"Menu_ShowTaskInfoPan", {"TaskInfoPan", "SP_2"}},
                              {"Menu_ShowToolBar", {"ToolBar2"}}};
    for (const Toggle& toggle : toggles) {
        auto* item = main->findChild<QAction*>(QLatin1String(toggle.item));
        QVERIFY(item->isChecked());
        // Triggering twice hides and then shows again. Each item therefore ends checked, and the
        // next toggle starts from the full layout.
        for (bool expected : {false, true}) {
            item->trigger();
            QCOMPARE(item->isChecked(), expected);
            for (const char* panel : toggle.panels) {
                QCOMPARE(main->findChild<QWidget*>(QLatin1String(panel))->isVisible(), expected);
            }
        }
    }
    // ToolBar1 has no toggle here and must still be shown after all the toggling.
    QVERIFY(main->findChild<QWidget*>(QStringLiteral("ToolBar1"))->isVisible());
    // The small button in the tree panel's header unticks the item.
    QTest::mouseClick(main->findChild<QToolButton*>(QStringLiteral("SpeedButton1")),
                      Qt::LeftButton);
    // The button hides the panel and also unchecks the menu item, so the two stay in step.
    QVERIFY(!main->findChild<QWidget*>(QStringLiteral("NavPan"))->isVisible());
    QVERIFY(!main->findChild<QAction*>(QStringLiteral("Menu_ShowNavPan"))->isChecked());
}

void StartUpTest::LimitsComeFromTheOptionsFile_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("runTasks");
    QTest::addColumn<int>("taskThreads");
    // With no file, the limits are 5 running tasks and 3 threads per task.
    QTest::newRow("no file") << QString() << 5 << 3;
    QTest::newRow("decimal") << QStringLiteral("[Options]\nMax_Run_Tasks=2\nMax_Task_Threads=7\n")
                             << 2 << 7;
    // 0x10 is read as hexadecimal, giving 16. "abc" is no number, so the thread limit falls back
    // to its default of 3.
    QTest::newRow("hex and junk") << QStringLiteral(
                                         "[Options]\nMax_Run_Tasks=0x10\nMax_Task_Threads=abc\n")
                                  << 16 << 3;
}

void StartUpTest::LimitsComeFromTheOptionsFile() {
    QFETCH(QString, ini);
    QFETCH(int, runTasks);
    QFETCH(int, taskThreads);
    GuiInstallation installation;
    // Dir is joined with a leading slash, whereas AppPath is used above with none before data/.
    const QString file = installation.Dir() + QStringLiteral("/data/option.ini");
    if (!ini.isEmpty()) {
        // out is closed when this block ends, so the text is flushed before Start reads it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ini.toUtf8());
    }
    QVERIFY(installation.Start() != nullptr);
    QCOMPARE(AppSettings::Global().MaxRunTasks(), runTasks);
    QCOMPARE(AppSettings::Global().MaxTaskThreads(), taskThreads);
    // Without rows to write, the file must still not exist after Start has read its options.
    QCOMPARE(QFile::exists(file), !ini.isEmpty()); // reading never makes the file
}

// Without --app-dir, the executable's folder is used. With it, the argument that follows wins.
void StartUpTest::AppDirFromArguments() {
    QCOMPARE(StartUp::AppDirFrom({QStringLiteral("tarvik")}),
             QCoreApplication::applicationDirPath());
    QCOMPARE(StartUp::AppDirFrom(
                 {QStringLiteral("tarvik"), QStringLiteral("--app-dir"), QStringLiteral("/opt/x")}),
             QStringLiteral("/opt/x"));
}

} // namespace tarvik

// QTEST_MAIN supplies main, creating the QApplication the widgets need. The .moc include is
// required because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tarvik::StartUpTest)
#include "StartUpTest.moc"
