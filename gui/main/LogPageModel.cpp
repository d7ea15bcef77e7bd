// A log page's rows: packed text, converted for display row by row as they are painted.
#include "LogPageModel.h"

namespace tarvik {

namespace {
// The view need not end in a null character, so its length is passed explicitly.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
} // namespace

LogPageModel::LogPageModel(QObject* parent) : QAbstractTableModel(parent) {}

int LogPageModel::rowCount(const QModelIndex& parent) const {
    // The view sees only announced rows; rows appended since then stay hidden until Announce.
    return parent.isValid() ? 0 : m_announced;
}

int LogPageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogPageModel::data(const QModelIndex& index, int role) const {
    // Only the display text of announced rows is given; the picture column falls through to the
    // default case and gets nothing.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_announced) {
        return {};
    }
    const Row& row = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case TimeColumn:
        return Text(TimeOf(row));
    case MessageColumn:
        return Text(MessageOf(row));
    default:
        return {};
    }
}

std::string_view LogPageModel::TimeOf(const Row& row) const {
    return m_texts.View(row.text).substr(0, row.timeSize);
}

std::string_view LogPageModel::MessageOf(const Row& row) const {
    return m_texts.View(row.text).substr(row.timeSize);
}

void LogPageModel::Append(const LogEntry& entry) {
    // The time and the message are stored back to back. E.g. an 8-byte time and a 2-byte message
    // make one 10-byte block with timeSize 8, so TimeOf takes bytes 0–7 and MessageOf takes the
    // rest.
    m_rows.push_back({m_texts.Append(entry.first, entry.second),
                      static_cast<std::uint32_t>(entry.first.size())});
}

void LogPageModel::Announce() {
    const int total = int(m_rows.size());
    if (total == m_announced) {
        return;
    }
    // E.g. with 3 rows announced and 7 stored, rows 3 to 6 are inserted. The count is changed
    // between begin and end, so rowCount agrees with the insertion when the view is told.
    beginInsertRows({}, m_announced, total - 1);
    m_announced = total;
    endInsertRows();
}

void LogPageModel::Clear() {
    beginResetModel();
    m_texts.Clear();
    m_rows.clear();
    m_announced = 0;
    endResetModel();
}

void LogPageModel::SetLastMessage(const std::string& message) {
    if (m_rows.empty()) {
        return;
    }
    Row& last = m_rows.back();
    // The time is copied out before the block is dropped, because TimeOf returns a view into the
    // packed text that DropLast gives up.
    const std::string time(TimeOf(last));
    m_texts.DropLast(last.text);
    last.text = m_texts.Append(time, message);
    // An unannounced row needs no change signal: the view reads the new message when the row is
    // inserted.
    if (const int row = int(m_rows.size()) - 1; row < m_announced) {
        const QModelIndex changed = index(row, MessageColumn);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

} // namespace tarvik
