// The rule editor: enabling by rule type, the completeness check and the replacement list,
// which it shows with "□" for spaces and hands back in its stored encoding.
#include "TRuleEditFrm.h"

#include "CodePage.h"
#include "HtmlSelection.h"
#include "ReplacementList.h"
#include "SelectorEdit.h"
#include "WindowLook.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>

namespace tarvik {
namespace {

// Window, bottom panel, table column and memo sizes.
constexpr int WindowWidth = 464;
constexpr int WindowHeight = 555;
constexpr int FontPixels = 12;
constexpr int BottomPanelHeight = 58;
constexpr int PairColumnWidth = 170;
constexpr int MemoHeight = 48;
const QChar SpaceMark(0x25A1); // "□"

// Button ids are these positions and buttons are looked up by RuleType::Data, Page and Fixed, so
// this order must match those values.
const char* const TypeCaptions[] = {"数据", "网页", "固定值"};
// The extraction methods, indexed by SelectorType, with an example for the empty field.
const char* const MethodCaptions[] = {"起止标记", "CSS 选择器", "XPath"};
// Index 0 also serves when no selector is chosen, leaving the field without a placeholder.
const char* const SelectorExamples[] = {"", "如 div.item > a::attr(href)",
                                        "如 //div[contains(@class, 'item')]/a/@href"};

// The stored list is read and written by the engine's own routines, which walk GBK text: the
// pairs cross to GBK and back, as they do when a task loads its rules.
std::string ToGbk(const QString& text) {
    return Utf8ToGb18030(text.toStdString());
}

QString FromGbk(const std::string& gbk) {
    return QString::fromStdString(Gb18030ToUtf8(gbk));
}

// In the table a space shows as "□", so leading and trailing spaces stay visible; the memos hold
// plain spaces, and repListClick turns the marks back.
QString MarkSpaces(QString text) {
    return text.replace(QLatin1Char(' '), SpaceMark);
}

QString UnmarkSpaces(QString text) {
    return text.replace(SpaceMark, QLatin1Char(' '));
}

// The label is the field's buddy, which is how MarkerLabel later finds it to hide it with its
// field.
template <typename Field>
Field* AddField(QWidget* parent, QVBoxLayout* layout, const char* labelName, const char* caption,
                const char* fieldName) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromUtf8(labelName));
    auto* field = new Field(parent);
    field->setObjectName(QString::fromUtf8(fieldName));
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    return field;
}

// The label of a marker field (its buddy).
QWidget* MarkerLabel(QLineEdit& field) {
    // Searches all QLabel children of the field's parent; nullptr when none has this field as
    // buddy, and G2Click then hides only the field.
    for (QLabel* label : field.parentWidget()->findChildren<QLabel*>()) {
        if (label->buddy() == &field) {
            return label;
        }
    }
    return nullptr;
}

QCheckBox* AddCheck(QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    layout->addWidget(box);
    return box;
}

// Object names matter: the 取消 button is found again by "BitBtn2" to connect it.
QPushButton* AddButton(QWidget* parent, QHBoxLayout* layout, const char* name,
                       const char* caption) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    layout->addWidget(button);
    return button;
}

QGroupBox* AddGroup(QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption) {
    auto* group = new QGroupBox(QString::fromUtf8(caption), parent);
    group->setObjectName(QString::fromUtf8(name));
    layout->addWidget(group);
    return group;
}

} // namespace

// OK starts disabled; the G2Click at the end sets the enabling for the default Data type and,
// through rNameChange, the OK button.
TRuleEditFrm::TRuleEditFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TRuleEditFrm"));
    WindowLook::SetSystemFont(*this, FontPixels);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    resize(WindowWidth, WindowHeight);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setWidgetResizable(true);
    scroll->setWidget(CreateFields());

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setFixedHeight(BottomPanelHeight);
    auto* buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    m_okBtn = AddButton(bottom, buttons, "okBtn", "确定");
    m_okBtn->setDefault(true);
    m_okBtn->setEnabled(false);
    AddButton(bottom, buttons, "BitBtn2", "取消");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(bottom);

    // Both the rule type and the extraction method decide whether a selector replaces the markers,
    // so either reruns G2Click.
    connect(m_types, &QButtonGroup::idClicked, this, [this] { G2Click(); });
    connect(m_rlSelType, &QComboBox::currentIndexChanged, this, [this] { G2Click(); });
    connect(m_rlSelector, &SelectorEdit::Changed, this, [this] { rNameChange(); });
    // The name and both markers feed the completeness check, as does the selector through its
    // Changed signal.
    for (QLineEdit* edit : {m_rName, m_rlBegin, m_rlEnd}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { rNameChange(); });
    }
    connect(m_repList, &QTableWidget::itemSelectionChanged, this, [this] { repListClick(); });
    connect(m_addBtn, &QPushButton::clicked, this, [this] { addBtnClick(); });
    connect(m_editBtn, &QPushButton::clicked, this, [this] { editBtnClick(); });
    connect(m_delBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn2")), &QPushButton::clicked, this,
            &QDialog::reject);
    G2Click();
}

// Returns the widget the scroll area holds; the button group is owned by the dialog itself.
QWidget* TRuleEditFrm::CreateFields() {
    auto* fields = new QWidget;
    auto* column = new QVBoxLayout(fields);

    auto* g2 = AddGroup(fields, column, "G2", "规则类型");
    m_g2 = g2;
    auto* typeRow = new QHBoxLayout(g2);
    m_types = new QButtonGroup(this);
    for (int index = 0; index < 3; ++index) {
        auto* radio = new QRadioButton(QString::fromUtf8(TypeCaptions[index]), g2);
        radio->setObjectName(QStringLiteral("G2_%1").arg(index));
        m_types->addButton(radio, index);
        typeRow->addWidget(radio);
    }
    // With Data checked in an exclusive group one button always stays checked, so TypeIndex does
    // not return -1 after construction.
    m_types->button(RuleType::Data)->setChecked(true);

    auto* g1 = AddGroup(fields, column, "G1", "基本信息");
    auto* basic = new QVBoxLayout(g1);
    m_rName = AddField<QLineEdit>(g1, basic, "Label1", "规则名称", "rName");
    m_rlSelType = AddField<QComboBox>(g1, basic, "LabelSelType", "提取方式：", "rlSelType");
    for (const char* caption : MethodCaptions) {
        m_rlSelType->addItem(QString::fromUtf8(caption));
    }
    m_rlBegin = AddField<QLineEdit>(g1, basic, "Label2", "起始标记", "rlBegin");
    m_rlEnd = AddField<QLineEdit>(g1, basic, "Label3", "结束标记", "rlEnd");
    m_selectorLabel = new QLabel(QStringLiteral("选择器"), g1);
    m_selectorLabel->setObjectName(QStringLiteral("LabelSelector"));
    basic->addWidget(m_selectorLabel);
    // Its label's buddy is the inner line edit, so the label focuses the text field.
    m_rlSelector = new SelectorEdit("rlSelector", "SelectorProblem", g1);
    m_rlSelector->setObjectName(QStringLiteral("SelectorBox"));
    m_selectorLabel->setBuddy(&m_rlSelector->Field());
    basic->addWidget(m_rlSelector);
    m_rName->setMaxLength(NameMaxLength);
    m_rlBegin->setMaxLength(MarkerMaxLength);
    m_rlEnd->setMaxLength(MarkerMaxLength);

    auto* g3 = AddGroup(fields, column, "G3", "附加选项");
    auto* extra = new QVBoxLayout(g3);
    m_bExt = AddField<QLineEdit>(g3, extra, "Label4", "附加前缀", "bExt");
    m_eExt = AddField<QLineEdit>(g3, extra, "Label5", "附加后缀", "eExt");
    m_bExt->setMaxLength(MarkerMaxLength);
    m_eExt->setMaxLength(MarkerMaxLength);
    m_dHtml = AddField<QLineEdit>(g3, extra, "Label6",
                                  "删除以下HTML标记，保留其他HTML标记（标记间以“|”分隔）", "dHtml");
    m_kHtml = AddField<QLineEdit>(g3, extra, "Label7",
                                  "保留以下HTML标记，删除其他HTML标记（标记间以“|”分隔）", "kHtml");
    m_bUrl = AddCheck(g3, extra, "bUrl", "相对网址转换成绝对网址");
    m_bThunder = AddCheck(g3, extra, "bThunder", "讯雷、快车地址解码");
    m_bEntity = AddCheck(g3, extra, "bEntity", "解码 HTML 实体");
    m_bTrim = AddCheck(g3, extra, "bTrim", "整理空白");

    // Read-only rows selected one at a time: pairs change only through the memos and the add, edit
    // and delete buttons, so every cell goes through MarkSpaces.
    m_repList = AddField<QTableWidget>(g3, extra, "Label9", "字符串替换", "repList");
    m_repList->setColumnCount(2);
    m_repList->setHorizontalHeaderLabels({QStringLiteral("替换前"), QStringLiteral("替换后")});
    m_repList->setColumnWidth(0, PairColumnWidth);
    m_repList->setColumnWidth(1, PairColumnWidth);
    m_repList->horizontalHeader()->setSectionsClickable(false);
    m_repList->verticalHeader()->hide();
    m_repList->setShowGrid(true);
    m_repList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_repList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_repList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_bText = AddField<QPlainTextEdit>(g3, extra, "Label10", "替换前", "bText");
    m_eText = AddField<QPlainTextEdit>(g3, extra, "Label11", "替换后", "eText");
    for (QPlainTextEdit* memo : {m_bText, m_eText}) {
        memo->setFixedHeight(MemoHeight);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    auto* pairButtons = new QHBoxLayout;
    extra->addLayout(pairButtons);
    m_addBtn = AddButton(g3, pairButtons, "addBtn", "添加");
    m_editBtn = AddButton(g3, pairButtons, "editBtn", "编辑");
    m_delBtn = AddButton(g3, pairButtons, "DelBtn", "删除");
    pairButtons->addStretch();
    // Enabled by repListClick once a row is selected.
    m_editBtn->setEnabled(false);
    m_delBtn->setEnabled(false);

    // The repeat separator is carried, never shown. The key field tells an update run which
    // value makes a record new; the task editor keeps it on at most one rule.
    m_repChar = AddField<QLineEdit>(g3, extra, "Label8",
                                    "重复采集分隔符（如果不需重复，请留以空白）", "repChar");
    // AddField returns only the field, so its label is found by name to hide it too.
    g3->findChild<QLabel*>(QStringLiteral("Label8"))->hide();
    m_repChar->hide();
    m_bKey = AddCheck(g3, extra, "bKey", "关键字段");
    m_bKey->setStyleSheet(QStringLiteral("color: red"));
    column->addStretch();
    return fields;
}

// A Key rule is shown as Data with 关键字段 ticked, so TypeIndex never reads Key back. Any selector
// type but Css or XPath shows as markers. The replacement text is only kept; FormActivate fills
// the table from it at showing.
void TRuleEditFrm::FillControls(const RlTNode& rule) {
    const bool keyField = rule.rType == RuleType::Key;
    SetTypeIndex(keyField ? RuleType::Data : rule.rType);
    m_bKey->setChecked(keyField);
    m_rName->setText(QString::fromStdString(rule.rName));
    m_rlBegin->setText(QString::fromStdString(rule.rlBegin));
    m_rlEnd->setText(QString::fromStdString(rule.rlEnd));
    const bool known = rule.rlSelType == SelectorType::Css || rule.rlSelType == SelectorType::XPath;
    m_rlSelType->setCurrentIndex(known ? rule.rlSelType : SelectorType::Markers);
    m_rlSelector->SetText(QString::fromStdString(rule.rlSelector));
    m_bExt->setText(QString::fromStdString(rule.bExt));
    m_eExt->setText(QString::fromStdString(rule.eExt));
    m_repChar->setText(QString::fromStdString(rule.repChar));
    m_dHtml->setText(QString::fromStdString(rule.dHtml));
    m_kHtml->setText(QString::fromStdString(rule.kHtml));
    m_bUrl->setChecked(rule.bUrl);
    m_bThunder->setChecked(rule.bThunder);
    m_bEntity->setChecked(rule.bEntity);
    m_bTrim->setChecked(rule.bTrim);
    m_editRepText = QString::fromStdString(rule.repText);
}

// rType is the checked radio, never Key; the caller reads KeyFieldTicked apart. A fixed rule or a
// markers choice stores Markers whatever the combo holds. repText is what okBtnClick last encoded.
RlTNode TRuleEditFrm::ControlValues() const {
    RlTNode rule;
    rule.rType = TypeIndex();
    rule.rName = m_rName->text().toStdString();
    rule.rlBegin = m_rlBegin->text().toStdString();
    rule.rlEnd = m_rlEnd->text().toStdString();
    rule.rlSelType = SelectorChosen() ? m_rlSelType->currentIndex() : SelectorType::Markers;
    // The selector comes back trimmed; the other texts as typed.
    rule.rlSelector = m_rlSelector->Text().toStdString();
    rule.bExt = m_bExt->text().toStdString();
    rule.eExt = m_eExt->text().toStdString();
    rule.dHtml = m_dHtml->text().toStdString();
    rule.kHtml = m_kHtml->text().toStdString();
    rule.repChar = m_repChar->text().toStdString();
    rule.repText = m_editRepText.toStdString();
    rule.bUrl = m_bUrl->isChecked();
    rule.bThunder = m_bThunder->isChecked();
    rule.bEntity = m_bEntity->isChecked();
    rule.bTrim = m_bTrim->isChecked();
    return rule;
}

bool TRuleEditFrm::KeyFieldTicked() const {
    return m_bKey->isChecked();
}

int TRuleEditFrm::TypeIndex() const {
    return m_types->checkedId();
}

// An index with no button leaves the current one checked. setChecked does not emit idClicked, so
// G2Click is called here.
void TRuleEditFrm::SetTypeIndex(int index) {
    if (QAbstractButton* button = m_types->button(index)) {
        button->setChecked(true);
    }
    G2Click();
}

void TRuleEditFrm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

// The table is emptied and rebuilt at each showing. A new rule starts with an empty table and key
// off, entity decoding and whitespace tidying on; the type group is enabled only then, so an
// existing rule's type cannot change.
void TRuleEditFrm::FormActivate() {
    m_repList->setRowCount(0);
    if (m_isNewRule) {
        setWindowTitle(QStringLiteral("规则编辑器 - 添加规则"));
        m_okBtn->setText(QStringLiteral("添加"));
        m_bKey->setChecked(false);
        // Rules made from now on get clean values; rules that exist keep what they store.
        m_bEntity->setChecked(true);
        m_bTrim->setChecked(true);
    } else {
        // The stored text is decoded in GBK and each pair becomes a row as decoded.
        for (const auto& [oldText, newText] : DecodeReplacementList(ToGbk(m_editRepText))) {
            AppendPair(FromGbk(oldText), FromGbk(newText));
        }
        setWindowTitle(QStringLiteral("规则编辑器 - 编辑规则"));
        m_okBtn->setText(QStringLiteral("保存"));
    }
    m_g2->setEnabled(m_isNewRule);
    // No row is selected after the rebuild, so this disables 编辑 and 删除.
    repListClick();
}

// A fixed rule never uses a selector, even when the combo left from another type says CSS or
// XPath.
bool TRuleEditFrm::SelectorChosen() const {
    return TypeIndex() != RuleType::Fixed && m_rlSelType->currentIndex() != SelectorType::Markers;
}

// Example: Fixed with XPath in the combo: no selector, so the markers show, the start marker stays
// enabled, the end marker, prefix, suffix and method are disabled, and all Data-only options go
// grey.
void TRuleEditFrm::G2Click() {
    const int type = TypeIndex();
    const bool data = type == RuleType::Data;
    // A fixed value has no extraction method; a selector takes the markers' place.
    const bool selector = SelectorChosen();
    m_rlSelType->setEnabled(type != RuleType::Fixed);
    m_rlSelector->SetType(selector ? m_rlSelType->currentIndex() : SelectorType::Markers);
    m_rlSelector->Field().setPlaceholderText(
        QString::fromUtf8(SelectorExamples[selector ? m_rlSelType->currentIndex() : 0]));
    for (QLineEdit* marker : {m_rlBegin, m_rlEnd}) {
        marker->setVisible(!selector);
        if (QWidget* label = MarkerLabel(*marker)) {
            label->setVisible(!selector);
        }
    }
    m_selectorLabel->setVisible(selector);
    m_rlSelector->setVisible(selector);
    WindowLook::SetFieldEnabled(*m_rName, type != RuleType::Page);
    WindowLook::SetFieldEnabled(*m_rlBegin, !selector);
    WindowLook::SetFieldEnabled(*m_rlEnd, !selector && type != RuleType::Fixed);
    for (QWidget* field : {static_cast<QWidget*>(m_bExt), static_cast<QWidget*>(m_eExt)}) {
        WindowLook::SetFieldEnabled(*field, type != RuleType::Fixed);
    }
    for (QWidget* field : {static_cast<QWidget*>(m_dHtml), static_cast<QWidget*>(m_kHtml),
                           static_cast<QWidget*>(m_repChar), static_cast<QWidget*>(m_repList),
                           static_cast<QWidget*>(m_bText), static_cast<QWidget*>(m_eText)}) {
        WindowLook::SetFieldEnabled(*field, data);
    }
    for (QWidget* control : {static_cast<QWidget*>(m_addBtn), static_cast<QWidget*>(m_bUrl),
                             static_cast<QWidget*>(m_bThunder), static_cast<QWidget*>(m_bEntity),
                             static_cast<QWidget*>(m_bTrim), static_cast<QWidget*>(m_bKey)}) {
        control->setEnabled(data);
    }
    // For Data the two buttons are left as repListClick last set them from the selection.
    if (!data) {
        m_editBtn->setEnabled(false);
        m_delBtn->setEnabled(false);
    }
    rNameChange();
}

// Example: Data with markers, name "标题", start "<h1>" and end "" leaves OK disabled. A Page rule
// needs no name; a Fixed rule only its start field.
void TRuleEditFrm::rNameChange() {
    const int type = TypeIndex();
    const bool named = !m_rName->text().trimmed().isEmpty() || type == RuleType::Page;
    // A selector rule has no markers: its selector, readable, takes their place.
    const bool selector = SelectorChosen();
    const bool begun = selector ? m_rlSelector->Usable() : !m_rlBegin->text().trimmed().isEmpty();
    const bool ended = selector || type == RuleType::Fixed || !m_rlEnd->text().trimmed().isEmpty();
    m_okBtn->setEnabled(named && begun && ended);
}

// With nothing selected the memos keep their text, so a pair can be typed, added, then changed
// again.
void TRuleEditFrm::repListClick() {
    const QList<QTableWidgetItem*> selected = m_repList->selectedItems();
    const bool any = !selected.isEmpty();
    if (any) {
        const int row = selected.first()->row();
        m_bText->setPlainText(UnmarkSpaces(m_repList->item(row, 0)->text()));
        m_eText->setPlainText(UnmarkSpaces(m_repList->item(row, 1)->text()));
    }
    m_editBtn->setEnabled(any);
    m_delBtn->setEnabled(any);
}

// An empty "替换前" is ignored; an empty "替换后" is kept, and the same pair may be added twice.
void TRuleEditFrm::addBtnClick() {
    const QString oldText = MarkSpaces(m_bText->toPlainText());
    if (!oldText.isEmpty()) {
        AppendPair(oldText, MarkSpaces(m_eText->toPlainText()));
    }
}

// Replaces the selected row in place; nothing happens with no selection or an empty "替换前".
void TRuleEditFrm::editBtnClick() {
    const QString oldText = MarkSpaces(m_bText->toPlainText());
    const QList<QTableWidgetItem*> selected = m_repList->selectedItems();
    if (!selected.isEmpty() && !oldText.isEmpty()) {
        SetRow(selected.first()->row(), oldText, MarkSpaces(m_eText->toPlainText()));
    }
}

// The memos keep the deleted pair's text, so it can be added back.
void TRuleEditFrm::DelBtnClick() {
    const QList<QTableWidgetItem*> selected = m_repList->selectedItems();
    if (!selected.isEmpty()) {
        m_repList->removeRow(selected.first()->row());
    }
}

// Each row's cells, as the table holds them, go to GBK, are encoded by the engine's routine and
// the result is kept in m_editRepText for ControlValues. Completeness is not checked here: OK is
// only enabled once rNameChange found the rule complete.
void TRuleEditFrm::okBtnClick() {
    std::vector<ReplacementPair> pairs;
    for (int row = 0; row < m_repList->rowCount(); ++row) {
        pairs.emplace_back(ToGbk(m_repList->item(row, 0)->text()),
                           ToGbk(m_repList->item(row, 1)->text()));
    }
    m_editRepText = FromGbk(EncodeReplacementList(pairs));
    accept();
}

// New pairs always go to the end; rows are never sorted.
void TRuleEditFrm::AppendPair(const QString& oldText, const QString& newText) {
    const int row = m_repList->rowCount();
    m_repList->insertRow(row);
    SetRow(row, oldText, newText);
}

// The table takes ownership of the new items.
void TRuleEditFrm::SetRow(int row, const QString& oldText, const QString& newText) {
    m_repList->setItem(row, 0, new QTableWidgetItem(oldText));
    m_repList->setItem(row, 1, new QTableWidgetItem(newText));
}

} // namespace tarvik
