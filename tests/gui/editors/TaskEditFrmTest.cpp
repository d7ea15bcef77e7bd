// The task editor driven through its controls: the completeness check, key-field marks, the
// stored order of the rules, the discarding of gathered data after an edit, and the rule tree's
// selection that stays visible.
#include "AppSettings.h"
#include "EditorFixture.h"
#include "TRuleEditFrm.h"
#include "TTaskEditFrm.h"
#include "TaskEditCommands.h"
#include "TaskOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <filesystem>

using namespace tarvik;
using namespace tarvik::test;

namespace {

// The class name given to WhileModal for the rule editor, together with one lambda that drives the
// open dialog and one that opens it.
constexpr const char* RuleEditorClass = "tarvik::TRuleEditFrm";

// One rule as typed into the rule editor: type 0 data, 1 page, 2 fixed; key ticks bKey; method is
// the rlSelType index; selector is typed whatever the method.
struct RuleInput {
    int type;
    const char* name;
    bool key = false;
    int method = 0; // the extraction method: markers, CSS or XPath
    const char* selector = "";
};

// Pairs a task editor with the rule editor it opens. ruleEditor is declared first because members
// are built in declaration order and taskEditor takes it in its constructor; they are destroyed in
// the reverse order.
class Editors {
public:
    explicit Editors(EditorFixture& fixture) : taskEditor(ruleEditor) {
        // Saves go to the fixture's main database, the one fixture.Column reads back.
        taskEditor.SetConnection(&fixture.Main());
    }
    TRuleEditFrm ruleEditor;
    TTaskEditFrm taskEditor;

    QTreeWidget& Tree() { return Child<QTreeWidget>(taskEditor, "V1"); }
    QPushButton& Ok() { return Child<QPushButton>(taskEditor, "OkBtn"); }
    // The rule tree holds one top-level root; rules hang under it, and pages can hold rules of
    // their own.
    QTreeWidgetItem& Root() { return *Tree().topLevelItem(0); }

    // Making a node current drives which buttons are enabled and where the next rule is added.
    void Select(QTreeWidgetItem& node) { Tree().setCurrentItem(&node); }

    // Fills the rule editor through its controls and confirms it.
    void AddRule(const RuleInput& rule) {
        // The markers are always filled, even for a selector rule or a fixed rule (where rlBegin
        // is the value), so a rule's completeness never depends on them; the method and selector
        // come after the markers.
        WhileModal(
            RuleEditorClass,
            [&rule](QWidget& editor) {
                Child<QRadioButton>(editor, rule.type == 0   ? "G2_0"
                                            : rule.type == 1 ? "G2_1"
                                                             : "G2_2")
                    .click();
                Child<QLineEdit>(editor, "rName").setText(QString::fromUtf8(rule.name));
                Child<QLineEdit>(editor, "rlBegin").setText(QStringLiteral("<b>"));
                Child<QLineEdit>(editor, "rlEnd").setText(QStringLiteral("</b>"));
                Child<QComboBox>(editor, "rlSelType").setCurrentIndex(rule.method);
                Child<QLineEdit>(editor, "rlSelector").setText(QString::fromUtf8(rule.selector));
                // bKey is set for every type, although only a data rule enables it.
                Child<QCheckBox>(editor, "bKey").setChecked(rule.key);
                Child<QPushButton>(editor, "okBtn").click();
            },
            [this] { Child<QPushButton>(taskEditor, "AddBtn").click(); });
    }

    // The task name is always "任务一"; from and to are the wildcard range for a "*" in the address.
    void FillBasics(const QString& url, const QString& from, const QString& to) {
        Child<QLineEdit>(taskEditor, "tName").setText(QStringLiteral("任务一"));
        Child<QLineEdit>(taskEditor, "dUrl").setText(url);
        Child<QLineEdit>(taskEditor, "dUrlb").setText(from);
        Child<QLineEdit>(taskEditor, "dUrle").setText(to);
    }
};

} // namespace

class TaskEditFrmTest final : public QObject {
    Q_OBJECT
private slots:
    void completenessCheck_data();
    void completenessCheck();
    void buttonsFollowTheSelection();
    void keyFieldMarkMoves();
    void savesRulesInDisplayOrder();
    void movingStaysAmongSiblings();
    void editReloadsAndDiscardsGatheredData();
    void newTaskStartsEmpty();
    void savingAnEditAsksBeforeDiscardingRecords_data();
    void savingAnEditAsksBeforeDiscardingRecords();
    void sizeIsKeptForTheNextShowing();
    void categoryChoicesShowTheTree();
    void unknownCategoryIsKept();
    void failedSaveStoresNothing();
    void ruleTreeKeepsItsSelectionVisible();
    void autoCharsetAndHeadersAreKept();
    void headerValuesWithLineBreaksAreRefused();
    void browserRenderingAndItsWaitTextAreKept();
    void scheduleIsKeptAndTurnedOff();
    void newTaskDetectsItsCharsetAndCleansNewRules();
    void largeTaskAsksBeforeSaving_data();
    void largeTaskAsksBeforeSaving();
    void editedTaskStartsItsRunningTimeAgain();
    void selectorRulesAreSavedWithoutMarkers();
    void recordSelectorIsCheckedAndKept();
};

// Each row sets the basic fields, whether a data rule is added besides the page and fixed rules,
// and which problem label should hold which reason.
void TaskEditFrmTest::completenessCheck_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("withDataRule");
    // The field that says why (empty: none, OK is enabled), its text, and what stands beside OK.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("okReason");
    const QString name = QStringLiteral("任务一");
    const QString star = QStringLiteral("http://127.0.0.1/p_*.htm");
    const QString plain = QStringLiteral("http://127.0.0.1/p.htm");
    // A page rule and a fixed rule alone are refused on V1Problem: at least one data rule is
    // needed.
    QTest::newRow("page and fixed rule only")
        << name << star << QStringLiteral("1") << QStringLiteral("9") << false
        << QStringLiteral("V1Problem")
        << QStringLiteral("至少要有一条数据规则（“添加...”，类型选“数据”）")
        << QStringLiteral("还不能新建：至少要有一条数据规则（在“数据搜集规则”页添加）");
    QTest::newRow("with a data rule") << name << star << QStringLiteral("1") << QStringLiteral("9")
                                      << true << QString() << QString() << QString();
    // With a "*" in the address both range ends must be integers; the refused end names its own
    // label, dUrlbProblem or dUrleProblem.
    QTest::newRow("star with 10/abc")
        << name << star << QStringLiteral("10") << QStringLiteral("abc") << true
        << QStringLiteral("dUrleProblem") << QStringLiteral("须为整数")
        << QStringLiteral("还不能新建：网址含通配符 *，通配符结束值须为整数");
    QTest::newRow("star with abc/10")
        << name << star << QStringLiteral("abc") << QStringLiteral("10") << true
        << QStringLiteral("dUrlbProblem") << QStringLiteral("须为整数")
        << QStringLiteral("还不能新建：网址含通配符 *，通配符起始值须为整数");
    // An empty end is refused just like a non-number.
    QTest::newRow("star with an empty end")
        << name << star << QStringLiteral("10") << QStringLiteral("") << true
        << QStringLiteral("dUrleProblem") << QStringLiteral("须为整数")
        << QStringLiteral("还不能新建：网址含通配符 *，通配符结束值须为整数");
    // Without a "*" the range texts are not checked at all, so "x" and "" pass.
    QTest::newRow("no star, any range texts")
        << name << plain << QStringLiteral("x") << QStringLiteral("") << true << QString()
        << QString() << QString();
    // An address of blanks only counts as empty.
    QTest::newRow("blank address")
        << name << QStringLiteral("  ") << QStringLiteral("1") << QStringLiteral("2") << true
        << QStringLiteral("dUrlProblem") << QStringLiteral("请填写目标网址")
        << QStringLiteral("还不能新建：请填写目标网址");
    QTest::newRow("blank name") << QStringLiteral(" ") << plain << QString() << QString() << true
                                << QStringLiteral("tNameProblem")
                                << QStringLiteral("请填写任务名称")
                                << QStringLiteral("还不能新建：请填写任务名称");
}

void TaskEditFrmTest::completenessCheck() {
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, withDataRule);
    QFETCH(QString, field);
    QFETCH(QString, reason);
    QFETCH(QString, okReason);
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(url, from, to);
    // Overrides the fixed name FillBasics set, so the blank-name row can be tried.
    Child<QLineEdit>(editors.taskEditor, "tName").setText(name);
    editors.AddRule({1, "@"});
    editors.AddRule({2, "来源"});
    if (withDataRule) {
        editors.AddRule({0, "标题"});
    }
    // Each rule is added directly under the root, giving two or three children.
    QCOMPARE(editors.Root().childCount(), withDataRule ? 3 : 2);
    QCOMPARE(editors.Ok().isEnabled(), field.isEmpty());
    // Every refused field says why beside it; the others say nothing.
    for (const char* note :
         {"tNameProblem", "dUrlProblem", "dUrlbProblem", "dUrleProblem", "V1Problem"}) {
        const QString expected = field == QLatin1String(note) ? reason : QString();
        QCOMPARE(Child<QLabel>(editors.taskEditor, note).text(), expected);
    }
    QCOMPARE(Child<QLabel>(editors.taskEditor, "OkProblem").text(), okReason);
}

// Added in order page, data, fixed, so child(0) is the page rule. Only the root and a page rule
// accept new rules; the root itself cannot be edited, deleted or moved.
void TaskEditFrmTest::buttonsFollowTheSelection() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.AddRule({1, "@"});
    editors.AddRule({0, "标题"});
    editors.AddRule({2, "来源"});
    struct Case {
        QTreeWidgetItem* node;
        bool add;
        bool others;
    };
    for (const Case& c :
         {Case{&editors.Root(), true, false}, Case{editors.Root().child(0), true, true},
          Case{editors.Root().child(1), false, true}, Case{editors.Root().child(2), false, true}}) {
        editors.Select(*c.node);
        QCOMPARE(Child<QPushButton>(editors.taskEditor, "AddBtn").isEnabled(), c.add);
        for (const char* name : {"EditBtn", "DelBtn", "UpBtn", "DownBtn"}) {
            QCOMPARE(Child<QPushButton>(editors.taskEditor, name).isEnabled(), c.others);
        }
    }
}

// The key data rule's node carries image index 4, a data rule without the mark 1, and the root 0.
// Ticking key on "乙" moves index 4 to it and leaves "甲" a plain data rule.
void TaskEditFrmTest::keyFieldMarkMoves() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.AddRule({0, "甲", true});
    QCOMPARE(editors.Root().child(0)->data(0, TTaskEditFrm::ImageIndexRole).toInt(), 4);
    editors.AddRule({0, "乙", true});
    QCOMPARE(editors.Root().child(0)->data(0, TTaskEditFrm::ImageIndexRole).toInt(), 1);
    QCOMPARE(TTaskEditFrm::NodeRecord(*editors.Root().child(0)).rType, 0);
    QCOMPARE(editors.Root().child(1)->data(0, TTaskEditFrm::ImageIndexRole).toInt(), 4);
    QCOMPARE(editors.Root().data(0, TTaskEditFrm::ImageIndexRole).toInt(), 0);
}

// C is added before B1, yet rules are stored in tree order: A, the page, its child B1, then C. The
// page rule typed as "B" is stored under the name "@".
void TaskEditFrmTest::savesRulesInDisplayOrder() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.SetIsNewTask(true);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://127.0.0.1/p_*.htm"), QStringLiteral("1"),
                       QStringLiteral("3"));
    editors.AddRule({0, "A"});
    editors.AddRule({1, "B"});
    editors.AddRule({0, "C"});
    editors.Select(*editors.Root().child(1));
    editors.AddRule({0, "B1"});
    QVERIFY(editors.Ok().isEnabled());
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));

    // After a save of a new task, EditedTaskId holds the id it was given.
    const std::string task = std::to_string(editors.taskEditor.EditedTaskId());
    QCOMPARE(fixture.Column("Select name From tasklib"), std::string("任务一"));
    QCOMPARE(fixture.Column("Select id From tasklib"), task);
    QCOMPARE(fixture.Column("Select rName From rules order by id"), std::string("A,@,B1,C"));
    QCOMPARE(fixture.Column("Select tid From rules group by tid"), task);
    const std::string pageId = fixture.Column("Select id From rules where rType = 1");
    // B1 points at the page rule through fid; the three other rules have fid 0.
    QCOMPARE(fixture.Column("Select fid From rules where rName = 'B1'"), pageId);
    QCOMPARE(fixture.Column("Select fid From rules where fid <> " + pageId), std::string("0,0,0"));
    // bFull is stored as 1 because a new task starts with it ticked.
    QCOMPARE(fixture.Column("Select dUrlb || '-' || dUrle || '-' || bFull From tasklib"),
             std::string("1-3-1"));
}

// Up and Down move a node only among its siblings and carry its children along; at either end, or
// as an only child, they do nothing.
void TaskEditFrmTest::movingStaysAmongSiblings() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.AddRule({0, "A"});
    editors.AddRule({1, "B"});
    editors.Select(*editors.Root().child(1));
    editors.AddRule({0, "B1"});
    QTreeWidgetItem* b = editors.Root().child(1);
    editors.Select(*b);
    Child<QPushButton>(editors.taskEditor, "DownBtn").click(); // already last: nothing
    QCOMPARE(editors.Root().indexOfChild(b), 1);
    Child<QPushButton>(editors.taskEditor, "UpBtn").click();
    QCOMPARE(editors.Root().indexOfChild(b), 0);
    QCOMPARE(b->childCount(), 1);
    Child<QPushButton>(editors.taskEditor, "UpBtn").click(); // already first: nothing
    QCOMPARE(editors.Root().indexOfChild(b), 0);
    editors.Select(*b->child(0));
    Child<QPushButton>(editors.taskEditor, "UpBtn").click();
    QCOMPARE(b->child(0)->text(0), QStringLiteral("B1"));

    editors.Select(*b);
    // The fixture answers the next message box with Ok and records the text it showed.
    fixture.answer = QMessageBox::Ok;
    Child<QPushButton>(editors.taskEditor, "DelBtn").click();
    // The question names the page rule as "@", and deleting it also removes its child B1.
    QCOMPARE(fixture.messages.value(0), QStringLiteral("确实要删除规则[@]吗"));
    QCOMPARE(editors.Root().childCount(), 1);
    QCOMPARE(editors.Root().child(0)->text(0), QStringLiteral("A"));
}

// Loads a task whose two key rules, K1 under the page and K2 at the top, were both stored as type
// 3. Saving through EditTaskExecute rewrites the rules, deletes the task's result file and reports
// the task's id to the callback.
void TaskEditFrmTest::editReloadsAndDiscardsGatheredData() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("旧任务", 0);
    const std::int64_t page = fixture.AddRule(task, 0, 1, "@");
    fixture.AddRule(task, page, 3, "K1");
    fixture.AddRule(task, 0, 3, "K2");
    const std::string oldIds = fixture.Column("Select id From rules order by id");
    const std::string resultFile = fixture.DataFile("Task_" + std::to_string(task) + ".mdb");
    std::filesystem::copy_file(fixture.DataFile("empty_db.mdb"), resultFile);

    Editors editors(fixture);
    std::string removed;
    bool stored = false;
    WhileModal(
        "tarvik::TTaskEditFrm",
        [&](QWidget& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("任务编辑器 - 编辑任务"));
            QCOMPARE(Child<QLineEdit>(editor, "tName").text(), QStringLiteral("旧任务"));
            QCOMPARE(Child<QComboBox>(editor, "CharSet").currentIndex(), 1);
            QVERIFY(!Child<QCheckBox>(editor, "bFull").isChecked());
            QTreeWidgetItem& root = *Child<QTreeWidget>(editor, "V1").topLevelItem(0);
            // The last key field loaded keeps the mark.
            QCOMPARE(root.child(0)->child(0)->data(0, TTaskEditFrm::ImageIndexRole).toInt(), 1);
            QCOMPARE(root.child(1)->data(0, TTaskEditFrm::ImageIndexRole).toInt(), 4);
            // K2's repChar and repText, as the fixture stored them, survive the reload and the
            // save unchanged.
            QCOMPARE(TTaskEditFrm::NodeRecord(*root.child(1)).repChar, std::string("sep-K2"));
            Child<QPushButton>(editor, "OkBtn").click();
        },
        [&] {
            stored = TaskEditCommands::EditTaskExecute(
                editors.taskEditor, fixture.AppPath(), std::to_string(task),
                [&removed](const std::string& id) { removed = id; });
        });
    QVERIFY(stored);
    QCOMPARE(removed, std::to_string(task));
    QVERIFY(!std::filesystem::exists(resultFile));
    QCOMPARE(fixture.Column("Select rName From rules order by id"), std::string("@,K1,K2"));
    QCOMPARE(fixture.Column("Select rType From rules order by id"), std::string("1,0,3"));
    QCOMPARE(fixture.Column("Select repText From rules where rName = 'K2'"),
             std::string("a□b$x#@#y|"));
    // oldIds is in ascending order, so the text after its last comma is the highest old id; every
    // new id exceeds it, so the rules were inserted again rather than updated.
    QVERIFY(std::stoll(fixture.Column("Select min(id) From rules")) >
            std::stoll(oldIds.substr(oldIds.rfind(',') + 1)));
    // The edit updates the existing task instead of adding a second one.
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));
}

void TaskEditFrmTest::newTaskStartsEmpty() {
    // After an edit and after a save, 新建 offers an empty task, not the last one's fields.
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("旧任务", 0);
    fixture.AddRule(task, 0, 0, "T");
    Editors editors(fixture);
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(static_cast<int>(task));
    editors.taskEditor.show();
    // Some fields are changed before saving, so the new task shown next must not inherit them.
    Child<QPlainTextEdit>(editors.taskEditor, "tHeaders").setPlainText(QStringLiteral("A: 1"));
    Child<QCheckBox>(editors.taskEditor, "bFull").setChecked(false);
    QVERIFY(editors.Ok().isEnabled());
    editors.Ok().click();
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));
    editors.taskEditor.SetIsNewTask(true);
    editors.taskEditor.show();
    QCOMPARE(editors.taskEditor.windowTitle(), QStringLiteral("任务编辑器 - 新建任务"));
    QCOMPARE(editors.Ok().text(), QStringLiteral("新建"));
    for (const char* edit : {"tName", "dUrl", "dUrlb", "dUrle", "WaitFor"}) {
        QCOMPARE(Child<QLineEdit>(editors.taskEditor, edit).text(), QString());
    }
    QCOMPARE(Child<QPlainTextEdit>(editors.taskEditor, "tInfo").toPlainText(), QString());
    QCOMPARE(Child<QPlainTextEdit>(editors.taskEditor, "tHeaders").toPlainText(), QString());
    // A new task starts with bFull ticked, charset index 2 (auto-detect) and category index 0.
    QVERIFY(Child<QCheckBox>(editors.taskEditor, "bFull").isChecked());
    QCOMPARE(Child<QComboBox>(editors.taskEditor, "CharSet").currentIndex(), 2);
    QCOMPARE(Child<QComboBox>(editors.taskEditor, "tType").currentIndex(), 0);
    QCOMPARE(editors.Root().childCount(), 0);
    // So 新建 waits for a task of its own instead of storing a second one without rules.
    QVERIFY(!editors.Ok().isEnabled());
    // With name, address and rules all missing, only the name's reason is shown beside OK.
    QCOMPARE(Child<QLabel>(editors.taskEditor, "OkProblem").text(),
             QStringLiteral("还不能新建：请填写任务名称"));
}

// The records are placed in the task's result file; a question is asked only if there are any, and
// "否" must keep everything.
void TaskEditFrmTest::savingAnEditAsksBeforeDiscardingRecords_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("21 records, 是") << 21 << int(QMessageBox::Yes) << true;
    QTest::newRow("21 records, 否") << 21 << int(QMessageBox::No) << false;
    QTest::newRow("no records, no question") << 0 << int(QMessageBox::No) << true;
}

void TaskEditFrmTest::savingAnEditAsksBeforeDiscardingRecords() {
    QFETCH(int, records);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("旧任务", 0);
    fixture.AddRule(task, 0, 0, "T");
    const std::string resultFile = fixture.DataFile("Task_" + std::to_string(task) + ".mdb");
    std::filesystem::copy_file(fixture.DataFile("empty_db.mdb"), resultFile);
    {
        const auto result = fixture.Connect(resultFile);
        result->Execute("Create Table data (id INTEGER PRIMARY KEY AUTOINCREMENT, T TEXT)");
        for (int i = 0; i < records; ++i) {
            result->Execute("Insert Into data (T) Values ('x')");
        }
    }
    fixture.answer = static_cast<QMessageBox::StandardButton>(answer);
    Editors editors(fixture);
    bool stored = false;
    bool stillOpen = false;
    WhileModal(
        "tarvik::TTaskEditFrm",
        [&](QWidget& editor) {
            Child<QLineEdit>(editor, "tName").setText(QStringLiteral("新名字"));
            Child<QPushButton>(editor, "OkBtn").click();
            // Read straight after OK: after "否" the editor is still shown, and CancelBtn then
            // closes it so the modal run can end.
            stillOpen = editor.isVisible();
            if (stillOpen) {
                Child<QPushButton>(editor, "CancelBtn").click();
            }
        },
        [&] {
            stored = TaskEditCommands::EditTaskExecute(editors.taskEditor, fixture.AppPath(),
                                                       std::to_string(task), {});
        });
    QCOMPARE(stored, saved);
    QCOMPARE(stillOpen, !saved); // 否 leaves the editor open with the user's changes
    // The result file is deleted only when the edit is saved.
    QCOMPARE(std::filesystem::exists(resultFile), !saved);
    QCOMPARE(fixture.Column("Select name From tasklib"), std::string(saved ? "新名字" : "旧任务"));
    if (records > 0) {
        QCOMPARE(fixture.messages.size(), 1);
        // The question names the task by its new name and counts the 21 records.
        QCOMPARE(fixture.messages[0],
                 QStringLiteral("保存后，任务“新名字”已搜集的 21 条记录将被丢弃（任务以新的设置从头"
                                "搜集），且不能恢复。确定要保存吗？"));
    } else {
        QVERIFY(fixture.messages.isEmpty());
    }
}

void TaskEditFrmTest::sizeIsKeptForTheNextShowing() {
    EditorFixture fixture;
    // Points the global settings at the fixture's folder so the size is written to its options
    // file; it is reset at the end so other tests do not use it.
    AppSettings::Global().SetAppPath(fixture.AppPath());
    {
        Editors editors(fixture);
        editors.taskEditor.show();
        // The size is set 37 by 23 above the least, so a restored size cannot be mistaken for the
        // default.
        const QSize least = editors.taskEditor.minimumSize();
        QVERIFY(editors.taskEditor.maximumSize().width() > least.width()); // it can be sized
        editors.taskEditor.resize(least + QSize(37, 23));
        editors.taskEditor.reject();
    }
    // A new run of the program: the size comes from the options file.
    Editors editors(fixture);
    editors.taskEditor.show();
    const QSize kept = editors.taskEditor.size();
    editors.taskEditor.reject();
    QCOMPARE(kept, editors.taskEditor.minimumSize() + QSize(37, 23));
    AppSettings settings(fixture.AppPath());
    // The stored option text is the width and height joined by a comma.
    QCOMPARE(settings.ReadOptionText("Task_Editor", "", "Windows"),
             std::to_string(kept.width()) + "," + std::to_string(kept.height()));
    AppSettings::Global().SetAppPath({});
}

void TaskEditFrmTest::newTaskDetectsItsCharsetAndCleansNewRules() {
    EditorFixture fixture;
    const std::int64_t old = fixture.AddTask("旧任务", 0);
    fixture.AddRule(old, 0, 0, "旧");
    Editors editors(fixture);
    editors.taskEditor.show();
    // A new task starts at charset index 2 and is stored with 2.
    QCOMPARE(Child<QComboBox>(editors.taskEditor, "CharSet").currentIndex(), 2);
    editors.FillBasics(QStringLiteral("http://h/p.htm"), QString(), QString());
    editors.AddRule({0, "新"});
    // The fixed rule is stored with both switches off, since the switches belong to data rules
    // alone.
    editors.AddRule({2, "固定"}); // the switches belong to data rules alone
    editors.Ok().click();
    QCOMPARE(fixture.Column("Select charset From tasklib where name = '任务一'"), std::string("2"));

    // The same editor, now pointed at the old task, saves it again unchanged.
    editors.taskEditor.SetIsNewTask(false); // the old task saved again
    editors.taskEditor.SetEditedTaskId(static_cast<int>(old));
    editors.taskEditor.show();
    editors.Ok().click();
    // Sorted by task then id, the old rule keeps 0 and 0, the new data rule has 1 and 1, and the
    // fixed rule 0 and 0.
    QCOMPARE(fixture.Column("Select rName||bEntity||bTrim From rules order by tid, id"),
             std::string("旧00,新11,固定00"));
}

// tType lists each category as its path from "@" and tTypeID holds the id at the same index, after
// the "所有任务" entry with id 0; with B under A, B is shown as "@ -> A -> B".
void TaskEditFrmTest::categoryChoicesShowTheTree() {
    EditorFixture fixture;
    const std::int64_t a = fixture.AddCategory("A", 0);
    fixture.AddCategory("B", a);
    fixture.AddCategory("C", 0);
    Editors editors(fixture);
    editors.taskEditor.show();
    QComboBox& names = Child<QComboBox>(editors.taskEditor, "tType");
    QComboBox& ids = Child<QComboBox>(editors.taskEditor, "tTypeID");
    QStringList shown;
    for (int i = 0; i < names.count(); ++i) {
        shown << names.itemText(i) + QLatin1Char('=') + ids.itemText(i);
    }
    QCOMPARE(shown.join(QLatin1Char('|')),
             QStringLiteral("所有任务=0|@ -> A=1|@ -> A -> B=2|@ -> C=3"));
}

// Category 99 is not in the list, so nothing is selected (-1), yet saving keeps 99 instead of
// changing the task's category.
void TaskEditFrmTest::unknownCategoryIsKept() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("别处的任务", 99);
    fixture.AddRule(task, 0, 0, "T");
    Editors editors(fixture);
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(static_cast<int>(task));
    editors.taskEditor.show();
    QCOMPARE(Child<QComboBox>(editors.taskEditor, "tType").currentIndex(), -1);
    editors.Ok().click();
    QCOMPARE(fixture.Column("Select cid From tasklib"), std::string("99"));
}

void TaskEditFrmTest::failedSaveStoresNothing() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.SetIsNewTask(true);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://127.0.0.1/p.htm"), QString(), QString());
    editors.AddRule({0, "A"});
    // Without the rules table the save cannot finish.
    fixture.Main().Execute("DROP TABLE rules");
    editors.Ok().click();
    QCOMPARE(fixture.messages.size(), 1);
    QVERIFY2(fixture.messages[0].startsWith(QStringLiteral("保存任务失败（")) &&
                 fixture.messages[0].endsWith(QStringLiteral("）")),
             qPrintable(fixture.messages[0]));
    // After the failure the editor stays open, EditedTaskId stays 0 and no task row is left.
    QVERIFY(editors.taskEditor.isVisible());
    QCOMPARE(editors.taskEditor.EditedTaskId(), 0);
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("0"));
}

// On a desktop whose inactive highlight differs (here grey), the rule tree still shows which
// rule the buttons act on while another control has the focus.
void TaskEditFrmTest::ruleTreeKeepsItsSelectionVisible() {
    // Restores the application palette when the function returns, including an early return from a
    // failed QCOMPARE.
    struct DesktopPalette {
        const QPalette saved = QApplication::palette();
        ~DesktopPalette() { QApplication::setPalette(saved); }
    } desktop;
    QPalette greyWhenInactive = desktop.saved;
    // Only the inactive highlight is changed, to light grey, so the tree must override exactly
    // that.
    greyWhenInactive.setColor(QPalette::Inactive, QPalette::Highlight, Qt::lightGray);
    QApplication::setPalette(greyWhenInactive);
    EditorFixture fixture;
    Editors editors(fixture);
    const QPalette& colours = editors.Tree().palette();
    // The tree's inactive highlight colours must match its active ones for both the background and
    // the text.
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        QCOMPARE(colours.color(QPalette::Inactive, role), colours.color(QPalette::Active, role));
    }
}

void TaskEditFrmTest::autoCharsetAndHeadersAreKept() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    auto& charset = Child<QComboBox>(editors.taskEditor, "CharSet");
    QCOMPARE(charset.itemText(2), QStringLiteral("自动检测"));
    charset.setCurrentIndex(2);
    // Trailing spaces and the empty line are meant to be dropped before storing.
    Child<QPlainTextEdit>(editors.taskEditor, "tHeaders")
        .setPlainText(QStringLiteral("Cookie: a=1  \n\nReferer: http://r/  \n"));
    editors.AddRule({0, "T"});
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    const std::string id = fixture.Column("Select id From tasklib");
    QCOMPARE(fixture.Column("Select charset From tasklib"), std::string("2"));
    // The headers are stored in taskopts as one "headers" option, one header per line, each ended
    // by a newline.
    QCOMPARE(fixture.Column("Select tid||'|'||name||'|'||value From taskopts"),
             id + "|headers|Cookie: a=1\nReferer: http://r/\n");

    editors.taskEditor.hide();
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(std::stoi(id));
    editors.taskEditor.show();
    // After the reload both the auto-detect charset and the tidied headers are shown.
    QCOMPARE(charset.currentIndex(), 2);
    QCOMPARE(Child<QPlainTextEdit>(editors.taskEditor, "tHeaders").toPlainText(),
             QStringLiteral("Cookie: a=1\nReferer: http://r/\n"));
}

void TaskEditFrmTest::browserRenderingAndItsWaitTextAreKept() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    // Index 0 downloads directly and 1 renders in a browser; WaitFor is enabled only for 1.
    auto& render = Child<QComboBox>(editors.taskEditor, "Render");
    auto& waitFor = Child<QLineEdit>(editors.taskEditor, "WaitFor");
    QCOMPARE(render.currentText(), QStringLiteral("直接下载"));
    QVERIFY(!waitFor.isEnabled());
    render.setCurrentIndex(1);
    QCOMPARE(render.currentText(), QStringLiteral("浏览器渲染"));
    QVERIFY(waitFor.isEnabled());
    waitFor.setText(QStringLiteral("共 10 条"));
    editors.AddRule({0, "T"});
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    // Browser rendering is stored as render=1 together with its wait text.
    QCOMPARE(fixture.Column("Select group_concat(name||'='||value, ';') From taskopts"),
             std::string("render=1;wait_for=共 10 条"));

    const std::string id = fixture.Column("Select id From tasklib");
    editors.taskEditor.hide();
    // The controls are reset before reloading so the values shown must come from storage.
    render.setCurrentIndex(0);
    waitFor.clear();
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(std::stoi(id));
    editors.taskEditor.show();
    QCOMPARE(render.currentIndex(), 1);
    QCOMPARE(waitFor.text(), QStringLiteral("共 10 条"));
    render.setCurrentIndex(0); // back to the fetcher: no setting is left
    editors.Ok().click();
    // Switching back to direct download removes both options, the wait text too.
    QCOMPARE(fixture.Column("Select count(*) From taskopts"), std::string("0"));
}

void TaskEditFrmTest::headerValuesWithLineBreaksAreRefused() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    // The second line starts with a space, which would continue the Cookie value onto another
    // line.
    Child<QPlainTextEdit>(editors.taskEditor, "tHeaders")
        .setPlainText(QStringLiteral("Cookie: a=1\n X-Injected: 1"));
    // Said under the box as it is typed, and again when saving.
    const QString beside = Child<QLabel>(editors.taskEditor, "tHeadersProblem").text();
    QVERIFY2(beside.contains(QStringLiteral("回车")), qPrintable(beside));
    editors.AddRule({0, "T"});
    editors.Ok().click();
    // Saving shows the same text as the label, stores no task and leaves the editor open.
    QCOMPARE(fixture.messages, QStringList{beside});
    Child<QPlainTextEdit>(editors.taskEditor, "tHeaders").setPlainText(QStringLiteral("A: 1"));
    // Valid headers clear the label at once.
    QCOMPARE(Child<QLabel>(editors.taskEditor, "tHeadersProblem").text(), QString());
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("0"));
    QVERIFY(editors.taskEditor.isVisible());
}

void TaskEditFrmTest::scheduleIsKeptAndTurnedOff() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    auto& kind = Child<QComboBox>(editors.taskEditor, "ScheduleKind");
    auto& time = Child<QTimeEdit>(editors.taskEditor, "ScheduleTime");
    auto& action = Child<QComboBox>(editors.taskEditor, "ScheduleAction");
    // With scheduling off, neither the time nor the action can be set.
    kind.setCurrentIndex(0);
    QVERIFY(!time.isEnabled() && !action.isEnabled());
    kind.setCurrentIndex(2); // daily
    QVERIFY(time.isEnabled() && action.isEnabled());
    // A daily schedule does not use ScheduleMinutes.
    QVERIFY(!Child<QSpinBox>(editors.taskEditor, "ScheduleMinutes").isEnabled());
    time.setTime(QTime(7, 45));
    Child<QCheckBox>(editors.taskEditor, "ScheduleDay1").setChecked(true);
    Child<QCheckBox>(editors.taskEditor, "ScheduleDay5").setChecked(true);
    action.setCurrentIndex(1); // 增量更新
    editors.AddRule({0, "T"});
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    const std::string id = fixture.Column("Select id From tasklib");
    // Kind 2, 07:45, days 1 and 5 and action index 1 are stored as "daily 07:45 1,5" and "update".
    QCOMPARE(fixture.Column("Select group_concat(name||'='||value, ';') From taskopts"),
             std::string("schedule=daily 07:45 1,5;schedule_action=update"));

    editors.taskEditor.hide();
    // Another kind is chosen before the reload so the stored schedule must replace it.
    kind.setCurrentIndex(1); // the stored schedule is shown again on editing
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(std::stoi(id));
    editors.taskEditor.show();
    QCOMPARE(kind.currentIndex(), 2);
    QCOMPARE(time.time(), QTime(7, 45));
    QVERIFY(Child<QCheckBox>(editors.taskEditor, "ScheduleDay5").isChecked());
    QVERIFY(!Child<QCheckBox>(editors.taskEditor, "ScheduleDay2").isChecked());
    QCOMPARE(action.currentIndex(), 1);
    kind.setCurrentIndex(0);
    editors.Ok().click();
    // Turning scheduling off removes both schedule options.
    QCOMPARE(fixture.Column("Select count(*) From taskopts"), std::string("0"));
}

// The page count is |to - from| + 1. Up to 10,000 pages no question is asked. The least time is
// (pages - 1) × delay; e.g. 10,000 gaps of 1,000 ms are 10,000 s, shown as 2 h 46 min 40 s.
void TaskEditFrmTest::largeTaskAsksBeforeSaving_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("delayMs");
    // The texts the question holds, separated by "|"; empty: no question.
    QTest::addColumn<QString>("question");
    const QString url = QStringLiteral("http://h/p*.htm");
    QTest::newRow("10,000 pages: saved without a word")
        << url << QStringLiteral("1") << QStringLiteral("10000") << 1000 << QString();
    QTest::newRow("10,001 pages: the least time of the counting")
        << url << QStringLiteral("1") << QStringLiteral("10001") << 1000
        << QStringLiteral("共有 10,001 个网页|同一网站请求间隔 1,000 毫秒|"
                          "至少需要 2 小时 46 分钟 40 秒");
    // Counting downwards from 20,000 to 1 still gives 20,000 pages; 19,999 gaps of 250 ms are
    // 4,999.75 s, shown as 1 h 23 min 20 s.
    QTest::newRow("downwards, a quarter second apart")
        << url << QStringLiteral("20000") << QStringLiteral("1") << 250
        << QStringLiteral("共有 20,000 个网页|至少需要 1 小时 23 分钟 20 秒");
    // 99,999,999 s splits into 1,157 days (99,964,800 s) with 35,199 s left: 9 h, 46 min and 39 s.
    QTest::newRow("a hundred million pages over days")
        << url << QStringLiteral("1") << QStringLiteral("100000000") << 1000
        << QStringLiteral("共有 100,000,000 个网页|至少需要 1,157 天 9 小时 46 分钟 39 秒");
    // With no delay no least time is given, only a warning that counting takes longer with more
    // pages.
    QTest::newRow("no delay: no least time")
        << url << QStringLiteral("1") << QStringLiteral("100000000") << 0
        << QStringLiteral("共有 100,000,000 个网页|网页越多，计数用时越长");
    // A "*" in the host spreads the pages over many hosts, each with its own delay, so no least
    // time is given.
    QTest::newRow("the wildcard in the host: a delay per host")
        << QStringLiteral("http://s*.h/p.htm") << QStringLiteral("1") << QStringLiteral("20000")
        << 1000 << QStringLiteral("共有 20,000 个网页|网页越多，计数用时越长");
    // Without a "*" the range texts are markers for links on a list page, so no pages are counted
    // and nothing is asked.
    QTest::newRow("a list page: its pages are not known yet")
        << QStringLiteral("http://h/list.htm") << QStringLiteral("<a href=\"")
        << QStringLiteral("\">") << 1000 << QString();
}

void TaskEditFrmTest::largeTaskAsksBeforeSaving() {
    QFETCH(QString, url);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, delayMs);
    QFETCH(QString, question);
    EditorFixture fixture;
    // The host delay is set through the global site settings and restored at the end.
    const FetchSettings before = AppSettings::Global().SiteSettings();
    FetchSettings site = before;
    site.hostDelayMs = delayMs;
    AppSettings::Global().SetSiteSettings(site);
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(url, from, to);
    editors.AddRule({0, "T"});
    // First the question is answered "No".
    fixture.answer = QMessageBox::No;
    editors.Ok().click();
    if (question.isEmpty()) {
        QVERIFY(fixture.messages.isEmpty());
        QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
        QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("1"));
    } else {
        QCOMPARE(fixture.messages.size(), 1);
        for (const QString& part : question.split(QLatin1Char('|'))) {
            QVERIFY2(fixture.messages[0].contains(part), qPrintable(fixture.messages[0]));
        }
        // The "至少" phrase appears only in rows that expect a least time.
        QCOMPARE(fixture.messages[0].contains(QStringLiteral("至少")),
                 question.contains(QStringLiteral("至少")));
        // No: nothing is stored, and the editor stays open for a smaller range.
        QVERIFY(editors.taskEditor.isVisible());
        QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("0"));
        fixture.answer = QMessageBox::Yes;
        editors.Ok().click();
        // OK asks again, so a second message is counted, and "Yes" saves the range exactly as
        // typed.
        QCOMPARE(fixture.messages.size(), 2);
        QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
        QCOMPARE(fixture.Column("Select dUrlb || '-' || dUrle From tasklib"),
                 (from + QLatin1Char('-') + to).toStdString());
    }
    AppSettings::Global().SetSiteSettings(before);
}

void TaskEditFrmTest::editedTaskStartsItsRunningTimeAgain() {
    EditorFixture fixture;
    const std::int64_t task = fixture.AddTask("旧任务", 0);
    fixture.AddRule(task, 0, 0, "T");
    const std::string id = std::to_string(task);
    // The task's stored running time is set before the edit.
    TaskOptions::Write(fixture.Main(), id, TaskOptions::Elapsed, "5:6:7");
    Editors editors(fixture);
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(static_cast<int>(task));
    editors.taskEditor.show();
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    // Saving the edit clears the running time, so the edited task counts from zero.
    QCOMPARE(TaskOptions::Read(fixture.Main(), id, TaskOptions::Elapsed), std::string());
}

// A rule cut by selector is stored with its method and selector and no markers, and an edit
// shows it again as it was.
void TaskEditFrmTest::selectorRulesAreSavedWithoutMarkers() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    // AddRule fills the markers for every rule; the two selector rules must be stored without
    // them.
    editors.AddRule({0, "标题", false, 1, "li > a::text"});
    // The root is selected so the page rule is added beside the first rule rather than under it.
    editors.Select(editors.Root());
    editors.AddRule({1, "@", false, 2, "//li/a/@href"});
    editors.Select(*editors.Root().child(1));
    // A data rule by markers, marked as key, goes under the page rule.
    editors.AddRule({0, "正文", true, 0});
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    // The selector rules store empty markers, and the marker rule stores its markers with an empty
    // selector; ifnull turns a NULL into an empty text.
    QCOMPARE(fixture.Column("Select rName||'|'||rlSelType||'|'||ifnull(rlSelector, '')||'|'||"
                            "ifnull(rlBegin, '')||'|'||ifnull(rlEnd, '') From rules order by id"),
             std::string("标题|1|li > a::text||,@|2|//li/a/@href||,正文|0||<b>|</b>"));

    const std::string id = fixture.Column("Select id From tasklib");
    editors.taskEditor.hide();
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(std::stoi(id));
    editors.taskEditor.show();
    const RlTNode& title = TTaskEditFrm::NodeRecord(*editors.Root().child(0));
    QCOMPARE(title.rlSelType, 1);
    QCOMPARE(title.rlSelector, std::string("li > a::text"));
    // Editing the first rule opens the rule editor showing its method and selector; BitBtn2 closes
    // it without storing anything.
    editors.Select(*editors.Root().child(0));
    WhileModal(
        RuleEditorClass,
        [](QWidget& editor) {
            QCOMPARE(Child<QComboBox>(editor, "rlSelType").currentIndex(), 1);
            QCOMPARE(Child<QLineEdit>(editor, "rlSelector").text(), QStringLiteral("li > a::text"));
            Child<QPushButton>(editor, "BitBtn2").click();
        },
        [&editors] { Child<QPushButton>(editors.taskEditor, "EditBtn").click(); });
}

// The record selector: none, CSS or XPath with its text, checked as typed; a task is not saved
// with one that cannot be read, and none leaves no setting.
void TaskEditFrmTest::recordSelectorIsCheckedAndKept() {
    EditorFixture fixture;
    Editors editors(fixture);
    editors.taskEditor.show();
    // The tab holding the record selector is shown, so the visibility checks can pass.
    Child<QTabWidget>(editors.taskEditor, "aTaskInfo").setCurrentIndex(1);
    editors.FillBasics(QStringLiteral("http://h/p*.htm"), QStringLiteral("1"), QStringLiteral("2"));
    editors.AddRule({0, "标题", false, 1, "a::text"});
    QCOMPARE(Child<QLabel>(editors.taskEditor, "LabelRecordSel").text(),
             QStringLiteral("记录选择器"));
    auto& type = Child<QComboBox>(editors.taskEditor, "RecordSelType");
    auto& text = Child<QLineEdit>(editors.taskEditor, "RecordSelector");
    auto& problem = Child<QLabel>(editors.taskEditor, "RecordSelectorProblem");
    QCOMPARE(type.count(), 3);
    // Index 0, none, disables the selector text.
    QCOMPARE(type.currentText(), QStringLiteral("无"));
    QVERIFY(!text.isEnabled());
    type.setCurrentIndex(1);
    QVERIFY(text.isEnabled());
    // keyClicks types one character at a time, so the text is checked after each one; "ul.list >"
    // ends with a combinator and cannot be read.
    QTest::keyClicks(&text, QStringLiteral("ul.list >"));
    QVERIFY(problem.isVisible());
    QVERIFY(!problem.text().isEmpty());
    // Saving is refused with a message and no task is stored.
    editors.Ok().click();
    QCOMPARE(fixture.messages.size(), 1);
    QVERIFY(fixture.messages[0].startsWith(QStringLiteral("记录选择器有误：")));
    QCOMPARE(fixture.Column("Select count(*) From tasklib"), std::string("0"));

    // Typing " li" completes the selector and hides the reason.
    QTest::keyClicks(&text, QStringLiteral(" li"));
    QVERIFY(!problem.isVisible());
    editors.Ok().click();
    QCOMPARE(editors.taskEditor.result(), int(QDialog::Accepted));
    // The CSS choice is stored as record_sel_type=1 with its text.
    QCOMPARE(fixture.Column("Select group_concat(name||'='||value, ';') From taskopts"),
             std::string("record_sel_type=1;record_selector=ul.list > li"));

    const std::string id = fixture.Column("Select id From tasklib");
    editors.taskEditor.hide();
    // The controls are reset before the reload so the values shown must come from storage.
    type.setCurrentIndex(0);
    text.clear();
    editors.taskEditor.SetIsNewTask(false);
    editors.taskEditor.SetEditedTaskId(std::stoi(id));
    editors.taskEditor.show();
    QCOMPARE(type.currentIndex(), 1);
    QCOMPARE(text.text(), QStringLiteral("ul.list > li"));
    text.setText(QStringLiteral("ul >"));
    QVERIFY(problem.isVisible());
    // Choosing none clears the check on the unreadable "ul >", and saving leaves no record
    // selector options.
    type.setCurrentIndex(0); // none: nothing is checked and no setting is left
    QVERIFY(!problem.isVisible());
    QVERIFY(!text.isEnabled());
    editors.Ok().click();
    QCOMPARE(fixture.Column("Select count(*) From taskopts"), std::string("0"));
}

// Runs every private slot under a test application; the .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_MAIN(TaskEditFrmTest)
#include "TaskEditFrmTest.moc"
