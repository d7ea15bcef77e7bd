// The options dialog over the options file; the limits in memory change only after OK.
#include "TOptionFrm.h"

#include "AppSettings.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "WindowLook.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace tarvik {
namespace {

constexpr int ClientWidth = 365;
constexpr int ClientHeight = 222;
constexpr int FontPixels = 12;

QLineEdit* AddRow(QWidget* parent, QFormLayout* form, const char* caption, const char* name) {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromUtf8(name));
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

// A limit text as the options file holds it: a whole number above 0, or 0 when it is none.
std::int32_t Limit(const QLineEdit& edit) {
    return AppSettings::ParseInteger(edit.text().toStdString(), 0);
}

} // namespace

TOptionFrm::TOptionFrm(AppSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("TOptionFrm"));
    setWindowTitle(QStringLiteral("选项设置"));
    WindowLook::SetSystemFont(*this, FontPixels);
    WindowLook::SetFixedDialog(*this, ClientWidth, ClientHeight);

    auto* form = new QFormLayout;
    m_maxTasks = AddRow(this, form, "最大运行任务数", "maxTasks");
    m_maxThreads = AddRow(this, form, "每任务最大线程数", "maxThreads");
    m_okBtn = WindowLook::LayOutFormWithButtons(*this, form);

    for (QLineEdit* edit : {m_maxTasks, m_maxThreads}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { maxTasksChange(); });
    }
    connect(m_okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
    maxTasksChange();
}

bool TOptionFrm::O2Click() {
    if (exec() != QDialog::Accepted) {
        return false;
    }
    m_settings.SetMaxRunTasks(Limit(*m_maxTasks));
    m_settings.SetMaxTaskThreads(Limit(*m_maxThreads));
    return true;
}

void TOptionFrm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

void TOptionFrm::FormActivate() {
    m_maxTasks->setText(QString::fromStdString(
        m_settings.ReadOptionText(AppSettings::KeyMaxRunTasks, DefaultMaxTasks)));
    m_maxThreads->setText(QString::fromStdString(
        m_settings.ReadOptionText(AppSettings::KeyMaxTaskThreads, DefaultMaxThreads)));
    maxTasksChange();
}

void TOptionFrm::maxTasksChange() {
    m_okBtn->setEnabled(Limit(*m_maxTasks) > 0 && Limit(*m_maxThreads) > 0);
}

void TOptionFrm::okBtnClick() {
    try {
        m_settings.WriteOptionTexts(m_maxTasks->text().toStdString(),
                                    m_maxThreads->text().toStdString());
    } catch (const std::runtime_error& error) {
        Prompts::Message(this, QMessageBox::Critical,
                         QString::fromStdString(WithDetail("无法写入选项文件", error.what())));
        return;
    }
    accept();
}

} // namespace tarvik
