// The options dialog: the most tasks running at once, the worker threads per task, how tasks
// reach the sites and the database server of tarvik-cli, read from data/option.ini at each
// showing and written back by OK.
#pragma once

#include <QDialog>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarvik {

class AppSettings;
class ServerCheck;

class TOptionFrm final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* DefaultMaxTasks = "5";
    static constexpr const char* DefaultMaxThreads = "3";

    explicit TOptionFrm(AppSettings& settings, QWidget* parent = nullptr);

    // The main window's O2Click: shows the dialog and, after OK, sets both limits and the site
    // settings from the texts (tasks started from then on use them). True after OK.
    bool O2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void maxTasksChange();
    void okBtnClick();
    // 测试连接: the URL checked, then a connection to the server tried on the check's thread;
    // the dialog stays usable and shows that it waits, with 取消 beside.
    void testConnectionClick();
    void TestFinished(bool usable, const QString& message);
    void CancelTestClick();
    void SetTesting(bool testing);
    // The server's URL as the user means it: the password in the field shows as "***" until
    // 显示 is pressed, and comes from the file's text then.
    std::string DatabaseUrlText() const;
    void ShowDatabaseUrl(const std::string& url);
    void ShowPasswordToggled(bool shown);
    // The site settings' keys with their texts; only those that differ from the default or
    // stand in the file already, so that a file of the two limits keeps just them.
    std::vector<std::pair<std::string_view, std::string>> SiteTexts() const;

    struct SiteField {
        std::string_view key;
        const char* defaultText;
        QLineEdit* edit;
    };

    // A number's field and the text beside it saying what is wrong with it.
    struct NumberField {
        std::string_view key;
        const char* defaultText;
        QLineEdit* edit;
        QLabel* problem;
    };

    AppSettings& m_settings;
    std::vector<NumberField> m_numberFields;
    QLineEdit* m_maxTasks = nullptr;
    QLineEdit* m_maxThreads = nullptr;
    std::vector<SiteField> m_siteFields;
    QLineEdit* m_databaseUrl = nullptr;
    QPushButton* m_showPassword = nullptr;
    // The URL whose passwords the field shows as "***" while they are hidden.
    std::string m_hiddenUrl;
    QPushButton* m_testBtn = nullptr;
    QProgressBar* m_testBusy = nullptr;
    QPushButton* m_cancelTest = nullptr;
    ServerCheck* m_check = nullptr;
    QPushButton* m_okBtn = nullptr;
};

} // namespace tarvik
