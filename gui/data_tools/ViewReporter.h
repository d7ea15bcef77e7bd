// The record list: every record of one task's result database as a row, long values shortened,
// read afresh each time the window is shown or comes back from the viewer or the merge window.
#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QTableWidget;

namespace tarvik {

class TExpdbFrm;
class TViewerFrm;

// Made once at start-up and shown modally for a task:
//   frm->setWindowTitle(taskName);
//   frm->SetDbPath(QString::fromStdString(appPath + "data\\Task_" + id + ".mdb"));
//   frm->exec();
class TviewReporterFrm final : public QDialog {
    Q_OBJECT

public:
    // Values longer than this many bytes of the system code page are cut and marked with "...".
    static constexpr int MaxShownBytes = 100;

    // expdb is the merge window that Export1 opens with this list's database as its source; it
    // is shared with the main window's own merge command and must outlive this window.
    explicit TviewReporterFrm(TExpdbFrm& expdb, QWidget* parent = nullptr);

    // The full path of the result database to show, set before showing.
    void SetDbPath(const QString& path) { m_dbPath = path; }
    const QString& DbPath() const { return m_dbPath; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void View1Execute();
    void Export1Execute();
    void ExportCsvExecute();
    // Runs a command, showing its error in the error box, then reads the list again.
    template <typename Command> void RunAndReload(Command command);
    QMenu* MakeMenu(const QString& title);

    TExpdbFrm& m_expdb;
    TViewerFrm* m_viewer = nullptr;
    QString m_dbPath;
    QTableWidget* m_rList = nullptr;
    QLabel* m_barPanel = nullptr;
    QAction* m_view1 = nullptr;
    QAction* m_export1 = nullptr;
    QAction* m_exportCsv = nullptr;
    QAction* m_close1 = nullptr;
    QFileDialog* m_csvDialog = nullptr;
};

} // namespace tarvik
