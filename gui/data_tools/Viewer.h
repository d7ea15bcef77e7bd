// The record viewer: one record of a result database at a time, as a web page and as text, with
// steps to the previous and the next record.
#pragma once

#include "ResultRecords.h"

#include <QDialog>
#include <QString>

#include <memory>

class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QStackedWidget;

namespace tarvik {

class TPageBrowser;

class TViewerFrm final : public QDialog {
    Q_OBJECT

public:
    explicit TViewerFrm(QWidget* parent = nullptr);
    ~TViewerFrm() override;

    // Set by the caller before showing: the result database (a path, or a server's connection
    // text of a task's tables) and the `ID` text of the first record to show.
    void SetDbPath(const QString& path) { m_dbPath = path; }
    void SetRecordId(const QString& id) { m_recordId = id; }
    // The records the steps walk through, in their order: those of the list's filter and sort.
    void SetView(const RecordView& view) { m_view = view; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void pBtnClick();
    void nBtnClick();
    // One step to the record before or after the current one; at either end the current record
    // stays and the end's mark is set.
    void Step(bool next);
    void ShowCurrentRecord();

    QString m_dbPath;
    QString m_recordId;
    QPushButton* m_pBtn = nullptr;
    QPushButton* m_nBtn = nullptr;
    QStackedWidget* m_notebook1 = nullptr;
    TPageBrowser* m_wb1 = nullptr;
    QPlainTextEdit* m_txt1 = nullptr;
    QTabBar* m_tabSet1 = nullptr;

    RecordView m_view;
    // Open from activation to closing, so the file stays open while a record is shown.
    std::unique_ptr<ResultRecords> m_records;
    // The `ID` of the current record; none when the view is empty.
    std::optional<std::int64_t> m_current;
    // The data set's begin and end marks: set when a move runs past the first or last record.
    bool m_bof = true;
    bool m_eof = true;
};

} // namespace tarvik
