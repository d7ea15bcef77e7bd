// The record list: the records of one task's result database as rows, long values shortened,
// read on demand as the list scrolls; searched, sorted, copied and exported from here.
#pragma once

#include "KeptFileDialog.h"
#include "RecordExport.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;

namespace tarvik {

class RecordTableModel;
class TExpdbFrm;
class TViewerFrm;

// Made once at start-up and shown modally for a task:
//   frm->setWindowTitle(taskName);
//   frm->SetDbPath(QString::fromStdString(appPath + "data\\Task_" + id + ".mdb"));
//   frm->exec();
class TviewReporterFrm final : public QDialog {
    Q_OBJECT

public:
    // The wait after the last key in the search box before the list is filtered.
    static constexpr int SearchDelayMs = 400;

    // expdb is the merge window that Export1 opens with this list's database as its source; it
    // is shared with the main window's own merge command and must outlive this window.
    explicit TviewReporterFrm(TExpdbFrm& expdb, QWidget* parent = nullptr);

    // The full path of the result database to show, or the connection text of a task's tables
    // on a server (ResultDatabase::ConnectionTextOf), set before showing.
    void SetDbPath(const QString& path) { m_dbPath = path; }
    const QString& DbPath() const { return m_dbPath; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Reads the list afresh: the count and the columns; rows come as they are shown.
    void FormActivate();
    void View1Execute();
    void Export1Execute();
    void Copy1Execute();
    void ExportExecute(ExportFormat format, KeptFileDialog& dialog);
    void Search();
    void ShowCount();
    // The hidden first column, then every column by its contents within its bounds.
    void SizeColumns();
    // Filters or sorts the list under a wait cursor, then shows the new count.
    template <typename Change> void ChangeView(Change change);
    // Runs a command, showing its error in the error box, then reads the list again.
    template <typename Command> void RunAndReload(Command command);
    QMenu* MakeMenu(const QString& title);
    QAction* MakeAction(const char* objectName, const QString& text);

    TExpdbFrm& m_expdb;
    TViewerFrm* m_viewer = nullptr;
    QString m_dbPath;
    RecordTableModel* m_model = nullptr;
    QTableView* m_rList = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchDelay = nullptr;
    QLabel* m_barPanel = nullptr;
    QList<QAction*> m_menuActions; // in menu order; nullptr for a separator
    QAction* m_view1 = nullptr;
    std::vector<std::unique_ptr<KeptFileDialog>> m_exportDialogs; // one per export format
};

} // namespace tarvik
