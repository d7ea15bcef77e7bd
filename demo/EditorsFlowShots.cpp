// A new user's way through the editors on a temporary installation, with a picture of every
// dialog on the way: a category, a task with a page rule (and its child), a data rule and a
// fixed value, saved, written to a task file and opened again; then options and compaction.
//   tarvik_editors_shots OUTPUT_DIR
#include "CompactDatabase.h"
#include "EditorFixture.h"
#include "TOptionFrm.h"
#include "TRuleEditFrm.h"
#include "TTaskEditFrm.h"
#include "TaskFileCommands.h"
#include "TtaskTypeFrm.h"

#include "AppSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// All Shot calls share these: the output directory, and a counter that numbers the pictures in the
// order they are taken.
QString g_outDir;
int g_shot = 0;

// processEvents first, so text set just before is painted. The file name is the counter, two
// digits wide, then the name: the third shot, "rule-page", is saved as OUT/03-rule-page.png. Each
// path is printed to stdout.
void Shot(QWidget& window, const char* name) {
    QApplication::processEvents();
    const QString file = QStringLiteral("%1/%2-%3.png")
                             .arg(g_outDir)
                             .arg(++g_shot, 2, 10, QLatin1Char('0'))
                             .arg(QString::fromUtf8(name));
    window.grab().save(file);
    std::cout << file.toStdString() << "\n";
}

// type is the object name of the radio button to click in the rule dialog. A null oldText means no
// replacement pair is added.
struct Rule {
    const char* type;
    const char* name;
    const char* begin;
    const char* end;
    const char* oldText;
};

// The last lambda clicks the editor's AddBtn, which opens a dialog of the named class. The middle
// lambda fills that dialog, shoots it and confirms it with okBtn while it is up.
void AddRule(TTaskEditFrm& editor, const Rule& rule, const char* shotName) {
    WhileModal(
        "tarvik::TRuleEditFrm",
        [&rule, shotName](QWidget& dialog) {
            Child<QRadioButton>(dialog, rule.type).click();
            Child<QLineEdit>(dialog, "rName").setText(QString::fromUtf8(rule.name));
            Child<QLineEdit>(dialog, "rlBegin").setText(QString::fromUtf8(rule.begin));
            Child<QLineEdit>(dialog, "rlEnd").setText(QString::fromUtf8(rule.end));
            // The replacement pair is added before the shot, so the picture shows it in the list.
            if (rule.oldText != nullptr) {
                Child<QPlainTextEdit>(dialog, "bText")
                    .setPlainText(QString::fromUtf8(rule.oldText));
                Child<QPlainTextEdit>(dialog, "eText").setPlainText(QStringLiteral("-"));
                Child<QPushButton>(dialog, "addBtn").click();
            }
            Shot(dialog, shotName);
            // After the extra shot, the scroll area goes back to rName, so the dialog is left as
            // it was first shown.
            if (std::string_view(rule.type) == "G2_0") { // the switches below the fold too
                auto& scroll = Child<QScrollArea>(dialog, "ScrollBox1");
                scroll.ensureWidgetVisible(&Child<QCheckBox>(dialog, "bTrim"));
                Shot(dialog, (std::string(shotName) + "-switches").c_str());
                scroll.ensureWidgetVisible(&Child<QLineEdit>(dialog, "rName"));
            }
            Child<QPushButton>(dialog, "okBtn").click();
        },
        [&editor] { Child<QPushButton>(editor, "AddBtn").click(); });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: tarvik_editors_shots OUTPUT_DIR\n";
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    EditorFixture fixture;
    // answer is the reply the fixture gives to message boxes; Ok lets each save go through.
    fixture.answer = QMessageBox::Ok;

    TtaskTypeFrm category;
    category.SetConnection(&fixture.Main());
    // PrepareNew puts the category dialog in its new-entry state before it is shown and filled.
    category.PrepareNew();
    category.show();
    Child<QLineEdit>(category, "typeName").setText(QStringLiteral("新闻"));
    Shot(category, "category-new");
    Child<QPushButton>(category, "okBtn").click();

    TRuleEditFrm ruleEditor;
    TTaskEditFrm task(ruleEditor);
    task.SetConnection(&fixture.Main());
    task.show();
    Child<QLineEdit>(task, "tName").setText(QStringLiteral("本地新闻"));
    Child<QComboBox>(task, "tType").setCurrentIndex(1);
    Child<QLineEdit>(task, "dUrl").setText(QStringLiteral("http://127.0.0.1:8080/list_*.htm"));
    Child<QLineEdit>(task, "dUrlb").setText(QStringLiteral("1"));
    Child<QLineEdit>(task, "dUrle").setText(QStringLiteral("3"));
    Child<QPlainTextEdit>(task, "tInfo").setPlainText(QStringLiteral("三页列表，每条新闻一页"));
    Shot(task, "task-basic");
    Child<QPushButton>(task, "Button1").click();
    // The first rule goes in at the top level. Making that rule (child 0 of the top item) current
    // puts the next rule under it, and making the top item current again puts the last two back at
    // the top level.
    AddRule(task, {"G2_1", "", "<a href=\"", "\"", nullptr}, "rule-page");
    QTreeWidget& tree = Child<QTreeWidget>(task, "V1");
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    AddRule(task, {"G2_0", "正文", "<div id=body>", "</div>", "&nbsp;"}, "rule-data-child");
    tree.setCurrentItem(tree.topLevelItem(0));
    AddRule(task, {"G2_0", "标题", "<h1>", "</h1>", nullptr}, "rule-data");
    AddRule(task, {"G2_2", "来源", "本地", "", nullptr}, "rule-fixed");
    tree.expandAll();
    Shot(task, "task-rules");
    Child<QPushButton>(task, "OkBtn").click();
    // The new task's id is known only after OkBtn has saved it.
    const std::string taskId = std::to_string(task.EditedTaskId());

    const std::string file = fixture.AppPath() + "本地新闻.tsk";
    // The task is written to a file in the installation directory and then opened from that file.
    // Because its name is still taken, the No answer keeps both tasks.
    TaskFileCommands::SaveToFile(&task, fixture.AppPath(), fixture.Main(), taskId, file);
    fixture.answer = QMessageBox::No; // the file's task has a taken name: both are kept
    // OpenFile returns the opened task's id as a string. The same editor is then pointed at that
    // task and shown again.
    const std::string opened = TaskFileCommands::OpenFile(&task, fixture.Main(), file);
    fixture.answer = QMessageBox::Ok;
    task.SetIsNewTask(false);
    task.SetEditedTaskId(std::stoi(opened));
    task.show();
    Child<QTreeWidget>(task, "V1").expandAll();
    Shot(task, "task-opened-from-file");
    task.hide();

    AppSettings settings(fixture.AppPath());
    TOptionFrm options(settings);
    options.show();
    Shot(options, "options");
    options.hide();

    // Compaction of main.mdb comes last, after every write to it.
    CompactDatabase::CompactAndReport(nullptr, fixture.Main(), fixture.DataFile("main.mdb"));
    std::cout << "task " << taskId << " opened again as " << opened
              << "; messages: " << fixture.messages.join(QStringLiteral(" / ")).toStdString()
              << "\n";
    // The flow passes only if exactly one message was collected from start to end.
    return fixture.messages.size() == 1 ? 0 : 1;
}
