// The temporary installation behind every window test.
#include "GuiInstallation.h"

#include "AppSettings.h"
#include "CategoryTree.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "ModalWindows.h"
#include "PgServer.h"
#include "ResultDatabase.h"
#include "ServerSchema.h"
#include "TMainFrm.h"
#include "TaskListView.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace tarvik {

namespace {

// QFile::copy will not overwrite an existing file, hence the remove first; a failed copy ends the
// whole test run through qFatal.
void Copy(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to)) {
        qFatal("cannot copy %s", qPrintable(from));
    }
}

std::unique_ptr<DbConnection> Open(const std::string& file, const std::string& dir) {
    auto connection = DbConnection::Create(ConnectionText::Make(file, dir));
    connection->Open();
    return connection;
}

} // namespace

GuiInstallation::GuiInstallation(bool withMainDb) : m_install(withMainDb) {}

// The started application is released before the test's own main-database connection, in that
// order whatever order the members are declared in; both go before the remaining members are
// destroyed.
GuiInstallation::~GuiInstallation() {
    m_startUp.reset();
    m_db.reset();
}

DbConnection& GuiInstallation::Db() {
    // Opened on first use from data/main.mdb under AppPath(); after UseServer this holds the
    // server connection instead.
    if (!m_db) {
        m_db = Open(AppPath() + "data/main.mdb", AppPath());
    }
    return *m_db;
}

void GuiInstallation::WriteDatabaseUrl(const std::string& url) {
    AppSettings(AppPath()).WriteOptionTexts({{AppSettings::KeyDatabaseUrl, url}},
                                            AppSettings::DatabaseSection);
}

std::string GuiInstallation::UseServer() {
    // A non-empty m_databaseUrl switches MakeResultDb, ResultDb and ResultDbExists to the server;
    // the URL is also written into the settings under AppPath().
    m_databaseUrl = test::PgServer::Shared().NewDatabase();
    WriteDatabaseUrl(m_databaseUrl);
    m_db = DbConnection::Create(ConnectionText::MakeServer(m_databaseUrl));
    m_db->Open();
    // The main schema is ensured on the fresh server database before any row is added.
    ServerSchema::EnsureMain(*m_db, AppPath());
    return m_databaseUrl;
}

int GuiInstallation::AddCategory(int fid, const std::string& name) {
    // Returns the id of the inserted row, narrowed to int.
    return int(Db().Insert("category", {{"fid", fid}, {"name", name}}));
}

int GuiInstallation::AddTask(const std::string& name, int cid, const std::string& url,
                             const std::string& start, const std::string& end, bool deleted) {
    // Each task gets fixed defaults; only name, category, URL, range and the deleted flag vary,
    // and its description is the name followed by a fixed suffix.
    return int(Db().Insert("tasklib", {{"name", name},
                                       {"cid", cid},
                                       {"info", name + " 的描述"},
                                       {"dUrl", url},
                                       {"dUrlb", start},
                                       {"dUrle", end},
                                       {"charset", 0},
                                       {"bFull", false},
                                       {"fDate", ""},
                                       {"bDeleted", deleted}}));
}

int GuiInstallation::AddRule(int tid, int fid, int type, const std::string& name,
                             const std::string& begin, const std::string& end) {
    // Columns a rule does not use are filled with empty strings.
    return int(Db().Insert("rules", {{"tid", tid},
                                     {"fid", fid},
                                     {"rType", type},
                                     {"rName", name},
                                     {"rlBegin", begin},
                                     {"rlEnd", end},
                                     {"bExt", ""},
                                     {"eExt", ""},
                                     {"dHtml", ""},
                                     {"kHtml", ""},
                                     {"repChar", ""},
                                     {"repText", ""}}));
}

void GuiInstallation::MakeResultDb(int taskId, const std::vector<std::pair<int, int>>& counts,
                                   int records) {
    // The same data table definition serves both the file copy and the server tables.
    constexpr const char* DataTable =
        "Create Table data(ID counter, [标题1] Memo, 搜集时间2 Char(20))";
    // File mode copies the empty template to the task's result file first; the copy fails the run
    // if the template is missing.
    if (m_databaseUrl.empty()) {
        Copy(QString::fromStdString(AppPath() + "data/empty_db.mdb"),
             QString::fromStdString(ResultDatabase::FilePath(AppPath(), std::to_string(taskId))));
    }
    const auto db = ResultDb(taskId);
    if (m_databaseUrl.empty()) {
        db->Execute(DataTable);
    } else {
        ServerSchema::CreateTaskTables(*db, AppPath(), DataTable);
    }
    int page = 0;
    for (const auto& [expected, found] : counts) {
        db->Insert("urls", {{"url", "http://127.0.0.1/" + std::to_string(++page)},
                            {"aCount", expected},
                            {"vCount", found}});
    }
    AddRecords(*db, records);
}

std::unique_ptr<DbConnection> GuiInstallation::ResultDb(int taskId) const {
    // Opens a new connection on every call, owned by the caller; the same id reaches the file or
    // the server depending on m_databaseUrl.
    auto connection = DbConnection::Create(
        ResultDatabase::ConnectionTextOf(AppPath(), std::to_string(taskId), m_databaseUrl));
    connection->Open();
    return connection;
}

void GuiInstallation::AddRecords(DbConnection& resultDb, int records) {
    // Every record gets the same title and time; records of zero or less inserts nothing.
    for (int i = 0; i < records; ++i) {
        resultDb.Execute("Insert Into data ([标题1], 搜集时间2) Values ('t', '2024/1/1 0:00:00')");
    }
}

void GuiInstallation::CopyHelp() {
    // mkpath creates the help folder if needed; both pages come from the TARVIK_HELP_DIR folder.
    QDir().mkpath(Dir() + QStringLiteral("/help"));
    for (const char* page : {"index.htm", "tips.htm"}) {
        Copy(QStringLiteral(TARVIK_HELP_DIR "/") + QLatin1String(page),
             Dir() + QStringLiteral("/help/") + QLatin1String(page));
    }
}

bool GuiInstallation::ResultDbExists(int taskId) const {
    return ResultDatabase::Exists(AppPath(), std::to_string(taskId), m_databaseUrl);
}

bool GuiInstallation::TaskExists(int taskId) {
    // True when at least one tasklib row has the id.
    return !Db().OpenQuery("Select id From tasklib where id=" + std::to_string(taskId))->Eof();
}

bool GuiInstallation::TaskDeleted(int taskId) {
    const auto row =
        Db().OpenQuery("Select bDeleted From tasklib where id=" + std::to_string(taskId));
    // A missing task counts as not deleted.
    return !row->Eof() && row->Bool("bDeleted");
}

TMainFrm* GuiInstallation::Start() {
    // Each Start makes a new StartUp, replacing the one before it, and runs it on Dir().
    m_startUp = std::make_unique<StartUp>();
    m_startUp->Run(Dir());
    return m_startUp->MainFrm();
}

TMainFrm* GuiInstallation::Main() const {
    // Null until Start; TaskLists and Tree dereference it, so they need Start first.
    return m_startUp ? m_startUp->MainFrm() : nullptr;
}

TaskListView* GuiInstallation::TaskLists() const {
    return Main()->findChild<TaskListView*>(QStringLiteral("TaskLists"));
}

CategoryTree* GuiInstallation::Tree() const {
    // The tree is found by its object name "V1".
    return Main()->findChild<CategoryTree*>(QStringLiteral("V1"));
}

QStringList GuiInstallation::ListedIds() const {
    QStringList ids;
    const TaskListView* list = TaskLists();
    for (int i = 0; i < list->RowCount(); ++i) {
        // One id text per row, in the order the list shows them.
        ids << TaskListView::TaskId(list->Row(i));
    }
    return ids;
}

void GuiInstallation::AnswerNextBox(QMessageBox::StandardButton button, QString* text,
                                    std::function<void()> whileShown) {
    // Waits for the next modal window; one that is not a QMessageBox is left alone. The text is
    // taken before whileShown runs, and clicking the chosen button closes the box and ends its
    // event loop.
    test::WhenShown(test::ModalWindow(), [button, text, whileShown](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (box == nullptr) {
            return;
        }
        if (text != nullptr) {
            *text = box->text();
        }
        if (whileShown) {
            whileShown();
        }
        box->button(button)->click();
    });
}

void GuiInstallation::PressInNextDialog(const QString& buttonName, const QString& checkBox,
                                        bool tick) {
    test::WhenShown(test::ModalWindow(), [buttonName, checkBox, tick](QWidget& modal) {
        // An empty check-box name skips ticking; otherwise the box is set before the button is
        // pressed.
        if (!checkBox.isEmpty()) {
            modal.findChild<QCheckBox*>(checkBox)->setChecked(tick);
        }
        modal.findChild<QAbstractButton*>(buttonName)->click();
    });
}

} // namespace tarvik
