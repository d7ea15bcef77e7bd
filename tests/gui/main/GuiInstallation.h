// A temporary installation for the window tests: the data files the build made, rows written
// straight into its main database, and the program started on it.
#pragma once

#include "TempInstallation.h"

#include "StartUp.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik {

class DbConnection;
class TMainFrm;
class TaskListView;
class CategoryTree;

class GuiInstallation final {
public:
    // Without the main database the start-up must fail.
    explicit GuiInstallation(bool withMainDb = true);
    ~GuiInstallation();

    QString Dir() const { return QString::fromStdString(m_install.Dir().string()); }
    std::string AppPath() const { return m_install.AppPath(); }
    DbConnection& Db();

    // Sets data/option.ini's [Database] Url, which the program opens at its next start.
    void WriteDatabaseUrl(const std::string& url);
    // A new database of the test server as the installation's store: its URL in option.ini,
    // its main tables made, and every row and result database below written there. The URL.
    std::string UseServer();

    int AddCategory(int fid, const std::string& name);
    int AddTask(const std::string& name, int cid, const std::string& url = "http://127.0.0.1:1/*",
                const std::string& start = "1", const std::string& end = "1", bool deleted = false);
    int AddRule(int tid, int fid, int type, const std::string& name, const std::string& begin,
                const std::string& end);
    // A result database whose `urls` rows carry these (aCount, vCount) pairs and `records` rows
    // (on the server, the task's tables).
    void MakeResultDb(int taskId, const std::vector<std::pair<int, int>>& counts, int records);
    // An open connection of its own to a task's result database or tables.
    std::unique_ptr<DbConnection> ResultDb(int taskId) const;
    // Appends records to a task's `data`, as another process gathering the task does.
    static void AddRecords(DbConnection& resultDb, int records);
    bool ResultDbExists(int taskId) const;
    // The help pages beside the program, as an installation has them.
    void CopyHelp();
    bool TaskExists(int taskId);
    bool TaskDeleted(int taskId);

    // Starts the program on this installation; the main window when it came up.
    TMainFrm* Start();
    TMainFrm* Main() const;
    TaskListView* TaskLists() const;
    CategoryTree* Tree() const;
    QStringList ListedIds() const;

    // Answers the next modal box that comes up (message box or dialog) by pressing a button,
    // remembering the box's text. Runs from the event loop of the box.
    // whileShown runs just before the button is pressed.
    static void AnswerNextBox(QMessageBox::StandardButton button, QString* text = nullptr,
                              std::function<void()> whileShown = {});
    // Presses the button of the next modal dialog that has this object name.
    static void PressInNextDialog(const QString& buttonName, const QString& checkBox = {},
                                  bool tick = false);

private:
    test::TempInstallation m_install;
    std::unique_ptr<DbConnection> m_db;
    std::string m_databaseUrl; // empty: the files
    std::unique_ptr<StartUp> m_startUp;
};

} // namespace tarvik
