// The task editor: basic fields on the first page, the rule tree on the second; saving writes
// the task row and rewrites its rules depth-first, so that their ids ascend in display order.
#include "TTaskEditFrm.h"

#include "AppSettings.h"
#include "CategoryChoices.h"
#include "DbError.h"
#include "DbTransaction.h"
#include "ErrorText.h"
#include "LargeTaskQuestion.h"
#include "Prompts.h"
#include "RuleNodeImages.h"
#include "RuleRows.h"
#include "ScheduleBox.h"
#include "ScheduleStore.h"
#include "SelectionLook.h"
#include "SelectorEdit.h"
#include "TRuleEditFrm.h"
#include "TaskLib.h"
#include "TaskOptions.h"
#include "WindowLook.h"
#include "WindowSizes.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <string>
#include <utility>

namespace tarvik {
namespace {

// The first size; the dialog grows to what its rows need, and the user may size it.
constexpr int ClientWidth = 480;
// Start height in pixels; like the width, it is passed to SetSizableDialog and the rows may make
// the dialog larger.
constexpr int ClientHeight = 600;
// Least heights of the description and header boxes, so that they do not shrink to nothing when
// the other rows take the height.
constexpr int DescriptionMinHeight = 60;
constexpr int HeadersMinHeight = 48;
// Space between the wildcard start value, with its problem note, and the caption of the end value
// on the shared range row.
constexpr int RangeGap = 12;
// The item of the loading-mode box that renders pages in the browser.
constexpr int RenderedIndex = 1;
// 自动检测: what a new task starts with, since most sites no longer use the ANSI code page.
constexpr int DetectedCharsetIndex = 2;
// Pixel size handed to SetSystemFont for the whole dialog.
constexpr int FontPixels = 12;
// Caption of the first category item, always added with the id "0" ahead of the loaded categories.
const char* const AllTasks = "所有任务";

// A node of the rule tree with the rule record it owns.
class RuleNode final : public QTreeWidgetItem {
public:
    // Created with UserType so that it is a separate item type from plain tree items; the rule
    // record is moved in and owned by value, so it lives and dies with the node.
    explicit RuleNode(RlTNode record) : QTreeWidgetItem(UserType), m_record(std::move(record)) {}
    RlTNode& Record() { return m_record; }

private:
    RlTNode m_record;
};

// An unchecked downcast: valid because every item this file puts into m_v1 is built as a RuleNode,
// by ClearRuleTree for the root and by AddRuleNode for all others.
RuleNode& AsRuleNode(QTreeWidgetItem& node) {
    return static_cast<RuleNode&>(node);
}

// The image index is the rule type plus one, e.g. type 2 shows image 3; the same index is stored
// under ImageIndexRole so it can be read back from the item.
void ShowType(QTreeWidgetItem& node, int type) {
    node.setIcon(0, RuleNodeImages::Image(type + 1));
    node.setData(0, TTaskEditFrm::ImageIndexRole, type + 1);
}

// A red note of what is wrong with a field; empty while nothing is.
QLabel* ProblemLabel(QWidget* parent, const char* name) {
    // The object name lets the note be found by name; the text stays empty until CheckTask or
    // CheckHeaders sets a reason.
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setStyleSheet(QStringLiteral("color: #c00000;"));
    return label;
}

// The field alone, or the field with its problem note to its right.
QLayoutItem* FieldItem(QWidget* page, QWidget* field, QLabel** problem, const char* fieldName) {
    // Without a problem pointer the field comes back wrapped in a QWidgetItem, so the caller can
    // tell the two cases apart by layout() and then delete the wrapper and add the field itself.
    if (problem == nullptr) {
        return new QWidgetItem(field);
    }
    *problem = ProblemLabel(page, (std::string(fieldName) + "Problem").c_str());
    auto* line = new QHBoxLayout;
    line->addWidget(field, 1);
    line->addWidget(*problem, 0, Qt::AlignTop);
    return line;
}

// A field and its caption, the caption the field's buddy.
template <typename Field>
std::pair<QLabel*, Field*> CaptionedField(QWidget* page, const char* labelName, const char* caption,
                                          const char* fieldName) {
    // Both widgets are parented to the page at once; setBuddy ties the caption to its field.
    auto* label = new QLabel(QString::fromUtf8(caption), page);
    label->setObjectName(QString::fromUtf8(labelName));
    auto* field = new Field(page);
    field->setObjectName(QString::fromUtf8(fieldName));
    label->setBuddy(field);
    return {label, field};
}

// Caption on the left and field on the right in one form row.
template <typename Field>
Field* AddRow(QWidget* page, QFormLayout* form, const char* labelName, const char* caption,
              const char* fieldName, QLabel** problem = nullptr) {
    auto [label, field] = CaptionedField<Field>(page, labelName, caption, fieldName);
    QLayoutItem* item = FieldItem(page, field, problem, fieldName);
    // A layout comes back only when a problem note was asked for; the form then takes ownership of
    // that row layout.
    if (QLayout* line = item->layout()) {
        form->addRow(label, line);
    } else {
        // The QWidgetItem wrapper was made only to tell the cases apart; the field itself is
        // added, so the wrapper is freed here.
        delete item;
        form->addRow(label, field);
    }
    return field;
}

// A field under its caption, both across the whole width: for captions too long to stand beside.
template <typename Field>
Field* AddRowBelow(QWidget* page, QFormLayout* form, const char* labelName, const char* caption,
                   const char* fieldName, QLabel** problem = nullptr) {
    // Caption row first, then the field, or the field with its note, as a second row of its own.
    auto [label, field] = CaptionedField<Field>(page, labelName, caption, fieldName);
    form->addRow(label);
    QLayoutItem* item = FieldItem(page, field, problem, fieldName);
    if (QLayout* line = item->layout()) {
        form->addRow(line);
    } else {
        delete item;
        form->addRow(field);
    }
    return field;
}

// The button is named so it can be looked up, and goes at the end of the given layout.
QPushButton* AddButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    layout->addWidget(button);
    return button;
}

// Trims first, so " 12 " counts as whole; "", "1.5" and a number outside the int range such as
// "99999999999" do not.
bool IsWholeNumber(const QString& text) {
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

// Depth-first search for any Data or Key rule; the root's own type is neither, so for the root the
// answer comes from its descendants.
bool HasDataRule(QTreeWidgetItem& node) {
    const int type = AsRuleNode(node).Record().rType;
    if (type == RuleType::Data || type == RuleType::Key) {
        return true;
    }
    for (int i = 0; i < node.childCount(); ++i) {
        if (HasDataRule(*node.child(i))) {
            return true;
        }
    }
    return false;
}

// Visits a node before its children, down the whole subtree.
void ForEachNode(QTreeWidgetItem& node, const std::function<void(QTreeWidgetItem&)>& visit) {
    visit(node);
    for (int i = 0; i < node.childCount(); ++i) {
        ForEachNode(*node.child(i), visit);
    }
}

} // namespace

// The rule editor is shared and only referenced; this dialog fills it before an edit and reads it
// back after the user presses OK there.
TTaskEditFrm::TTaskEditFrm(TRuleEditFrm& ruleEditor, QWidget* parent)
    : QDialog(parent), m_ruleEditor(ruleEditor) {
    setObjectName(QStringLiteral("TTaskEditFrm"));
    WindowLook::SetSystemFont(*this, FontPixels);
    WindowLook::SetSizableDialog(*this, ClientWidth, ClientHeight);
    setWindowTitle(QStringLiteral("任务编辑器 - 新建任务"));

    // Tab order fixes the page indices: 0 is the basic page and 1 the rule page, which the "下一步"
    // button opens.
    m_aTaskInfo = new QTabWidget(this);
    m_aTaskInfo->setObjectName(QStringLiteral("aTaskInfo"));
    m_aTaskInfo->addTab(CreateBasicPage(), QStringLiteral("基本信息"));
    m_aTaskInfo->addTab(CreateRulePage(), QStringLiteral("数据搜集规则"));

    auto* buttons = new QHBoxLayout;
    // Why 新建 or 保存 cannot be pressed yet, on whichever page the user is.
    m_okProblem = ProblemLabel(this, "OkProblem");
    m_okProblem->setWordWrap(true);
    buttons->addWidget(m_okProblem, 1);
    m_okBtn = AddButton(this, buttons, "OkBtn", "确定");
    // Stays disabled until CheckTask finds no reason to refuse.
    m_okBtn->setEnabled(false);
    auto* cancel = AddButton(this, buttons, "CancelBtn", "取消");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_aTaskInfo, 1);
    layout->addLayout(buttons);

    // Any change to the name, URL or range checks the whole task again, so the notes and the OK
    // button follow the typing.
    for (QLineEdit* edit : {m_tName, m_dUrl, m_dUrlb, m_dUrle}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { CheckTask(); });
    }
    // Header problems are only shown here; they do not disable OK, and OkBtnClick checks the
    // headers once more before saving.
    connect(m_tHeaders, &QPlainTextEdit::textChanged, this, [this] { CheckHeaders(); });
    // The hidden id box mirrors the visible category box index for index, so the selected
    // category's id can be read in WriteTaskFields.
    connect(m_tType, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_tTypeID->setCurrentIndex(index); });
    // Keeps m_currentRuleNode and the rule buttons in step with the selection.
    connect(m_v1, &QTreeWidget::currentItemChanged, this, [this] { V1Change(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    // Up and down are one move to the previous or next sibling.
    connect(m_upBtn, &QPushButton::clicked, this, [this] { MoveRule(-1); });
    connect(m_downBtn, &QPushButton::clicked, this, [this] { MoveRule(1); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs before CheckTask, because CheckTask searches the tree from m_ruleRootNode, which must
    // exist by then.
    ClearRuleTree();
    CheckTask();
}

TTaskEditFrm::~TTaskEditFrm() = default;

// Builds the first page, whose fields feed WriteTaskFields and the task options written by
// SaveTask.
QWidget* TTaskEditFrm::CreateBasicPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* form = new QFormLayout(page);
    // Short captions stand beside their fields, long ones above them; the two text boxes take
    // the height the dialog is given.
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    // Every field that is not of fixed size widens with the dialog.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The task name gets a problem note beside it; CheckTask refuses an empty or blank name.
    m_tName = AddRow<QLineEdit>(page, form, "Label2", "任务名称", "tName", &m_tNameProblem);
    m_tType = AddRow<QComboBox>(page, form, "Label3", "任务类别", "tType");
    m_tType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Never shown: it holds the category ids in the same order as m_tType's captions.
    m_tTypeID = new QComboBox(page);
    m_tTypeID->setObjectName(QStringLiteral("tTypeID"));
    m_tTypeID->hide();
    m_dUrl = AddRowBelow<QLineEdit>(page, form, "Label4", "目标网址（可使用通配符 * ）", "dUrl",
                                    &m_dUrlProblem);
    auto* note = new QLabel(QStringLiteral("注：通配符暂时只支持数字"), page);
    note->setObjectName(QStringLiteral("Label12"));
    note->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(note);
    // Both ends of the range on one row, each with what is wrong with it beside it.
    auto* range = new QHBoxLayout;
    // The range row is built by hand because each of its two fields carries its own problem note.
    auto* fromLabel = new QLabel(QStringLiteral("通配符起始值"), page);
    fromLabel->setObjectName(QStringLiteral("Label5"));
    m_dUrlb = new QLineEdit(page);
    m_dUrlb->setObjectName(QStringLiteral("dUrlb"));
    fromLabel->setBuddy(m_dUrlb);
    m_dUrlbProblem = ProblemLabel(page, "dUrlbProblem");
    auto* toLabel = new QLabel(QStringLiteral("通配符结束值"), page);
    toLabel->setObjectName(QStringLiteral("Label6"));
    m_dUrle = new QLineEdit(page);
    m_dUrle->setObjectName(QStringLiteral("dUrle"));
    toLabel->setBuddy(m_dUrle);
    m_dUrleProblem = ProblemLabel(page, "dUrleProblem");
    range->addWidget(m_dUrlb, 1);
    range->addWidget(m_dUrlbProblem);
    range->addSpacing(RangeGap);
    range->addWidget(toLabel);
    range->addWidget(m_dUrle, 1);
    range->addWidget(m_dUrleProblem);
    form->addRow(fromLabel, range);
    // The item order matters: the selected index is what is stored in the charset column and what
    // LoadTaskFields selects again.
    m_charSet = AddRow<QComboBox>(page, form, "Label8", "网页字符集", "CharSet");
    m_charSet->addItems({QStringLiteral("ANSI 字符集"), QStringLiteral("UTF-8 字符集"),
                         QStringLiteral("自动检测")});
    // Starts on 自动检测 rather than the first item.
    m_charSet->setCurrentIndex(DetectedCharsetIndex);
    m_render = AddRow<QComboBox>(page, form, "Label10", "网页加载方式", "Render");
    m_render->addItems({QStringLiteral("直接下载"), QStringLiteral("浏览器渲染")});
    m_waitFor = AddRowBelow<QLineEdit>(page, form, "Label11",
                                       "浏览器渲染时等待网页中出现的文字（可不填）", "WaitFor");
    // Disabled until browser rendering is chosen; the connection below keeps it enabled only while
    // RenderedIndex is selected.
    m_waitFor->setEnabled(false);
    connect(m_render, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_waitFor->setEnabled(index == RenderedIndex); });
    m_tInfo = AddRowBelow<QPlainTextEdit>(page, form, "Label7", "任务描述", "tInfo");
    m_tInfo->setMinimumHeight(DescriptionMinHeight);
    m_tHeaders = AddRowBelow<QPlainTextEdit>(page, form, "Label9",
                                             "请求头（每行一个，如 Cookie: a=1）", "tHeaders");
    m_tHeaders->setMinimumHeight(HeadersMinHeight);
    // Under the box: a refused header line can take the whole width.
    m_tHeadersProblem = ProblemLabel(page, "tHeadersProblem");
    m_tHeadersProblem->setWordWrap(true);
    form->addRow(m_tHeadersProblem);
    // Only switches to the rule page; nothing is checked or saved here.
    auto* next = new QPushButton(QStringLiteral("下一步 >>"), page);
    next->setObjectName(QStringLiteral("Button1"));
    auto* nextRow = new QHBoxLayout();
    nextRow->addStretch();
    nextRow->addWidget(next);
    form->addRow(nextRow);
    connect(next, &QPushButton::clicked, this, [this] { m_aTaskInfo->setCurrentIndex(1); });
    return page;
}

// Builds the second page: the rule tree with its commands, the record selector, the all-rules
// switch and the schedule.
QWidget* TTaskEditFrm::CreateRulePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString::fromUtf8(RootText), page);
    label->setObjectName(QStringLiteral("Label1"));
    auto* top = new QHBoxLayout;
    top->addWidget(label);
    m_v1Problem = ProblemLabel(page, "V1Problem");
    m_v1Problem->setWordWrap(true);
    top->addWidget(m_v1Problem, 1);
    layout->addLayout(top);
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    m_v1 = new QTreeWidget(page);
    m_v1->setObjectName(QStringLiteral("V1"));
    m_v1->setHeaderHidden(true);
    // Node texts cannot be edited in place; a rule's name changes only through the rule editor.
    m_v1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_v1->setSelectionMode(QAbstractItemView::SingleSelection);
    KeepSelectionVisible(*m_v1);
    label->setBuddy(m_v1);
    row->addWidget(m_v1, 1);
    auto* commands = new QVBoxLayout;
    row->addLayout(commands);
    m_addBtn = AddButton(page, commands, "AddBtn", "添加...");
    m_editBtn = AddButton(page, commands, "EditBtn", "编辑");
    m_delBtn = AddButton(page, commands, "DelBtn", "删除");
    m_upBtn = AddButton(page, commands, "UpBtn", "上移");
    m_downBtn = AddButton(page, commands, "DownBtn", "下移");
    commands->addStretch();
    // Each element the record selector matches is one record; the rules are cut inside it.
    auto* records = new QHBoxLayout;
    layout->addLayout(records);
    auto* recordsLabel = new QLabel(QStringLiteral("记录选择器"), page);
    recordsLabel->setObjectName(QStringLiteral("LabelRecordSel"));
    records->addWidget(recordsLabel, 0, Qt::AlignTop);
    // Index 0 means no record selector, 1 a CSS selector and 2 XPath; the index goes to the
    // selector edit and is stored as the record selection type.
    m_recordSelType = new QComboBox(page);
    m_recordSelType->setObjectName(QStringLiteral("RecordSelType"));
    m_recordSelType->addItems(
        {QStringLiteral("无"), QStringLiteral("CSS 选择器"), QStringLiteral("XPath")});
    recordsLabel->setBuddy(m_recordSelType);
    records->addWidget(m_recordSelType, 0, Qt::AlignTop);
    m_recordSelector = new SelectorEdit("RecordSelector", "RecordSelectorProblem", page);
    m_recordSelector->setObjectName(QStringLiteral("RecordSelectorBox"));
    // Disabled to match the starting index 0; the handler below enables it for any other type.
    m_recordSelector->setEnabled(false);
    records->addWidget(m_recordSelector, 1);
    connect(m_recordSelType, &QComboBox::currentIndexChanged, this, [this](int type) {
        m_recordSelector->SetType(type);
        m_recordSelector->setEnabled(type != 0);
    });
    // Ticked by default, as ClearTaskFields also sets it for a new task.
    m_bFull = new QCheckBox(QStringLiteral("只搜集满足所有规则的数据"), page);
    m_bFull->setObjectName(QStringLiteral("bFull"));
    m_bFull->setChecked(true);
    layout->addWidget(m_bFull);
    m_schedule = new ScheduleBox(page);
    layout->addWidget(m_schedule);
    return page;
}

// AsRuleNode takes a non-const item, so the const is cast away here only to hand back a const
// reference to the record.
const RlTNode& TTaskEditFrm::NodeRecord(const QTreeWidgetItem& node) {
    return AsRuleNode(const_cast<QTreeWidgetItem&>(node)).Record();
}

// The fields are rebuilt on every show, so a new or edited task chosen before exec is loaded
// fresh; the saved size is then restored.
void TTaskEditFrm::showEvent(QShowEvent* event) {
    FormActivate();
    WindowSizes::Restore(*this, WindowSizes::TaskEditor);
    QDialog::showEvent(event);
}

// Runs for OK and cancel alike, so the size is kept however the dialog closes.
void TTaskEditFrm::done(int result) {
    WindowSizes::Keep(*this, WindowSizes::TaskEditor);
    QDialog::done(result);
}

// Refills the category boxes first, so that LoadTaskFields can select the task's category among
// them; without a connection only the "所有任务" item with id "0" is offered.
void TTaskEditFrm::FormActivate() {
    ClearRuleTree();
    m_tType->clear();
    m_tTypeID->clear();
    m_tType->addItem(QString::fromUtf8(AllTasks));
    m_tTypeID->addItem(QStringLiteral("0"));
    if (m_connection != nullptr) {
        CategoryChoices::Load(*m_connection, *m_tType, *m_tTypeID, QStringLiteral("@ -> "), "0");
    }
    CategoryChoices::Select(*m_tType, *m_tTypeID, QStringLiteral("0"));
    // A new task clears every field and leaves only the root in the tree.
    if (m_isNewTask) {
        setWindowTitle(QStringLiteral("任务编辑器 - 新建任务"));
        m_okBtn->setText(QStringLiteral("新建"));
        ClearTaskFields();
        CheckTask();
        return;
    }
    setWindowTitle(QStringLiteral("任务编辑器 - 编辑任务"));
    m_okBtn->setText(QStringLiteral("保存"));
    // Editing without a connection leaves the fields as they stand, since nothing can be read.
    if (m_connection == nullptr) {
        return;
    }
    LoadTaskFields();
    // Top-level rules are read with parent id "0", the same parent id SaveRuleNodes gives to the
    // root's children.
    LoadRuleNodes(m_ruleRootNode, std::to_string(m_editedTaskId), "0");
    m_v1->expandAll();
    CheckTask();
}

// Puts every field back to its default.
void TTaskEditFrm::ClearTaskFields() {
    // A new task starts empty, whatever the task saved or edited before left in the fields.
    for (QLineEdit* edit : {m_tName, m_dUrl, m_dUrlb, m_dUrle, m_waitFor}) {
        edit->clear();
    }
    m_tInfo->clear();
    m_tHeaders->clear();
    m_charSet->setCurrentIndex(DetectedCharsetIndex);
    m_render->setCurrentIndex(0);
    m_bFull->setChecked(true);
    m_schedule->SetSchedule(Schedule{});
    m_recordSelType->setCurrentIndex(0);
    m_recordSelector->SetText({});
    // With no loaded category id, WriteTaskFields falls back to "0".
    m_loadedCid.clear();
}

// Reads one task row and its separately stored options into the fields; a missing row leaves the
// fields untouched.
void TTaskEditFrm::LoadTaskFields() {
    const auto task = TaskLib::OpenTask(*m_connection, std::to_string(m_editedTaskId));
    if (task->Eof()) {
        return;
    }
    m_tName->setText(QString::fromStdString(task->Text("name")));
    // Kept as text for WriteTaskFields, used when no category is selected.
    m_loadedCid = task->Text("cid");
    CategoryChoices::Select(*m_tType, *m_tTypeID, QString::fromStdString(m_loadedCid));
    m_dUrl->setText(QString::fromStdString(task->Text("dUrl")));
    m_dUrlb->setText(QString::fromStdString(task->Text("dUrlb")));
    m_dUrle->setText(QString::fromStdString(task->Text("dUrle")));
    m_tInfo->setPlainText(QString::fromStdString(task->Text("info")));
    // The stored charset number is used as the box index directly, as WriteTaskFields stores the
    // index.
    m_charSet->setCurrentIndex(static_cast<int>(task->Int("charset")));
    m_bFull->setChecked(task->Bool("bFull"));
    const std::string id = std::to_string(m_editedTaskId);
    m_tHeaders->setPlainText(
        QString::fromStdString(TaskOptions::Read(*m_connection, id, TaskOptions::Headers)));
    // Only the RenderByBrowser value selects browser rendering; any other stored value means
    // direct download.
    const bool rendered =
        TaskOptions::Read(*m_connection, id, TaskOptions::Render) == TaskOptions::RenderByBrowser;
    m_render->setCurrentIndex(rendered ? RenderedIndex : 0);
    m_waitFor->setText(
        QString::fromStdString(TaskOptions::Read(*m_connection, id, TaskOptions::WaitFor)));
    m_schedule->SetSchedule(ScheduleStore::Read(*m_connection, std::to_string(m_editedTaskId)));
    const TaskOptions::RecordSelection records =
        TaskOptions::ReadRecordSelection(*m_connection, id);
    // The stored selection type is used as the box index, which also sets the selector edit's type
    // through the connected handler.
    m_recordSelType->setCurrentIndex(records.type);
    m_recordSelector->SetText(QString::fromStdString(records.text));
}

// m_v1->clear() deletes the old nodes, the root among them, so a fresh root is made and selected.
void TTaskEditFrm::ClearRuleTree() {
    m_v1->clear();
    RlTNode root;
    root.rType = RuleType::None;
    m_ruleRootNode = new RuleNode(std::move(root));
    m_ruleRootNode->setText(0, QString::fromUtf8(RootText));
    ShowType(*m_ruleRootNode, RuleType::None);
    m_v1->addTopLevelItem(m_ruleRootNode);
    m_v1->setCurrentItem(m_ruleRootNode);
    // Called directly so that m_currentRuleNode and the buttons follow the new root without
    // relying on the signal.
    V1Change();
}

void TTaskEditFrm::LoadRuleNodes(QTreeWidgetItem* node, const std::string& taskId,
                                 const std::string& parentId) {
    // The level is read first, so that no query stays open while the subtrees load.
    for (const auto& [id, record] :
         RuleRows::Level(*m_connection, taskId, parentId, RuleRows::Texts::Utf8)) {
        // Each row's id becomes the parent id for the level below it, so the tree is rebuilt
        // depth-first.
        LoadRuleNodes(AddRuleNode(node, record), taskId, id);
    }
}

// Returns the new node so that LoadRuleNodes can hang the next level under it.
QTreeWidgetItem* TTaskEditFrm::AddRuleNode(QTreeWidgetItem* parent, const RlTNode& record) {
    if (record.rType == RuleType::Key) {
        // Only one key rule at a time: existing Key nodes are turned to Data before the new one is
        // added, so after a load with several stored keys only the last loaded stays Key.
        ClearKeyFieldMarks();
    }
    auto* node = new RuleNode(record);
    node->setText(0, QString::fromStdString(record.rName));
    ShowType(*node, record.rType);
    parent->addChild(node);
    return node;
}

// Every Key record in the tree is turned to Data and its icon changed to match.
void TTaskEditFrm::ClearKeyFieldMarks() {
    ForEachNode(*m_ruleRootNode, [](QTreeWidgetItem& node) {
        RlTNode& record = AsRuleNode(node).Record();
        if (record.rType == RuleType::Key) {
            record.rType = RuleType::Data;
            ShowType(node, RuleType::Data);
        }
    });
}

// Also clears m_currentRuleNode when nothing is current, which the button handlers test.
void TTaskEditFrm::V1Change() {
    m_currentRuleNode = m_v1->currentItem();
    const int type =
        m_currentRuleNode != nullptr ? NodeRecord(*m_currentRuleNode).rType : RuleType::None;
    const bool selected = m_currentRuleNode != nullptr;
    // Rules can be added only under the root or under a page rule.
    m_addBtn->setEnabled(selected && (type == RuleType::None || type == RuleType::Page));
    for (QPushButton* button : {m_editBtn, m_delBtn, m_upBtn, m_downBtn}) {
        // Edit, delete and the moves are enabled for non-negative types only, the same test
        // EditBtnClick and DelBtnClick make before acting.
        button->setEnabled(type >= 0);
    }
}

// Adds the edited rule as the last child of the current node.
void TTaskEditFrm::AddBtnClick() {
    if (m_currentRuleNode == nullptr) {
        return;
    }
    // FillControls is not called for a new rule, so the editor opens with whatever its controls
    // hold.
    m_ruleEditor.SetIsNewRule(true);
    if (m_ruleEditor.exec() != QDialog::Accepted) {
        return;
    }
    AddRuleNode(m_currentRuleNode, RuleFromEditor());
    m_currentRuleNode->setExpanded(true);
    // The new rule may be the task's first data rule, which can enable OK.
    CheckTask();
}

void TTaskEditFrm::EditBtnClick() {
    // The root's type fails the test, so it is never edited.
    if (m_currentRuleNode == nullptr || NodeRecord(*m_currentRuleNode).rType < 0) {
        return;
    }
    m_ruleEditor.SetIsNewRule(false);
    m_ruleEditor.FillControls(NodeRecord(*m_currentRuleNode));
    if (m_ruleEditor.exec() != QDialog::Accepted) {
        return;
    }
    const RlTNode record = RuleFromEditor();
    // Demote other Key rules first; this may touch the current node too, but its record is
    // replaced wholesale just below.
    if (record.rType == RuleType::Key) {
        ClearKeyFieldMarks();
    }
    // The whole record is replaced, so fields RuleFromEditor leaves empty for the new type are
    // emptied on the node as well.
    AsRuleNode(*m_currentRuleNode).Record() = record;
    ShowType(*m_currentRuleNode, record.rType);
    m_currentRuleNode->setText(0, QString::fromStdString(record.rName));
    CheckTask(); // the task's only data rule may have become a page rule
}

void TTaskEditFrm::DelBtnClick() {
    // The root is never deleted.
    if (m_currentRuleNode == nullptr || NodeRecord(*m_currentRuleNode).rType < 0) {
        return;
    }
    const QString question = QStringLiteral("确实要删除规则[") +
                             QString::fromStdString(NodeRecord(*m_currentRuleNode).rName) +
                             QStringLiteral("]吗");
    if (Prompts::Message(this, QMessageBox::Question, question,
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        return;
    }
    delete m_currentRuleNode; // the node's subtree goes with it
    // The view has moved its current item after the delete, so m_currentRuleNode is read again and
    // does not point at the freed node.
    V1Change();
    CheckTask();
}

// Moves the current node among its siblings only; it never changes parent.
void TTaskEditFrm::MoveRule(int step) {
    QTreeWidgetItem* node = m_currentRuleNode;
    QTreeWidgetItem* parent = node != nullptr ? node->parent() : nullptr;
    // The root has no parent, so it cannot move.
    if (parent == nullptr) {
        return;
    }
    const int index = parent->indexOfChild(node);
    const int target = index + step;
    // A move past either end does nothing.
    if (target < 0 || target >= parent->childCount()) {
        return;
    }
    const bool expanded = node->isExpanded();
    // After the take the indices close up: for index 2 and step -1 the node goes back in at 1,
    // before its old neighbour; for index 1 and step +1 at 2, after the sibling that slid into 1.
    parent->takeChild(index);
    parent->insertChild(target, node);
    // The expansion is read before the take and set again after the insert.
    node->setExpanded(expanded);
    // Keeps the moved node selected, which also updates the buttons through V1Change.
    m_v1->setCurrentItem(node);
}

void TTaskEditFrm::CheckTask() {
    // Each refused field says why beside it; the first reason also stands beside 新建 or 保存.
    const bool wildcard = m_dUrl->text().contains(QLatin1Char('*'));
    const QString nameProblem =
        m_tName->text().trimmed().isEmpty() ? QStringLiteral("请填写任务名称") : QString();
    const QString urlProblem =
        m_dUrl->text().trimmed().isEmpty() ? QStringLiteral("请填写目标网址") : QString();
    const bool fromWrong = wildcard && !IsWholeNumber(m_dUrlb->text());
    const bool toWrong = wildcard && !IsWholeNumber(m_dUrle->text());
    const bool noDataRule = !HasDataRule(*m_ruleRootNode);
    m_tNameProblem->setText(nameProblem);
    m_dUrlProblem->setText(urlProblem);
    m_dUrlbProblem->setText(fromWrong ? QStringLiteral("须为整数") : QString());
    m_dUrleProblem->setText(toWrong ? QStringLiteral("须为整数") : QString());
    m_v1Problem->setText(
        noDataRule ? QStringLiteral("至少要有一条数据规则（“添加...”，类型选“数据”）") : QString());
    // Priority order: name, URL, range start, range end, data rule; with an empty name and no data
    // rule the note reads "还不能新建：请填写任务名称".
    QString first = !nameProblem.isEmpty()  ? nameProblem
                    : !urlProblem.isEmpty() ? urlProblem
                    : fromWrong ? QStringLiteral("网址含通配符 *，通配符起始值须为整数")
                    : toWrong ? QStringLiteral("网址含通配符 *，通配符结束值须为整数")
                    : noDataRule ? QStringLiteral("至少要有一条数据规则（在“数据搜集规则”页添加）")
                                 : QString();
    if (!first.isEmpty()) {
        first =
            (m_isNewTask ? QStringLiteral("还不能新建：") : QStringLiteral("还不能保存：")) + first;
    }
    m_okProblem->setText(first);
    m_okBtn->setEnabled(first.isEmpty());
}

// Only shows the reason a header line is refused, empty when all lines pass; OK is not affected.
void TTaskEditFrm::CheckHeaders() {
    m_tHeadersProblem->setText(
        QString::fromStdString(TaskOptions::CheckHeaders(m_tHeaders->toPlainText().toStdString())));
}

// Builds a fresh record and copies only the fields that matter for the chosen type, whatever else
// the editor's controls hold.
RlTNode TTaskEditFrm::RuleFromEditor() const {
    const RlTNode controls = m_ruleEditor.ControlValues();
    RlTNode record;
    record.rType = controls.rType;
    // Page rules are always named "@", whatever name was typed.
    record.rName = controls.rType == RuleType::Page ? std::string("@") : controls.rName;
    record.rlBegin = controls.rlBegin;
    // Data and page rules keep their end marker and affixes; any other type keeps only its name
    // and begin text.
    if (controls.rType == RuleType::Data || controls.rType == RuleType::Page) {
        record.rlEnd = controls.rlEnd;
        record.bExt = controls.bExt;
        record.eExt = controls.eExt;
        if (controls.rlSelType != 0) { // a selector rule keeps its selector, no markers
            record.rlSelType = controls.rlSelType;
            record.rlSelector = controls.rlSelector;
            record.rlBegin.clear();
            record.rlEnd.clear();
        }
    }
    // Only data rules keep the cleaning switches, tag lists and replacement list.
    if (controls.rType == RuleType::Data) {
        record.dHtml = controls.dHtml;
        record.kHtml = controls.kHtml;
        record.repChar = controls.repChar;
        record.bUrl = controls.bUrl;
        record.bThunder = controls.bThunder;
        record.bEntity = controls.bEntity;
        record.bTrim = controls.bTrim;
        record.repText = controls.repText;
        // A ticked key box makes the data rule the task's key rule; the caller demotes any other
        // Key.
        if (m_ruleEditor.KeyFieldTicked()) {
            record.rType = RuleType::Key;
        }
    }
    return record;
}

// Checks in order: headers, record selector, the large-task question, the discard question; the
// dialog closes only after a save that throws no DbError.
void TTaskEditFrm::OkBtnClick() {
    if (m_connection == nullptr) {
        return;
    }
    const std::string headersProblem =
        TaskOptions::CheckHeaders(m_tHeaders->toPlainText().toStdString());
    if (!headersProblem.empty()) {
        Prompts::Message(this, QMessageBox::Warning, QString::fromStdString(headersProblem));
        return;
    }
    // The selector's problem counts only when a selector type is chosen.
    if (m_recordSelType->currentIndex() != 0 && !m_recordSelector->Problem().isEmpty()) {
        Prompts::Message(this, QMessageBox::Warning,
                         QStringLiteral("记录选择器有误：") + m_recordSelector->Problem());
        return;
    }
    if (!LargeTaskConfirmed() || !DiscardConfirmed()) {
        return;
    }
    try {
        SaveTask();
    } catch (const DbError& error) {
        // The save is one transaction: nothing of it stays, and the dialog stays open.
        Prompts::Message(this, QMessageBox::Critical,
                         QString::fromStdString(FailureText("保存任务失败", error)));
        return;
    }
    accept();
}

bool TTaskEditFrm::LargeTaskConfirmed() {
    // Pages in the wildcard range; at or under PageLimit no question is asked.
    const std::int64_t pages = LargeTaskQuestion::PageCount(m_dUrlb->text(), m_dUrle->text());
    if (pages <= LargeTaskQuestion::PageLimit) {
        return true;
    }
    // The per-host delay from the global settings goes into the estimated least running time shown
    // to the user.
    const int delayMs = AppSettings::Global().SiteSettings().hostDelayMs;
    const QString text = LargeTaskQuestion::Text(
        pages, LargeTaskQuestion::LeastCountingMs(pages, m_dUrl->text(), delayMs), delayMs);
    return Prompts::Message(this, QMessageBox::Question, text,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TTaskEditFrm::DiscardConfirmed() {
    // Only an edited task with a count above zero asks; a new task has nothing to lose.
    if (m_isNewTask || m_recordsToDiscard <= 0) {
        return true;
    }
    const QString text =
        QStringLiteral(
            "保存后，任务“%1”已搜集的 %2 条记录将被丢弃（任务以新的设置从头搜集），且不能恢复。"
            "确定要保存吗？")
            .arg(m_tName->text().trimmed())
            .arg(m_recordsToDiscard);
    return Prompts::Message(this, QMessageBox::Question, text,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// Writes the task row, then deletes and rewrites all its rules and options; Commit is the last
// step, so an exception anywhere before it leaves it uncommitted.
void TTaskEditFrm::SaveTask() {
    DbConnection& connection = *m_connection;
    DbTransaction transaction(connection);
    const DbConnection::ColumnValues values = WriteTaskFields();
    std::int64_t taskId = m_editedTaskId;
    if (m_isNewTask) {
        // A new task gets its id from the insert; an edited task keeps m_editedTaskId.
        taskId = TaskLib::Insert(connection, values);
    } else {
        TaskLib::Update(connection, std::to_string(taskId), values);
    }
    // Rules are always rewritten in full rather than updated row by row.
    RuleRows::DeleteTaskRules(connection, std::to_string(taskId));
    const int savedId = m_editedTaskId;
    // Set before the rules are written, because SaveRuleNodes takes the task id from
    // m_editedTaskId; a new task thus gets its rules under its new id.
    m_editedTaskId = static_cast<int>(taskId);
    try {
        SaveRuleNodes(m_ruleRootNode, 0);
        std::string headers;
        // Each line HeaderLines yields is stored followed by a newline.
        for (const std::string& line :
             TaskOptions::HeaderLines(m_tHeaders->toPlainText().toStdString())) {
            headers += line + "\n";
        }
        TaskOptions::Write(connection, std::to_string(taskId), TaskOptions::Headers, headers);
        const bool rendered = m_render->currentIndex() == RenderedIndex;
        TaskOptions::Write(connection, std::to_string(taskId), TaskOptions::Render,
                           rendered ? TaskOptions::RenderByBrowser : "");
        // The wait text is stored only when rendering by browser; otherwise it is stored empty.
        TaskOptions::Write(connection, std::to_string(taskId), TaskOptions::WaitFor,
                           rendered ? m_waitFor->text().toStdString() : std::string());
        ScheduleStore::Write(connection, std::to_string(taskId), m_schedule->Value());
        TaskOptions::WriteRecordSelection(
            connection, std::to_string(taskId),
            {m_recordSelType->currentIndex(), m_recordSelector->Text().toStdString()});
        if (!m_isNewTask) {
            // An edited task starts over without its gathered data: its running time too.
            TaskOptions::Write(connection, std::to_string(taskId), TaskOptions::Elapsed, {});
        }
        transaction.Commit();
    } catch (...) {
        // On any failure the old id comes back, so the dialog still refers to the task it had
        // before the save.
        m_editedTaskId = savedId;
        throw;
    }
}

// Columns of the task row as the fields stand now.
DbConnection::ColumnValues TTaskEditFrm::WriteTaskFields() const {
    // Both ends are stored as "0" unless both are filled: "1" and "" give "0" and "0".
    const bool noRange = m_dUrlb->text().isEmpty() || m_dUrle->text().isEmpty();
    std::string cid = m_loadedCid.empty() ? std::string("0") : m_loadedCid;
    // The selected category's id wins; FormActivate always adds at least the id "0", so this holds
    // whenever the boxes were filled.
    if (m_tTypeID->currentIndex() >= 0) {
        cid = m_tTypeID->currentText().toStdString();
    }
    return {{"name", m_tName->text().toStdString()},
            {"cid", DbValue(static_cast<std::int64_t>(std::stoll(cid)))},
            {"dUrl", m_dUrl->text().toStdString()},
            {"dUrlb", noRange ? std::string("0") : m_dUrlb->text().toStdString()},
            {"dUrle", noRange ? std::string("0") : m_dUrle->text().toStdString()},
            {"info", m_tInfo->toPlainText().toStdString()},
            {"charset", m_charSet->currentIndex()},
            {"bFull", m_bFull->isChecked()}};
}

// Pre-order: each rule is inserted before its children, and siblings in display order; the root
// itself is never written, so its children get parent id 0.
void TTaskEditFrm::SaveRuleNodes(QTreeWidgetItem* node, std::int64_t parentId) {
    std::int64_t id = 0;
    if (node != m_ruleRootNode) {
        // The id returned for this rule becomes the parent id passed to its children.
        id = RuleRows::Insert(*m_connection, NodeRecord(*node), parentId, m_editedTaskId);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        SaveRuleNodes(node->child(i), id);
    }
}

} // namespace tarvik
