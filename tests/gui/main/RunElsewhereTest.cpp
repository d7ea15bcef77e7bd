// A task that another process gathers: the task list shows it as running elsewhere, refuses to
// start, edit or delete it, keeps its data viewable, and lets it go once that process ended,
// also by a SIGKILL. The task menu's recovery of a damaged database.
#include "GuiInstallation.h"

#include "ModalWindows.h"

#include "ResultDatabase.h"
#include "TGatherTask.h"
#include "TMainFrm.h"
#include "TTaskTeam.h"
#include "TaskListView.h"
#include "TaskRunLock.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace tarvik {

namespace {

// Another process holding a task's run lock, as a running tarvik-cli does; made with fork and
// plain system calls only, and killed at the end.
class OtherRunner final {
public:
    explicit OtherRunner(const std::string& databasePath) {
        const std::string lockPath = TaskRunLock::LockPath(databasePath);
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
                ::_exit(1);
            }
            char digits[24];
            int length = 0;
            for (long pid = ::getpid(); pid > 0; pid /= 10) {
                digits[length++] = static_cast<char>('0' + pid % 10);
            }
            for (int i = length - 1; i >= 0; --i) {
                if (::write(fd, &digits[i], 1) != 1) {
                    ::_exit(1);
                }
            }
            if (::write(ready[1], "1", 1) != 1) {
                ::_exit(1);
            }
            for (;;) {
                ::pause();
            }
        }
        char byte = 0;
        ::close(ready[1]);
        m_holding = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherRunner() { Kill(); }
    bool Holding() const { return m_holding; }
    long Pid() const { return m_pid; }
    void Kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

// Lets the window's look for runs elsewhere come soon.
void LookNow(TMainFrm* main) {
    auto* timer = main->findChild<QTimer*>(QStringLiteral("ElsewhereTimer"));
    QVERIFY(timer != nullptr);
    timer->setInterval(10);
    QTest::qWait(100);
}

} // namespace

class RunElsewhereTest : public QObject {
    Q_OBJECT
private slots:
    void ATaskRunElsewhereIsShownAndRefused();
    void RecoverFromTheTaskMenuSavesTheRowsAndTheTaskResumes();
};

void RunElsewhereTest::ATaskRunElsewhereIsShownAndRefused() {
    GuiInstallation installation;
    const int id = installation.AddTask("elsewhere", 0);
    installation.MakeResultDb(id, {{4, 2}}, 2);
    TMainFrm* main = installation.Start();
    TaskListView* list = installation.TaskLists();
    QTreeWidgetItem* row = list->RowsOf(QString::number(id)).value(0);
    QVERIFY(row != nullptr);
    QCOMPARE(TaskListView::Elsewhere(row), 0L);

    OtherRunner other(ResultDatabase::FilePath(installation.AppPath(), std::to_string(id)));
    QVERIFY(other.Holding());
    LookNow(main);
    QCOMPARE(TaskListView::Elsewhere(row), other.Pid());
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Elapsed),
             QStringLiteral("别处运行中"));
    QVERIFY(row->toolTip(1).contains(
        QStringLiteral("正在由另一个进程运行（进程号 %1）").arg(other.Pid())));
    row->setSelected(true);
    main->UpdateTaskActions();
    for (const char* name : {"StartTask", "PauseTask", "DeleteTask", "RStartTask", "RetryFailed",
                             "UpdateTask", "EditTask", "RecoverTask"}) {
        QVERIFY2(!main->Action(QLatin1String(name))->isEnabled(), name);
    }
    QVERIFY(main->Action(QStringLiteral("viewReport"))->isEnabled()); // reading stays possible

    // "全部开始" and "全部删除" pass over it, saying why.
    for (const char* command : {"StartAllTask", "DeleteAllTask"}) {
        QString said;
        GuiInstallation::AnswerNextBox(QMessageBox::Ok, &said);
        main->Action(QLatin1String(command))->trigger();
        QVERIFY2(said.contains(QStringLiteral("任务 %1 正在由另一个进程运行").arg(id)), command);
    }
    QCOMPARE(main->TaskTeam().FindTask(std::to_string(id))->Info().Status, TaskStatus::Stopped);
    QVERIFY(!installation.TaskDeleted(id));
    QVERIFY(installation.ResultDbExists(id));

    other.Kill(); // a SIGKILL frees the lock too
    LookNow(main);
    row = list->RowsOf(QString::number(id)).value(0);
    QCOMPARE(TaskListView::Elsewhere(row), 0L);
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Elapsed), QStringLiteral("0:0:0"));
    row->setSelected(true);
    main->UpdateTaskActions();
    QVERIFY(main->Action(QStringLiteral("StartTask"))->isEnabled());
}

void RunElsewhereTest::RecoverFromTheTaskMenuSavesTheRowsAndTheTaskResumes() {
    GuiInstallation installation;
    const int id = installation.AddTask("damaged", 0);
    installation.MakeResultDb(id, {{4, 2}}, 2);
    const std::string path = ResultDatabase::FilePath(installation.AppPath(), std::to_string(id));
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.write(std::string(100, 'X').data(), 100);
    }
    TMainFrm* main = installation.Start();
    QTreeWidgetItem* row = installation.TaskLists()->RowsOf(QString::number(id)).value(0);
    row->setSelected(true);
    main->UpdateTaskActions();
    QVERIFY(main->Action(QStringLiteral("RecoverTask"))->isEnabled());
    QString said;
    GuiInstallation::AnswerNextBox(QMessageBox::Ok, &said);
    main->Action(QStringLiteral("RecoverTask"))->trigger();
    QVERIFY2(said.contains(QStringLiteral("取回 ")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("data 2 行")), qPrintable(said));
    QVERIFY(std::filesystem::exists(installation.AppPath() + "data/Task_" + std::to_string(id) +
                                    ".damaged1.mdb"));
    // The list reads the recovered database: the task resumes instead of starting over.
    row = installation.TaskLists()->RowsOf(QString::number(id)).value(0);
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Records), QStringLiteral("2"));
    QCOMPARE(TaskListView::SubItemText(row, TaskListView::Progress), QStringLiteral("50.00"));
}

} // namespace tarvik

QTEST_MAIN(tarvik::RunElsewhereTest)
#include "RunElsewhereTest.moc"
