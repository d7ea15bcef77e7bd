// Pages are read in the list's order: in key order straight from the table (the next page after
// the last ID read, or by offset after a jump), otherwise by ID from the view's ID list.
#include "RecordTableModel.h"

#include "CodePage.h"
#include "DbError.h"

#include <algorithm>

namespace tarvik {
namespace {

// A value as one cell of tab-separated text.
QString TsvField(const QString& value) {
    // Only these four characters force quoting; any other value is written as it stands.
    static const QString Special = QStringLiteral("\t\r\n\"");
    if (std::none_of(value.begin(), value.end(), [](QChar c) { return Special.contains(c); })) {
        return value;
    }
    QString quoted = value;
    // Inner quotes are doubled before the value is wrapped, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordTableModel::~RecordTableModel() = default;

QString RecordTableModel::ShownValue(const std::string& utf8) {
    // The cut is counted in GB18030 bytes: a value of 60 two-byte characters is 120 bytes, so it
    // keeps its first 100 bytes, 50 characters, followed by "...".
    std::string gbk = Utf8ToGb18030(utf8);
    if (gbk.size() > static_cast<std::size_t>(MaxShownBytes)) {
        gbk.resize(MaxShownBytes);
        gbk += "...";
    }
    return QString::fromStdString(Gb18030ToUtf8(gbk));
}

// m_view is left alone, so the filter and sort outlive Close and a later Open; only ResetView
// clears them.
void RecordTableModel::Forget() {
    m_records.reset();
    m_columns.clear();
    m_pages.clear();
    m_recent.clear();
    m_ids.clear();
    m_total = m_rows = 0;
}

void RecordTableModel::Open(const QString& dbPath, const std::string& appPath) {
    beginResetModel();
    // Everything from the previous file is dropped before the new store is made, inside one model
    // reset.
    Forget();
    try {
        m_records = std::make_unique<ResultRecords>(dbPath.toStdString(), appPath);
        for (const std::string& column : m_records->Columns()) {
            m_columns << QString::fromStdString(column);
        }
        // A sort column the new file does not have falls back to field 0.
        if (m_view.sortColumn >= m_columns.size()) {
            m_view.sortColumn = 0;
        }
        Refresh();
    } catch (...) {
        // On failure the model is left empty and the reset is still closed, so attached views stay
        // consistent before the error goes on to the caller.
        Forget();
        endResetModel();
        throw;
    }
    endResetModel();
}

void RecordTableModel::Close() {
    beginResetModel();
    Forget();
    endResetModel();
}

void RecordTableModel::Refresh() {
    // Cached pages and IDs belong to the previous filter or sort and would show rows in the old
    // order if kept.
    m_pages.clear();
    m_recent.clear();
    m_ids.clear();
    m_total = m_records->Count();
    // In key order the row count is the whole count and rows are read by page; otherwise the full
    // ID list is read once and its length is the row count.
    if (m_view.KeyOrdered()) {
        m_rows = m_total;
        return;
    }
    m_ids = m_records->Ids(m_view);
    m_rows = static_cast<qint64>(m_ids.size());
}

void RecordTableModel::SetFilter(const QString& text) {
    const std::string filter = text.toStdString();
    if (filter == m_view.filter) {
        return;
    }
    beginResetModel();
    m_view.filter = filter;
    // With no store open only the view changes; it takes effect at the next Open.
    if (m_records) {
        Refresh();
    }
    endResetModel();
}

void RecordTableModel::sort(int column, Qt::SortOrder order) {
    // Columns 0 and 1 both map to field 0, column n to field n - 1; a request for the sort already
    // in place returns without a reset.
    const int field = std::max(column - 1, 0);
    const bool descending = order == Qt::DescendingOrder;
    if (field == m_view.sortColumn && descending == m_view.descending) {
        return;
    }
    beginResetModel();
    m_view.sortColumn = field;
    m_view.descending = descending;
    if (m_records) {
        Refresh();
    }
    endResetModel();
}

void RecordTableModel::Keep(Page& page, const std::vector<ResultRecords::Row>& rows) {
    for (const ResultRecords::Row& row : rows) {
        // A row's first value is taken as its ID; an empty row records -1.
        page.ids.push_back(row.empty() ? -1 : row.front().AsInt());
        QStringList& shown = page.shown.emplace_back();
        for (const DbValue& value : row) {
            shown << ShownValue(value.AsText());
        }
    }
}

RecordTableModel::Page RecordTableModel::ReadPage(qint64 page) const {
    Page read;
    const qint64 first = page * PageRows;
    if (m_view.KeyOrdered()) {
        // When the previous page is kept, the page is read by seeking past its last ID, otherwise
        // by offset: page 3 reads 256 rows after page 2's last ID, or from offset 768.
        const auto before = m_pages.find(page - 1);
        Keep(read, before != m_pages.end() && !before->second.ids.empty()
                       ? m_records->PageAfter(m_view, before->second.ids.back(), PageRows)
                       : m_records->Page(m_view, first, PageRows));
        return read;
    }
    std::vector<ResultRecords::Row> rows;
    // Clamped to the ID list: with 600 IDs page 2 covers indexes 512 to 599.
    const qint64 last = std::min<qint64>(first + PageRows, static_cast<qint64>(m_ids.size()));
    for (qint64 i = first; i < last; ++i) {
        const std::int64_t id = m_ids[static_cast<std::size_t>(i)];
        // A record deleted since the IDs were read shows as an empty row.
        rows.push_back(m_records->Record(id).value_or(ResultRecords::Row{DbValue(id)}));
    }
    Keep(read, rows);
    return read;
}

const RecordTableModel::Page& RecordTableModel::PageAt(qint64 page) const {
    if (const auto kept = m_pages.find(page); kept != m_pages.end()) {
        // A hit moves the page to the front of the recency list.
        m_recent.remove(page);
        m_recent.push_front(page);
        return kept->second;
    }
    Page read;
    try {
        // Only DbError is swallowed; a failed read leaves an empty page, which is cached like any
        // other until the next Refresh or eviction.
        read = ReadPage(page);
    } catch (const DbError&) {
        // The file went away while shown: empty cells rather than an error at every paint.
    }
    // Once eight pages are kept the least recently used is dropped, keeping at most 2048 rows in
    // memory.
    if (m_recent.size() >= KeptPages) {
        m_pages.erase(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(page);
    return m_pages[page] = std::move(read);
}

qint64 RecordTableModel::RecordId(int row) const {
    if (!m_records || row < 0 || row >= m_rows) {
        return -1;
    }
    if (!m_view.KeyOrdered()) {
        // A view with an ID list answers from it without reading any page.
        return m_ids[static_cast<std::size_t>(row)];
    }
    const Page& page = PageAt(row / PageRows);
    const auto at = static_cast<std::size_t>(row % PageRows);
    // A page shorter than the count promised gives -1 for its missing rows.
    return at < page.ids.size() ? page.ids[at] : -1;
}

QString RecordTableModel::RowsAsTsv(const QList<int>& rows) {
    QStringList lines;
    lines << m_columns.join(QLatin1Char('\t'));
    QList<int> ordered = rows;
    // Sorted so the rows come out in list order whatever order they were selected in; each record
    // is read again in full, and rows whose record is gone are skipped.
    std::sort(ordered.begin(), ordered.end());
    for (const int row : ordered) {
        const qint64 id = RecordId(row);
        const std::optional<ResultRecords::Row> record =
            id < 0 ? std::nullopt : m_records->Record(id);
        if (!record) {
            continue;
        }
        QStringList fields;
        for (const DbValue& value : *record) {
            fields << TsvField(QString::fromStdString(value.AsText()));
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows);
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    // One column more than the file has: the hidden column 0 comes first; a model with no columns
    // has none at all.
    return parent.isValid() || m_columns.isEmpty() ? 0 : static_cast<int>(m_columns.size()) + 1;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    // Column 0 never shows anything; column 1 is centred, the rest left-aligned.
    if (!index.isValid() || index.column() == 0) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() == 1 ? QVariant(Qt::AlignCenter)
                                   : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const Page& page = PageAt(index.row() / PageRows);
    const auto row = static_cast<std::size_t>(index.row() % PageRows);
    // A row or column beyond what the page holds, as after a failed read, shows an empty cell.
    if (row >= page.shown.size() || index.column() - 1 >= page.shown[row].size()) {
        return {};
    }
    return page.shown[row][index.column() - 1];
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section <= 0 ||
        section > m_columns.size()) {
        // Other horizontal display requests, column 0 among them, get an empty string, other roles
        // no value.
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(QString())
                                                                        : QVariant();
    }
    return m_columns[section - 1];
}

} // namespace tarvik
