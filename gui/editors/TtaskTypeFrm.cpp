// The category editor: parent choices without the category itself and its subtree, and the
// one row of the category table it writes.
#include "TtaskTypeFrm.h"

#include "Categories.h"
#include "CategoryChoices.h"
#include "DbError.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "WindowLook.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tarvik {
namespace {

constexpr int ClientWidth = 382;
constexpr int ClientHeight = 246;
constexpr int FontPixels = 13;
// This text marks a new category both in ThisID and in the value IdOf returns for an unreadable
// id.
const char* const NewId = "-1";

QLineEdit* HiddenField(QWidget* parent, const char* name) {
    // The field starts out holding its own name as text; ThisID's "ThisID" is no number, so IdOf
    // gives "-1" and an unprepared dialog opens in new mode.
    auto* field = new QLineEdit(QString::fromUtf8(name), parent);
    field->setObjectName(QString::fromUtf8(name));
    field->hide();
    return field;
}

// An id field's text as a checked decimal id: anything else counts as a new category.
std::string IdOf(const QString& text) {
    bool ok = false;
    const qlonglong id = text.trimmed().toLongLong(&ok);
    // For example, " 12 " becomes "12", while "abc" or "" becomes "-1"; an id text of "-1" also
    // counts as new.
    return ok ? std::to_string(id) : std::string(NewId);
}

} // namespace

TtaskTypeFrm::TtaskTypeFrm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TtaskTypeFrm"));
    WindowLook::SetSystemFont(*this, FontPixels);
    WindowLook::SetSizableDialog(*this, ClientWidth, ClientHeight);

    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    auto* nameLabel = new QLabel(QStringLiteral("类别名称"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    m_typeName = new QLineEdit(this);
    m_typeName->setObjectName(QStringLiteral("typeName"));
    form->addRow(nameLabel, m_typeName);
    auto* parentLabel = new QLabel(QStringLiteral("父类别"), this);
    parentLabel->setObjectName(QStringLiteral("Label2"));
    m_tType = new QComboBox(this);
    m_tType->setObjectName(QStringLiteral("tType"));
    form->addRow(parentLabel, m_tType);
    // This hidden combo keeps the ids in the same order as m_tType's names, and the connection
    // below keeps the two current indexes equal.
    m_tTypeID = new QComboBox(this);
    m_tTypeID->setObjectName(QStringLiteral("tTypeID"));
    m_tTypeID->hide();
    m_thisID = HiddenField(this, "ThisID");
    m_thisFID = HiddenField(this, "ThisFID");
    m_thisFName = HiddenField(this, "ThisFName");

    m_okBtn = WindowLook::LayOutFormWithButtons(*this, form);
    // OK stays disabled until typeNameChange finds a name that is not blank.
    m_okBtn->setEnabled(false);

    connect(m_typeName, &QLineEdit::textChanged, this, [this] { typeNameChange(); });
    connect(m_tType, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_tTypeID->setCurrentIndex(index); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
}

void TtaskTypeFrm::SetThisID(const QString& id) {
    m_thisID->setText(id);
}

void TtaskTypeFrm::SetThisFID(const QString& id) {
    m_thisFID->setText(id);
}

void TtaskTypeFrm::SetThisFName(const QString& name) {
    m_thisFName->setText(name);
}

void TtaskTypeFrm::SetTypeName(const QString& name) {
    m_typeName->setText(name);
}

void TtaskTypeFrm::PrepareNew() {
    SetThisID(QString::fromUtf8(NewId));
}

void TtaskTypeFrm::PrepareRename(int id, int parentId, const QString& name) {
    SetThisID(QString::number(id));
    SetThisFID(QString::number(parentId));
    SetThisFName(name);
}

void TtaskTypeFrm::PrepareMove(int id, int parentId, const QString& name) {
    SetThisID(QString::number(id));
    SetThisFID(QString::number(parentId));
    // Clearing ThisFName is what makes FormActivate pick move mode instead of rename mode.
    SetTypeName(name);
    SetThisFName(QString());
}

void TtaskTypeFrm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void TtaskTypeFrm::FormActivate() {
    // Both lists are rebuilt at each showing, so a category added since the last showing appears,
    // and the root comes first with id "0".
    m_tType->clear();
    m_tTypeID->clear();
    m_tType->addItem(QString::fromUtf8(RootText));
    m_tTypeID->addItem(QStringLiteral("0"));
    const std::string thisId = IdOf(m_thisID->text());
    if (m_connection != nullptr) {
        // thisId is passed so that the edited category cannot become its own parent; a new
        // category's "-1" excludes nothing.
        CategoryChoices::Load(*m_connection, *m_tType, *m_tTypeID,
                              QString::fromUtf8(RootText) + QStringLiteral(" -> "), "0", thisId);
    }
    // When the stored parent id is not among the choices, the root is selected instead.
    if (!CategoryChoices::Select(*m_tType, *m_tTypeID, m_thisFID->text())) {
        CategoryChoices::Select(*m_tType, *m_tTypeID, QStringLiteral("0"));
    }
    // Mode is decided in order: new id, then a non-empty ThisFName for rename, otherwise a move
    // with the name read-only.
    if (thisId == NewId) {
        setWindowTitle(QStringLiteral("新建任务类别"));
        m_okBtn->setText(QStringLiteral("新建"));
        m_typeName->clear();
        WindowLook::SetFieldReadOnly(*m_typeName, false);
    } else if (!m_thisFName->text().isEmpty()) {
        setWindowTitle(QStringLiteral("编辑任务类别 - ") + m_thisFName->text());
        m_okBtn->setText(QStringLiteral("保存"));
        m_typeName->setText(m_thisFName->text());
        WindowLook::SetFieldReadOnly(*m_typeName, false);
    } else {
        setWindowTitle(QStringLiteral("将类别 [") + m_typeName->text() +
                       QStringLiteral("] 移动到..."));
        m_okBtn->setText(QStringLiteral("移动"));
        WindowLook::SetFieldReadOnly(*m_typeName, true);
    }
    // In move mode the name text is not set here, so no textChanged fires; this call sets the OK
    // state for the name already shown.
    typeNameChange();
}

void TtaskTypeFrm::typeNameChange() {
    m_okBtn->setEnabled(!m_typeName->text().trimmed().isEmpty());
}

void TtaskTypeFrm::okBtnClick() {
    // This repeats the check behind the disabled button, and with no connection nothing can be
    // stored.
    if (m_connection == nullptr || m_typeName->text().trimmed().isEmpty()) {
        return;
    }
    try {
        StoreCategory();
    } catch (const DbError& error) {
        Prompts::Message(this, QMessageBox::Critical,
                         QString::fromStdString(FailureText("保存任务类别失败", error)));
        // On failure the dialog stays open with its entries, so the user can retry or cancel.
        return;
    }
    accept();
}

void TtaskTypeFrm::StoreCategory() {
    // The root choice carries "0", and with no current choice the category is also stored under
    // the root.
    const std::string parent =
        m_tTypeID->currentIndex() >= 0 ? IdOf(m_tTypeID->currentText()) : std::string("0");
    // std::stoll is given only digits or "-1", because IdOf has already checked the text.
    Categories::Store(*m_connection, IdOf(m_thisID->text()), m_typeName->text().toStdString(),
                      std::stoll(parent));
}

} // namespace tarvik
