// A log page's rows: plain entries, converted for display row by row as they are painted.
#include "LogPageModel.h"

namespace tarvik {

LogPageModel::LogPageModel(QObject* parent) : QAbstractTableModel(parent) {}

int LogPageModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_announced;
}

int LogPageModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LogPageModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_announced) {
        return {};
    }
    const LogEntry& entry = m_entries[std::size_t(index.row())];
    switch (index.column()) {
    case TimeColumn:
        return QString::fromStdString(entry.first);
    case MessageColumn:
        return QString::fromStdString(entry.second);
    default:
        return {};
    }
}

void LogPageModel::Append(const LogEntry& entry) {
    m_entries.push_back(entry);
}

void LogPageModel::Announce() {
    const int total = int(m_entries.size());
    if (total == m_announced) {
        return;
    }
    beginInsertRows({}, m_announced, total - 1);
    m_announced = total;
    endInsertRows();
}

void LogPageModel::Clear() {
    beginResetModel();
    m_entries.clear();
    m_announced = 0;
    endResetModel();
}

void LogPageModel::SetLastMessage(const std::string& message) {
    if (m_entries.empty()) {
        return;
    }
    m_entries.back().second = message;
    if (const int last = int(m_entries.size()) - 1; last < m_announced) {
        const QModelIndex changed = index(last, MessageColumn);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

} // namespace tarvik
