// The record list's rows, read on demand from the store: the count comes first, rows are read a
// page at a time as the view asks for them and only a few pages are kept.
#pragma once

#include "ResultRecords.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace tarvik {

class RecordTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Values longer than this many bytes of the system code page are cut and marked with "...".
    static constexpr int MaxShownBytes = 100;
    // Rows read at a time, and pages kept.
    static constexpr int PageRows = 256;
    static constexpr std::size_t KeptPages = 8;

    explicit RecordTableModel(QObject* parent = nullptr);
    ~RecordTableModel() override;

    // A value as the list shows it: at most MaxShownBytes bytes of GBK, then "..."; a cut
    // through a two-byte character shows the broken character.
    static QString ShownValue(const std::string& utf8);

    // Opens the result database (errors of the store throw) and shows it with the current
    // filter and sort; Close lets the file go and empties the list.
    void Open(const QString& dbPath, const std::string& appPath);
    void Close();
    bool IsOpen() const { return m_records != nullptr; }

    // Every record in ID order from the next Open on.
    void ResetView() { m_view = {}; }
    // Shows the records where some column contains text ("" shows every record).
    void SetFilter(const QString& text);
    const RecordView& View() const { return m_view; }
    // Every record, and those shown.
    qint64 TotalCount() const { return m_total; }
    qint64 ShownCount() const { return m_rows; }

    // The `ID` of the record at a row; -1 outside the list.
    qint64 RecordId(int row) const;
    // The rows as tab-separated text with a header row of column names, full values: a value
    // that holds a tab, a line break or a quote is quoted as a spreadsheet expects.
    QString RowsAsTsv(const QList<int>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Column 0 is the list's hidden first column: sorting by it is sorting by `ID`.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Page {
        std::vector<std::int64_t> ids;
        std::vector<QStringList> shown;
    };

    // Counts and (for a view that is not in key order) the IDs of the view afresh.
    // Drops the database and everything read from it.
    void Forget();
    void Refresh();
    const Page& PageAt(qint64 page) const;
    Page ReadPage(qint64 page) const;
    static void Keep(Page& page, const std::vector<ResultRecords::Row>& rows);

    std::unique_ptr<ResultRecords> m_records;
    QStringList m_columns;
    RecordView m_view;
    qint64 m_total = 0;
    qint64 m_rows = 0;
    // The view's IDs in order, when it is filtered or sorted by a column other than `ID`.
    std::vector<std::int64_t> m_ids;
    // Pages read, most recently used first in m_recent.
    mutable std::map<qint64, Page> m_pages;
    mutable std::list<qint64> m_recent;
};

} // namespace tarvik
