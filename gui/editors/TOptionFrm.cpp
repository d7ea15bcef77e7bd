// The options dialog over the options file; the limits in memory change only after OK.
#include "TOptionFrm.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "ErrorText.h"
#include "Prompts.h"
#include "ServerCheck.h"
#include "WindowLook.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <stdexcept>

namespace tarvik {
namespace {

// Client size and font height handed to WindowLook when the dialog is built.
constexpr int ClientWidth = 640;
constexpr int ClientHeight = 370;
constexpr int FontPixels = 12;

// A fixed width keeps each number field the same size whether its problem label is empty or holds
// a sentence.
constexpr int ProblemWidth = 250;
// Passed as the default to ReadOptionText; getting it back unchanged is read as the key not yet
// standing in the file, which an empty default could not tell apart from a key stored empty.
constexpr std::string_view Missing = "\x01";

// A text row with no problem label. The "0" it starts with is replaced from the file by
// FormActivate at each showing.
QLineEdit* AddRow(QWidget* parent, QFormLayout* form, const char* caption, const char* name,
                  const char* placeholder = "") {
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setObjectName(QString::fromUtf8(name));
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

// A field of a number with, beside it, what is wrong with its text (empty while it is right).
QLineEdit* AddNumberRow(QWidget* parent, QFormLayout* form, const char* caption, const char* name,
                        QLabel*& problem) {
    // The problem label gets the field's name plus "Problem", so each number row's pair can be
    // found by name.
    auto* edit = new QLineEdit(QStringLiteral("0"), parent);
    edit->setObjectName(QString::fromUtf8(name));
    problem = new QLabel(parent);
    problem->setObjectName(QString::fromUtf8(name) + QStringLiteral("Problem"));
    problem->setStyleSheet(QStringLiteral("color: #c00000;"));
    problem->setWordWrap(true);
    problem->setFixedWidth(ProblemWidth);
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(problem);
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(edit);
    form->addRow(label, row);
    return edit;
}

// A limit text as the options file holds it: a whole number above 0, or 0 when it is none.
std::int32_t Limit(const QLineEdit& edit) {
    // 0 is ParseInteger's fallback. OK is enabled only while maxTasksChange finds no problem with
    // either limit, so this reads text CheckOption accepted.
    return AppSettings::ParseInteger(edit.text().toStdString(), 0);
}

} // namespace

// The order matters here: m_siteFields must exist before m_numberFields copies its first three
// entries, and every widget must exist before the first maxTasksChange.
TOptionFrm::TOptionFrm(AppSettings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    setObjectName(QStringLiteral("TOptionFrm"));
    setWindowTitle(QStringLiteral("选项设置"));
    WindowLook::SetSystemFont(*this, FontPixels);
    WindowLook::SetSizableDialog(*this, ClientWidth, ClientHeight);

    auto* form = new QFormLayout;
    // One label per number row, filled through AddNumberRow's reference: 0 and 1 for the two
    // limits, 2 to 4 for the first three site fields.
    QLabel* problems[5] = {};
    m_maxTasks = AddNumberRow(this, form, "最大运行任务数", "maxTasks", problems[0]);
    m_maxThreads = AddNumberRow(this, form, "每任务最大线程数", "maxThreads", problems[1]);
    // The positions are relied on elsewhere: 0 delay, 1 connections, 2 retries, 3 proxy, 4 user
    // agent, by the tooltips below, by O2Click's text(n) and by the loop that makes 0 to 2 number
    // fields.
    m_siteFields = {
        {AppSettings::KeyHostDelayMs, "0",
         AddNumberRow(this, form, "同一网站请求间隔（毫秒）", "hostDelayMs", problems[2])},
        {AppSettings::KeyHostMaxConnections, "0",
         AddNumberRow(this, form, "同一网站最多同时连接数", "hostMaxConnections", problems[3])},
        {AppSettings::KeyRetryCount, "2",
         AddNumberRow(this, form, "失败重试次数", "retryCount", problems[4])},
        {AppSettings::KeyProxy, "",
         AddRow(this, form, "代理服务器", "proxy", "空：使用系统的代理设置")},
        {AppSettings::KeyUserAgent, "",
         AddRow(this, form, "浏览器标识", "userAgent", "空：Internet Explorer 6.0")},
    };
    m_siteFields[1].edit->setToolTip(QStringLiteral("0 表示不限"));
    m_siteFields[3].edit->setToolTip(QStringLiteral(
        "http://主机:端口、https://主机:端口 或 socks5h://主机:端口，可带 用户名:密码@"));
    // The database URL is not a site field: it lives in its own section, is shown masked and is
    // written only by okBtnClick.
    m_databaseUrl = new QLineEdit(this);
    m_databaseUrl->setObjectName(QStringLiteral("databaseUrl"));
    m_databaseUrl->setPlaceholderText(QStringLiteral("空：使用本机的数据库文件"));
    m_databaseUrl->setToolTip(QStringLiteral(
        "postgresql://用户@主机:端口/数据库名：本程序（下次启动时起）和不给 --db 的 tarvik-cli "
        "使用的 PostgreSQL 服务器"));
    m_showPassword = new QPushButton(QStringLiteral("显示"), this);
    m_showPassword->setObjectName(QStringLiteral("showPassword"));
    m_showPassword->setCheckable(true);
    m_showPassword->setAutoDefault(false);
    m_showPassword->setToolTip(QStringLiteral("显示地址中的密码（平时显示为 ***）"));
    m_testBtn = new QPushButton(QStringLiteral("测试连接"), this);
    m_testBtn->setObjectName(QStringLiteral("testConnection"));
    m_testBusy = new QProgressBar(this);
    m_testBusy->setObjectName(QStringLiteral("testBusy"));
    m_testBusy->setRange(0, 0); // no figure: it only moves while the server is awaited
    m_testBusy->setTextVisible(false);
    m_testBusy->setMaximumWidth(60);
    m_testBusy->setToolTip(QStringLiteral("正在连接数据库服务器……"));
    m_cancelTest = new QPushButton(QStringLiteral("取消"), this);
    m_cancelTest->setObjectName(QStringLiteral("cancelTest"));
    m_cancelTest->setToolTip(QStringLiteral("不再等待数据库服务器"));
    m_cancelTest->setAutoDefault(false);
    // A child of the dialog, so its destructor, which cancels and joins its threads, runs when the
    // dialog goes.
    m_check = new ServerCheck(this);
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(m_databaseUrl);
    databaseRow->addWidget(m_showPassword);
    databaseRow->addWidget(m_testBtn);
    databaseRow->addWidget(m_testBusy);
    databaseRow->addWidget(m_cancelTest);
    auto* databaseLabel = new QLabel(QStringLiteral("数据库服务器"), this);
    databaseLabel->setBuddy(m_databaseUrl);
    form->addRow(databaseLabel, databaseRow);
    m_okBtn = WindowLook::LayOutFormWithButtons(*this, form);
    connect(m_testBtn, &QPushButton::clicked, this, [this] { testConnectionClick(); });
    connect(m_cancelTest, &QPushButton::clicked, this, [this] { CancelTestClick(); });
    // Finished arrives through the event loop and only for a check not cancelled, so TestFinished
    // never runs after CancelTestClick.
    connect(m_check, &ServerCheck::Finished, this, &TOptionFrm::TestFinished);
    connect(m_showPassword, &QPushButton::toggled, this, &TOptionFrm::ShowPasswordToggled);
    // A test still waiting ends with the dialog.
    connect(this, &QDialog::finished, this, [this] { CancelTestClick(); });
    // The busy bar and 取消 start hidden; only testConnectionClick shows them.
    SetTesting(false);

    m_numberFields = {
        {AppSettings::KeyMaxRunTasks, DefaultMaxTasks, m_maxTasks, problems[0]},
        {AppSettings::KeyMaxTaskThreads, DefaultMaxThreads, m_maxThreads, problems[1]},
    };
    // Only the first three site fields are numbers; proxy and user agent have no problem label and
    // are checked only when OK is pressed.
    for (std::size_t i = 0; i < 3; ++i) {
        m_numberFields.push_back({m_siteFields[i].key, m_siteFields[i].defaultText,
                                  m_siteFields[i].edit, problems[i + 2]});
    }
    for (const NumberField& field : m_numberFields) {
        // Any number field's change rechecks all of them, which also recomputes whether OK is
        // enabled.
        connect(field.edit, &QLineEdit::textChanged, this, [this] { maxTasksChange(); });
    }
    connect(m_okBtn, &QPushButton::clicked, this, [this] { okBtnClick(); });
    // FormActivate repeats this once the file's texts are in place.
    maxTasksChange();
}

// Returns false on 取消 without touching the settings in memory. The database URL is not applied
// here; okBtnClick has only written it to the file.
bool TOptionFrm::O2Click() {
    if (exec() != QDialog::Accepted) {
        return false;
    }
    m_settings.SetMaxRunTasks(Limit(*m_maxTasks));
    m_settings.SetMaxTaskThreads(Limit(*m_maxThreads));
    const auto text = [this](std::size_t field) {
        return m_siteFields[field].edit->text().trimmed().toStdString();
    };
    FetchSettings site;
    // Each site number gets AppSettings' own default as its fallback, so an empty field, e.g.
    // retries "", yields DefaultRetryCount.
    site.hostDelayMs = AppSettings::ParseInteger(text(0), AppSettings::DefaultHostDelayMs);
    site.hostMaxConnections =
        AppSettings::ParseInteger(text(1), AppSettings::DefaultHostMaxConnections);
    site.retryCount = AppSettings::ParseInteger(text(2), AppSettings::DefaultRetryCount);
    site.proxy = text(3);
    site.userAgent = text(4);
    m_settings.SetSiteSettings(site);
    return true;
}

// The fields are reloaded before every showing, so edits left in a dialog closed with 取消 are
// dropped.
void TOptionFrm::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

// Unchecking 显示 first may fire ShowPasswordToggled on the old field text; ShowDatabaseUrl then
// replaces it with the file's URL, masked.
void TOptionFrm::FormActivate() {
    m_maxTasks->setText(QString::fromStdString(
        m_settings.ReadOptionText(AppSettings::KeyMaxRunTasks, DefaultMaxTasks)));
    m_maxThreads->setText(QString::fromStdString(
        m_settings.ReadOptionText(AppSettings::KeyMaxTaskThreads, DefaultMaxThreads)));
    for (const SiteField& field : m_siteFields) {
        field.edit->setText(
            QString::fromStdString(m_settings.ReadOptionText(field.key, field.defaultText)));
    }
    m_showPassword->setChecked(false);
    ShowDatabaseUrl(
        m_settings.ReadOptionText(AppSettings::KeyDatabaseUrl, {}, AppSettings::DatabaseSection));
    // Needed even when no field text changed: the "default in use" note depends on what the file
    // now holds.
    maxTasksChange();
}

// Example: proxy "" equals its default "" and, when the key is absent, is skipped; retries "2"
// equals its default but is kept once the key stands in the file, so it can be overwritten.
std::vector<std::pair<std::string_view, std::string>> TOptionFrm::SiteTexts() const {
    std::vector<std::pair<std::string_view, std::string>> texts;
    for (const SiteField& field : m_siteFields) {
        std::string text = field.edit->text().trimmed().toStdString();
        if (text != field.defaultText || m_settings.ReadOptionText(field.key, Missing) != Missing) {
            texts.emplace_back(field.key, std::move(text));
        }
    }
    return texts;
}

// Every number field gets CheckOption's problem text. When the rejected text is exactly what the
// file holds, e.g. "abc" for the task limit, the label adds that the program now runs with "5".
void TOptionFrm::maxTasksChange() {
    bool limitsGood = true;
    for (const NumberField& field : m_numberFields) {
        const std::string text = field.edit->text().trimmed().toStdString();
        std::string problem = AppSettings::CheckOption(field.key, text);
        if (!problem.empty() &&
            field.edit->text().toStdString() == m_settings.ReadOptionText(field.key, Missing)) {
            // The value the file holds: the program runs with the default meanwhile.
            problem += "现用默认值 " + std::string(field.defaultText) + "。";
        }
        field.problem->setText(QString::fromStdString(problem));
        // Only the two limits decide whether OK is enabled; the site numbers' problems are only
        // shown.
        if (field.edit == m_maxTasks || field.edit == m_maxThreads) {
            limitsGood = limitsGood && problem.empty();
        }
    }
    // The two limits are refused at once; the site settings' texts when OK is pressed.
    m_okBtn->setEnabled(limitsGood);
}

// Site fields, then the URL, are checked in order; the first problem is shown, its field gets the
// focus and nothing is written.
void TOptionFrm::okBtnClick() {

    for (const SiteField& field : m_siteFields) {
        const std::string problem =
            AppSettings::CheckOption(field.key, field.edit->text().trimmed().toStdString());
        if (!problem.empty()) {
            Prompts::Message(this, QMessageBox::Warning, QString::fromStdString(problem));
            field.edit->setFocus();
            return;
        }
    }
    // The real URL, with any password hidden behind "***" put back.
    const std::string url = DatabaseUrlText();
    if (const std::string problem = AppSettings::CheckOption(AppSettings::KeyDatabaseUrl, url);
        !problem.empty()) {
        Prompts::Message(this, QMessageBox::Warning, QString::fromStdString(problem));
        m_databaseUrl->setFocus();
        return;
    }
    // The limits are always written, as the fields hold them, untrimmed; the site texts only as
    // SiteTexts filters them.
    AppSettings::OptionTexts texts = {
        {AppSettings::KeyMaxRunTasks, m_maxTasks->text().toStdString()},
        {AppSettings::KeyMaxTaskThreads, m_maxThreads->text().toStdString()}};
    for (auto& entry : SiteTexts()) {
        texts.push_back(std::move(entry));
    }
    // An empty URL is written only to clear one the file already holds, so a file without the key
    // stays without it.
    const bool writeUrl =
        !url.empty() || m_settings.ReadOptionText(AppSettings::KeyDatabaseUrl, Missing,
                                                  AppSettings::DatabaseSection) != Missing;
    // Any runtime_error from either write keeps the dialog open with the message; accept comes
    // only after both.
    try {
        m_settings.WriteOptionTexts(texts);
        if (writeUrl) {
            m_settings.WriteOptionTexts({{AppSettings::KeyDatabaseUrl, url}},
                                        AppSettings::DatabaseSection);
        }
    } catch (const std::runtime_error& error) {
        Prompts::Message(this, QMessageBox::Critical,
                         QString::fromStdString(FailureText("无法写入选项文件", error)));
        return;
    }
    accept();
}

// While 显示 is checked the field holds the plain URL; otherwise UnmaskedUrl restores the hidden
// passwords from m_hiddenUrl.
std::string TOptionFrm::DatabaseUrlText() const {
    const std::string text = m_databaseUrl->text().trimmed().toStdString();
    return m_showPassword->isChecked() ? text : ConnectionText::UnmaskedUrl(text, m_hiddenUrl);
}

// m_hiddenUrl always holds the full URL behind whatever the field displays.
void TOptionFrm::ShowDatabaseUrl(const std::string& url) {
    m_hiddenUrl = url;
    m_databaseUrl->setText(
        QString::fromStdString(m_showPassword->isChecked() ? url : ConnectionText::MaskedUrl(url)));
}

// Turning on: the masked text is unmasked and shown plainly. Turning off: the field's plain text
// becomes the new hidden URL, so edits made while shown are kept.
void TOptionFrm::ShowPasswordToggled(bool shown) {
    // The URL as it stood before the switch: the field's text with its hidden passwords.
    const std::string text = m_databaseUrl->text().trimmed().toStdString();
    ShowDatabaseUrl(shown ? ConnectionText::UnmaskedUrl(text, m_hiddenUrl) : text);
}

// The test button stays disabled while a check runs; 取消 and the bar show only then.
void TOptionFrm::SetTesting(bool testing) {
    m_testBtn->setEnabled(!testing);
    m_testBusy->setVisible(testing);
    m_cancelTest->setVisible(testing);
}

// An empty URL is refused here even when CheckOption raises no problem with it, since there is no
// server to ask.
void TOptionFrm::testConnectionClick() {
    const std::string url = DatabaseUrlText();
    std::string problem = AppSettings::CheckOption(AppSettings::KeyDatabaseUrl, url);
    if (problem.empty() && url.empty()) {
        problem = "请先填写数据库服务器的地址！";
    }
    if (!problem.empty()) {
        Prompts::Message(this, QMessageBox::Warning, QString::fromStdString(problem));
        m_databaseUrl->setFocus();
        return;
    }
    SetTesting(true);
    m_check->Start(url);
}

// Also run when the dialog finishes. The check's Finished will not come after Cancel, so the
// buttons are reset here.
void TOptionFrm::CancelTestClick() {
    m_check->Cancel();
    SetTesting(false);
}

// Information for a usable server, a warning otherwise, with the sentence ServerCheck built.
void TOptionFrm::TestFinished(bool usable, const QString& message) {
    SetTesting(false);
    Prompts::Message(this, usable ? QMessageBox::Information : QMessageBox::Warning, message);
}

} // namespace tarvik
