// The options dialog: the most tasks running at once and the worker threads per task, read
// from data/option.ini at each showing and written back by OK.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tarvik {

class AppSettings;

class TOptionFrm final : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* DefaultMaxTasks = "5";
    static constexpr const char* DefaultMaxThreads = "3";

    explicit TOptionFrm(AppSettings& settings, QWidget* parent = nullptr);

    // The main window's O2Click: shows the dialog and, after OK, sets both limits of the
    // settings from the texts (tasks started from then on use them). True after OK.
    bool O2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void maxTasksChange();
    void okBtnClick();

    AppSettings& m_settings;
    QLineEdit* m_maxTasks = nullptr;
    QLineEdit* m_maxThreads = nullptr;
    QPushButton* m_okBtn = nullptr;
};

} // namespace tarvik
