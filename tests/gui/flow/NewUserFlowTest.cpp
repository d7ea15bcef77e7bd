// The whole way of a new user through the real main window, step by step, with a picture of the
// screen at each step: a category, a task with a list-page address and three rules (a page rule
// with a child rule for the detail pages, a title, a fixed value), a run against a loopback news
// site, the gathered records in the data browser and one in the viewer, the task saved to a task
// file and opened again as a second task with the same rule tree.
//   NewUserFlowTest [SHOT_FOLDER] [Qt Test options]
#include "Child.h"
#include "FlowPages.h"
#include "FlowShots.h"
#include "GuiInstallation.h"
#include "ModalWindows.h"
#include "UserHands.h"

#include "CategoryTree.h"
#include "DbConnection.h"
#include "Rule.h"
#include "TMainFrm.h"
#include "TTaskEditFrm.h"
#include "TarvikApplication.h"
#include "TaskListView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tarvik {

using test::Child;
using test::ModalWindow;
using test::PopupWindow;

namespace {

constexpr int ListPages = 3;
// 3 list pages × 4 items = 12 records expected from one run.
constexpr int Records = ListPages * FlowPages::ItemsPerPage;
constexpr int RunTimeoutMs = 60000;
constexpr int FileListWaitMs = 5000;
constexpr const char* CategoryName = "新闻";
constexpr const char* TaskName = "本地新闻";
constexpr const char* TaskFileName = "本地新闻.tsk";

// Set in main before the tests run; initTestCase hands it to FlowShots.
QString g_shotFolder;

// The rule a user enters in the rule editor: its type button and its texts.
struct RuleInput {
    // The object name of the radio button that picks the rule's type in the rule editor.
    const char* typeButton;
    const char* name;
    const char* begin;
    const char* end;
    // The picture's name, taken once the dialog is filled.
    const char* shot;
};

// A rule tree in pre-order, one line per rule: depth, type and every field the task keeps.
QStringList Lines(const RlTNode& rule, int depth) {
    // The first two args fill %1 and %2. The seven-string arg fills %3 to %9, and the last three
    // fill %10 to %12. For the page rule the result is "0|1|@|<a href=\"|\"||||||0|0".
    return {QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
                .arg(depth)
                .arg(rule.rType)
                .arg(QString::fromStdString(rule.rName), QString::fromStdString(rule.rlBegin),
                     QString::fromStdString(rule.rlEnd), QString::fromStdString(rule.bExt),
                     QString::fromStdString(rule.eExt), QString::fromStdString(rule.dHtml),
                     QString::fromStdString(rule.kHtml))
                .arg(QString::fromStdString(rule.repText))
                .arg(rule.bUrl)
                .arg(rule.bThunder)};
}

// Walks the editor's items in pre-order, turning each back into a rule with
// TTaskEditFrm::NodeRecord.
void EditorTreeLines(const QTreeWidgetItem& node, int depth, QStringList& lines) {
    for (int i = 0; i < node.childCount(); ++i) {
        lines << Lines(TTaskEditFrm::NodeRecord(*node.child(i)), depth);
        EditorTreeLines(*node.child(i), depth + 1, lines);
    }
}

// The task editor's rule tree below its root.
QStringList EditorTreeLines(const QWidget& editor) {
    QStringList lines;
    // Every rule hangs below the tree's single top item, so that item's children are depth 0.
    EditorTreeLines(*Child<QTreeWidget>(editor, "V1").topLevelItem(0), 0, lines);
    return lines;
}

// The stored rule tree of a task, read from the main database.
void StoredTreeLines(DbConnection& db, const std::string& taskId, const std::string& parent,
                     int depth, QStringList& lines) {
    // As in the tree of the other file, a level is read completely and its query leaves scope
    // before recursing.
    std::vector<std::pair<std::string, RlTNode>> level;
    {
        const auto rules = db.OpenQuery("Select * From rules where tid=" + taskId +
                                        " and fid=" + parent + " order by id");
        for (; !rules->Eof(); rules->Next()) {
            RlTNode rule;
            rule.rType = static_cast<std::int32_t>(rules->Int("rType"));
            // Each pair binds a column name to the string field it fills, so one loop reads all
            // eight text columns.
            for (auto [column, field] : {std::pair{"rName", &rule.rName},
                                         {"rlBegin", &rule.rlBegin},
                                         {"rlEnd", &rule.rlEnd},
                                         {"bExt", &rule.bExt},
                                         {"eExt", &rule.eExt},
                                         {"dHtml", &rule.dHtml},
                                         {"kHtml", &rule.kHtml},
                                         {"repText", &rule.repText}}) {
                *field = rules->Text(column);
            }
            rule.bUrl = rules->Bool("bUrl");
            rule.bThunder = rules->Bool("bThunder");
            level.emplace_back(rules->Text("id"), std::move(rule));
        }
    }
    for (const auto& [id, rule] : level) {
        lines << Lines(rule, depth);
        StoredTreeLines(db, taskId, id, depth + 1, lines);
    }
}

QStringList StoredTreeLines(DbConnection& db, const QString& taskId) {
    QStringList lines;
    // Parent "0" selects the top-level rules.
    StoredTreeLines(db, taskId.toStdString(), "0", 0, lines);
    return lines;
}

QTreeWidgetItem* NodeNamed(const QTreeWidget& tree, const QString& caption) {
    const QList<QTreeWidgetItem*> found =
        tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    // value(0) gives null when nothing matched.
    return found.value(0);
}

// The entry of a file dialog's visible file list that shows this name, once the folder is read.
QModelIndex FileEntry(QWidget& dialog, const QString& name, QAbstractItemView** shownIn) {
    QModelIndex found;
    // The dialog reads the folder after it appears, so the lists are polled for up to
    // FileListWaitMs.
    const bool listed = QTest::qWaitFor(
        [&] {
            // Only the view the dialog shows is searched: the detail view or the list view.
            for (const char* viewName : {"treeView", "listView"}) {
                auto* view = dialog.findChild<QAbstractItemView*>(QString::fromUtf8(viewName));
                if (view == nullptr || !view->isVisible()) {
                    continue;
                }
                const QAbstractItemModel* model = view->model();
                for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                    const QModelIndex entry = model->index(row, 0, view->rootIndex());
                    if (entry.data().toString() == name) {
                        found = entry;
                        *shownIn = view;
                        return true;
                    }
                }
            }
            return false;
        },
        FileListWaitMs);
    // An invalid index tells the caller to type the name instead.
    return listed ? found : QModelIndex();
}

// Answers the file dialog that comes up, which opens in the current folder: a new file's name is
// typed, an existing file is clicked in the list. Then the accept button is pressed; nameShown
// gets the name box's text at that moment.
void AnswerFileDialog(const QString& name, bool existing, FlowShots& shots, const QString& shot,
                      QString* nameShown) {
    // The handler runs later, when the file dialog comes up. Like every handler here, it is set up
    // before the action that opens its window.
    UserHands::When(ModalWindow("QFileDialog"), [=, &shots](QWidget& dialog) {
        auto* edit = &Child<QLineEdit>(dialog, "fileNameEdit");
        QAbstractItemView* view = nullptr;
        // Even when `existing` is set, a file not listed in time falls back to typing its name.
        if (const QModelIndex entry = existing ? FileEntry(dialog, name, &view) : QModelIndex();
            entry.isValid()) {
            UserHands::ClickRow(*view, entry);
        } else {
            UserHands::Type(*edit, name);
        }
        // The name completer's list, opened by the typing, would take the next click.
        if (QWidget* completions = QApplication::activePopupWidget()) {
            completions->close();
        }
        shots.Take(shot);
        *nameShown = edit->text();
        auto* buttons = &Child<QDialogButtonBox>(dialog, "buttonBox");
        // The accept button is found by its role, so the same code presses Save or Open.
        for (QAbstractButton* button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                UserHands::Click(*button);
                return;
            }
        }
    });
}

} // namespace

class NewUserFlowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void CreateCategory();
    void CreateTaskWithThreeRules();
    void RunTask();
    void SeeRecords();
    void SaveTaskToFile();
    void OpenTaskFile();

private:
    // Fails the slot if the picture cannot be taken or saved. Handlers below call Take directly
    // and ignore its result.
    void Shot(const QString& name) { QVERIFY2(m_shots->Take(name), qPrintable(name)); }
    // Presses a button of the large tool bar.
    void PressTool(const char* actionName);
    // Opens a menu of the menu row and clicks one of its items.
    void ChooseMenuItem(const char* menuName, const char* actionName, const QString& shot);
    QTreeWidgetItem* TaskRow(const QString& id) const;
    void SelectTaskRow(const QString& id);
    void AddRule(QWidget& editor, const RuleInput& rule);

    // Serves the pages of FlowPages for the whole run and is dropped last in cleanupTestCase.
    std::unique_ptr<test::LoopbackSite> m_site;
    std::unique_ptr<GuiInstallation> m_installation;
    std::unique_ptr<FlowShots> m_shots;
    TMainFrm* m_main = nullptr;
    // Set by CreateTaskWithThreeRules. Qt Test runs slots in declaration order, so the later slots
    // rely on it and first check that it is not empty.
    QString m_taskId;
    // The rule tree as shown while the task was created, compared later with the reopened task's
    // tree in the editor.
    QStringList m_editorTree;
};

void NewUserFlowTest::initTestCase() {
    m_site = std::make_unique<test::LoopbackSite>(FlowPages::Pages());
    m_installation = std::make_unique<GuiInstallation>();
    m_shots = std::make_unique<FlowShots>(g_shotFolder);
    // The file dialogs open where the program was started: the installation's folder.
    QVERIFY(QDir::setCurrent(m_installation->Dir()));
    m_main = m_installation->Start();
    QVERIFY(m_main != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    Shot(QStringLiteral("start"));
}

void NewUserFlowTest::cleanup() {
    // Runs after every slot. Any faults UserHands gathered during the slot fail it, with their
    // texts joined.
    const QStringList faults = UserHands::TakeFaults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void NewUserFlowTest::cleanupTestCase() {
    // The main window is closed before the installation and site go away.
    if (m_main != nullptr) {
        m_main->close();
    }
    m_installation.reset();
    m_site.reset();
}

void NewUserFlowTest::PressTool(const char* actionName) {
    // Each tool-bar button is named "Btn_" followed by its action's name.
    auto* button =
        m_main->findChild<QToolButton*>(QStringLiteral("Btn_") + QString::fromUtf8(actionName));
    QVERIFY2(button != nullptr && button->isEnabled(), actionName);
    UserHands::Click(*button);
}

void NewUserFlowTest::ChooseMenuItem(const char* menuName, const char* actionName,
                                     const QString& shot) {
    // The menu item must exist and be enabled before the menu is opened.
    QAction* item = m_main->Action(QString::fromUtf8(actionName));
    QVERIFY2(item != nullptr && item->isEnabled(), actionName);
    // When the menu pops up, it is photographed and the item is clicked. The menu is opened
    // through its own tool button, "Btn_" plus the menu's name.
    UserHands::When(PopupWindow(QString::fromUtf8(menuName)), [this, item, shot](QWidget& menu) {
        m_shots->Take(shot);
        UserHands::ClickMenuItem(static_cast<QMenu&>(menu), *item);
    });
    auto* button =
        m_main->findChild<QToolButton*>(QStringLiteral("Btn_") + QString::fromUtf8(menuName));
    QVERIFY2(button != nullptr, menuName);
    UserHands::Click(*button);
}

QTreeWidgetItem* NewUserFlowTest::TaskRow(const QString& id) const {
    // The first row listed for this task id, or null.
    return m_installation->TaskLists()->RowsOf(id).value(0);
}

void NewUserFlowTest::SelectTaskRow(const QString& id) {
    TaskListView* list = m_installation->TaskLists();
    QTreeWidgetItem* row = TaskRow(id);
    QVERIFY(row != nullptr);
    UserHands::ClickRow(*list, list->indexFromItem(row));
    // Checks that the click really selected the row.
    QCOMPARE(list->FirstSelected(), row);
}

void NewUserFlowTest::CreateCategory() {
    CategoryTree* tree = m_installation->Tree();
    QTreeWidgetItem* all = tree->FindNode(CategoryTree::AllTasksId);
    QVERIFY(all != nullptr);
    // A right click on "所有任务" opens the tree's menu; its "新建类别" opens the category editor.
    const QPoint at = tree->visualItemRect(all).center();
    QAction* newItem = tree->PopupMenu()->findChild<QAction*>(QStringLiteral("PM_TREE_NEW"));
    bool underRoot = false;
    // Set up first because the menu item clicked below opens this editor. The default parent must
    // be the root.
    UserHands::When(ModalWindow("tarvik::TtaskTypeFrm"), [this, &underRoot](QWidget& dialog) {
        UserHands::Type(Child<QLineEdit>(dialog, "typeName"), QString::fromUtf8(CategoryName));
        underRoot =
            Child<QComboBox>(dialog, "tType").currentText().startsWith(QStringLiteral("根类"));
        m_shots->Take(QStringLiteral("category-editor"));
        UserHands::Click(Child<QPushButton>(dialog, "okBtn"));
    });
    UserHands::When(PopupWindow(tree->PopupMenu()->objectName()), [this, newItem](QWidget& menu) {
        m_shots->Take(QStringLiteral("category-menu"));
        UserHands::ClickMenuItem(static_cast<QMenu&>(menu), *newItem);
    });
    // The right click goes straight to the viewport as a context-menu event.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &rightClick);
    // Waits until the tree shows the new category.
    QTRY_VERIFY(NodeNamed(*tree, QString::fromUtf8(CategoryName)) != nullptr);
    QVERIFY(underRoot);
    QCOMPARE(
        QString::fromStdString(
            m_installation->Db().OpenQuery("Select name From category where fid=0")->Text("name")),
        QString::fromUtf8(CategoryName));
    // The user opens the new category: its task list is empty.
    QTreeWidgetItem* category = NodeNamed(*tree, QString::fromUtf8(CategoryName));
    UserHands::ClickRow(*tree, tree->indexFromItem(category));
    // Clicking the category makes it the current one, and a new category lists no tasks.
    QCOMPARE(m_main->CurrentCategoryId(), CategoryTree::Node(category).id);
    QCOMPARE(m_installation->TaskLists()->RowCount(), 0);
    Shot(QStringLiteral("category-created"));
}

void NewUserFlowTest::AddRule(QWidget& editor, const RuleInput& rule) {
    // Name and end boxes are typed into only when enabled for the chosen type. The page rule's
    // empty name is stored as "@".
    UserHands::When(ModalWindow("tarvik::TRuleEditFrm"), [this, rule](QWidget& dialog) {
        UserHands::Click(Child<QRadioButton>(dialog, rule.typeButton));
        auto* name = &Child<QLineEdit>(dialog, "rName");
        if (name->isEnabled()) {
            UserHands::Type(*name, QString::fromUtf8(rule.name));
        }
        UserHands::Type(Child<QLineEdit>(dialog, "rlBegin"), QString::fromUtf8(rule.begin));
        if (auto* end = &Child<QLineEdit>(dialog, "rlEnd"); end->isEnabled()) {
            UserHands::Type(*end, QString::fromUtf8(rule.end));
        }
        m_shots->Take(QString::fromUtf8(rule.shot));
        UserHands::Click(Child<QPushButton>(dialog, "okBtn"));
    });
    // AddBtn opens the rule editor. The tree row selected before each call decides where the new
    // rule goes.
    UserHands::Click(Child<QPushButton>(editor, "AddBtn"));
}

void NewUserFlowTest::CreateTaskWithThreeRules() {
    const QString url = QString::fromStdString(FlowPages::ListUrl(*m_site));
    bool okEnabledBeforeRules = true;
    QStringList shownTree;
    UserHands::When(ModalWindow("tarvik::TTaskEditFrm"), [&](QWidget& editor) {
        UserHands::Type(Child<QLineEdit>(editor, "tName"), QString::fromUtf8(TaskName));
        auto* category = &Child<QComboBox>(editor, "tType");
        category->setCurrentIndex(
            category->findText(QStringLiteral("@ -> ") + QString::fromUtf8(CategoryName)));
        UserHands::Type(Child<QLineEdit>(editor, "dUrl"), url);
        // Pages 1 to ListPages fill the "*" of the list address.
        UserHands::Type(Child<QLineEdit>(editor, "dUrlb"), QStringLiteral("1"));
        UserHands::Type(Child<QLineEdit>(editor, "dUrle"), QString::number(ListPages));
        Child<QComboBox>(editor, "CharSet").setCurrentIndex(1); // the site writes UTF-8
        UserHands::Type(Child<QPlainTextEdit>(editor, "tInfo"),
                        QStringLiteral("本地新闻站的三页列表，每条新闻另有一页正文"));
        // Checked after the editor closes: OK must be disabled while the task has no rules.
        okEnabledBeforeRules = Child<QPushButton>(editor, "OkBtn").isEnabled();
        m_shots->Take(QStringLiteral("task-basic-page"));
        UserHands::Click(Child<QPushButton>(editor, "Button1"));

        auto* tree = &Child<QTreeWidget>(editor, "V1");
        QTreeWidgetItem* root = tree->topLevelItem(0);
        // The page rule takes each href of a list page; selecting it next makes the body rule its
        // child.
        AddRule(editor, {"G2_1", "", "<a href=\"", "\"", "rule-page"});
        UserHands::ClickRow(*tree, tree->indexFromItem(root->child(0)));
        AddRule(editor, {"G2_0", "正文", "<div id=\"body\">", "</div>", "rule-child-body"});
        // The root is selected again, so the title and fixed rules sit at the top beside the page
        // rule.
        UserHands::ClickRow(*tree, tree->indexFromItem(root));
        AddRule(editor, {"G2_0", "标题", "\">", "</a>", "rule-title"});
        UserHands::ClickRow(*tree, tree->indexFromItem(root));
        // The fixed rule's value is its begin text, and its end stays empty.
        AddRule(editor, {"G2_2", "来源", "本地新闻站", "", "rule-fixed"});
        // Expanded so that the picture shows the whole tree.
        tree->expandAll();
        shownTree = EditorTreeLines(editor);
        m_shots->Take(QStringLiteral("task-rule-tree"));
        UserHands::Click(Child<QPushButton>(editor, "OkBtn"));
    });
    PressTool("NewTask");
    QVERIFY(!okEnabledBeforeRules);
    const QStringList expectedTree{
        QStringLiteral("0|1|@|<a href=\"|\"||||||0|0"),
        QStringLiteral("1|0|正文|<div id=\"body\">|</div>||||||0|0"),
        QStringLiteral("0|0|标题|\">|</a>||||||0|0"),
        QStringLiteral("0|2|来源|本地新闻站|||||||0|0"),
    };
    QCOMPARE(shownTree, expectedTree);
    m_editorTree = shownTree;

    TaskListView* list = m_installation->TaskLists();
    QCOMPARE(list->RowCount(), 1);
    // The new task is the only row in its category.
    m_taskId = TaskListView::TaskId(list->Row(0));
    QCOMPARE(TaskListView::SubItemText(list->Row(0), TaskListView::Name),
             QString::fromUtf8(TaskName));
    // The stored tree must equal what the editor showed.
    QCOMPARE(StoredTreeLines(m_installation->Db(), m_taskId), expectedTree);
    SelectTaskRow(m_taskId);
    Shot(QStringLiteral("task-listed"));
}

void NewUserFlowTest::RunTask() {
    QVERIFY(!m_taskId.isEmpty());
    SelectTaskRow(m_taskId);
    PressTool("StartTask");
    QTreeWidgetItem* row = TaskRow(m_taskId);
    // Waits up to RunTimeoutMs for the row's status to reach 2.
    QTRY_COMPARE_WITH_TIMEOUT(TaskListView::Status(row), 2, RunTimeoutMs);
    // One record per detail page, 12 in all, and full progress.
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QString::number(Records));
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Progress), QStringLiteral("100.00"));
    Shot(QStringLiteral("task-finished"));
}

void NewUserFlowTest::SeeRecords() {
    QVERIFY(!m_taskId.isEmpty());
    SelectTaskRow(m_taskId);
    int listed = -1;
    QString countLine;
    std::set<QString> titles;
    QStringList headers;
    QString viewerText;
    // Set up before the double click below. Inside it, the viewer's handler is set up before a
    // double click on column 1 of the first record.
    UserHands::When(ModalWindow("tarvik::TviewReporterFrm"), [&](QWidget& browser) {
        auto* records = &Child<QTableView>(browser, "rList");
        const QAbstractItemModel* model = records->model();
        listed = model->rowCount();
        // The status bar's first label carries the count line.
        countLine = Child<QStatusBar>(browser, "Bar1").findChild<QLabel*>()->text();
        for (int column = 0; column < model->columnCount(); ++column) {
            headers << model->headerData(column, Qt::Horizontal).toString();
        }
        // Columns are named after their rules, with the rule's number behind the name.
        const qsizetype titleColumn =
            headers.indexOf(QRegularExpression(QStringLiteral("^标题\\d*$")));
        for (int r = 0; r < listed && titleColumn >= 0; ++r) {
            titles.insert(model->index(r, int(titleColumn)).data().toString());
        }
        m_shots->Take(QStringLiteral("data-browser"));
        UserHands::When(ModalWindow("tarvik::TViewerFrm"), [&](QWidget& viewer) {
            viewerText = Child<QPlainTextEdit>(viewer, "Txt1").toPlainText();
            m_shots->Take(QStringLiteral("record-viewer"));
            UserHands::Click(Child<QPushButton>(viewer, "BitBtn1"));
        });
        if (listed > 0) {
            UserHands::ClickRow(*records, records->model()->index(0, 1), true);
        }
        // The browser is closed through its Close1 action.
        Child<QAction>(browser, "Close1").trigger();
    });
    // A double click on the task's row opens its collected data.
    TaskListView* list = m_installation->TaskLists();
    UserHands::ClickRow(*list, list->indexFromItem(TaskRow(m_taskId)), true);
    // The values were captured inside the handlers and are checked once the browser has closed.
    QCOMPARE(listed, Records);
    QCOMPARE(countLine, QStringLiteral("共 %1 条记录。").arg(Records));
    std::set<QString> expected;
    // Every list page's items, 12 titles in all, must each appear once among the records.
    for (int page = 1; page <= ListPages; ++page) {
        for (int item = 1; item <= FlowPages::ItemsPerPage; ++item) {
            expected.insert(QString::fromStdString(FlowPages::Title(page, item)));
        }
    }
    QVERIFY2(titles == expected, qPrintable(headers.join(QLatin1Char(','))));
    // The viewer shows the body cut from the detail page and the fixed rule's value.
    QVERIFY2(viewerText.contains(QStringLiteral("本地新闻正文")), qPrintable(viewerText));
    QVERIFY2(viewerText.contains(QStringLiteral("本地新闻站")), qPrintable(viewerText));
}

void NewUserFlowTest::SaveTaskToFile() {
    QVERIFY(!m_taskId.isEmpty());
    SelectTaskRow(m_taskId);
    // The file dialog starts in the installation's folder, the current one, so the file lands
    // there.
    const QString file = QDir(m_installation->Dir()).filePath(QString::fromUtf8(TaskFileName));
    QString typed;
    // A new file, so its name is typed. The message box handler follows for the confirmation after
    // saving.
    AnswerFileDialog(QString::fromUtf8(TaskFileName), false, *m_shots,
                     QStringLiteral("save-file-dialog"), &typed);
    // Then the program says where the task went.
    QString saved;
    UserHands::When(ModalWindow("QMessageBox"), [this, &saved](QWidget& box) {
        saved = static_cast<QMessageBox&>(box).text();
        m_shots->Take(QStringLiteral("task-saved"));
        UserHands::Click(*static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
    });
    ChooseMenuItem("MenuFile", "Save_Task", QStringLiteral("save-menu"));
    // The message must end with the file's native path.
    QVERIFY2(saved.endsWith(QDir::toNativeSeparators(file)), qPrintable(saved));
    QCOMPARE(typed, QString::fromUtf8(TaskFileName));
    QVERIFY(QFileInfo(file).isFile());
    QVERIFY(QFileInfo(file).size() > 0);
}

void NewUserFlowTest::OpenTaskFile() {
    QVERIFY(!m_taskId.isEmpty());
    QString picked;
    AnswerFileDialog(QString::fromUtf8(TaskFileName), true, *m_shots,
                     QStringLiteral("open-file-dialog"), &picked);
    // The file holds a task of the same name: the user keeps both.
    UserHands::When(ModalWindow("QMessageBox"), [this](QWidget& question) {
        m_shots->Take(QStringLiteral("open-same-name"));
        for (QAbstractButton* button : question.findChildren<QAbstractButton*>()) {
            if (button->text().startsWith(QStringLiteral("都保留"))) {
                UserHands::Click(*button);
                return;
            }
        }
    });
    ChooseMenuItem("MenuFile", "Open_Task", QStringLiteral("open-menu"));
    QCOMPARE(picked, QString::fromUtf8(TaskFileName));
    TaskListView* list = m_installation->TaskLists();
    // Waits until the opened task is listed beside the first.
    QTRY_COMPARE(list->RowCount(), 2);
    // Removing the first task's id leaves exactly the opened task's id.
    QStringList ids = m_installation->ListedIds();
    ids.removeAll(m_taskId);
    QCOMPARE(ids.size(), 1);
    const QString opened = ids.constFirst();
    QCOMPARE(TaskListView::SubItemText(TaskRow(opened), TaskListView::Name),
             QString::fromUtf8(TaskName) + QStringLiteral(" (2)"));
    QCOMPARE(StoredTreeLines(m_installation->Db(), opened),
             StoredTreeLines(m_installation->Db(), m_taskId));
    SelectTaskRow(opened);
    Shot(QStringLiteral("task-opened"));

    // The opened task in the editor shows the same rule tree; the user leaves it unchanged.
    QStringList openedTree;
    UserHands::When(ModalWindow("tarvik::TTaskEditFrm"), [&](QWidget& editor) {
        // Tab 1 is where the rule tree is shown, and Cancel leaves the task unchanged.
        Child<QTabWidget>(editor, "aTaskInfo").setCurrentIndex(1);
        openedTree = EditorTreeLines(editor);
        m_shots->Take(QStringLiteral("opened-task-rules"));
        UserHands::Click(Child<QPushButton>(editor, "CancelBtn"));
    });
    ChooseMenuItem("MenuFile", "EditTask", QStringLiteral("edit-menu"));
    // The reopened task must show the tree recorded when the task was made.
    QCOMPARE(openedTree, m_editorTree);
}

} // namespace tarvik

int main(int argc, char** argv) {
    // The first argument, when it is no option, names the folder for the pictures.
    std::vector<char*> args(argv, argv + argc);
    // Pictures go to "tarvik-flow" in the temporary folder unless a folder is given.
    tarvik::g_shotFolder = QDir::temp().filePath(QStringLiteral("tarvik-flow"));
    // The folder argument is taken out of the list so that Qt Test does not read it as an option.
    if (args.size() > 1 && args[1][0] != '-') {
        tarvik::g_shotFolder = QString::fromLocal8Bit(args[1]);
        args.erase(args.begin() + 1);
    }
    // The same count and list go to the application and then to qExec.
    int count = int(args.size());
    tarvik::TarvikApplication app(count, args.data());
    tarvik::NewUserFlowTest test;
    return QTest::qExec(&test, count, args.data());
}

#include "NewUserFlowTest.moc"
