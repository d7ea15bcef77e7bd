// A log page's rows: packed text, converted for display row by row as they are painted.
#include "LogPageModel.h"

#include <algorithm>

namespace tarvik {

namespace {
// Large enough that a page of records fills few blocks, small enough to waste little at the end.
constexpr std::size_t BlockBytes = 64 * 1024;

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
} // namespace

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

LogPageModel::Row LogPageModel::Place(std::string_view time, std::string_view message) {
    const std::size_t size = time.size() + message.size();
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size) {
        m_blocks.emplace_back().reserve(std::max(BlockBytes, size));
    }
    std::string& block = m_blocks.back();
    const Row row{std::uint32_t(m_blocks.size() - 1), std::uint32_t(block.size()),
                  std::uint32_t(time.size()), std::uint32_t(message.size())};
    block.append(time).append(message);
    return row;
}

std::string_view LogPageModel::TimeOf(const Row& row) const {
    return std::string_view(m_blocks[row.block]).substr(row.offset, row.timeSize);
}

std::string_view LogPageModel::MessageOf(const Row& row) const {
    return std::string_view(m_blocks[row.block]).substr(row.offset + row.timeSize, row.messageSize);
}

void LogPageModel::Append(const LogEntry& entry) {
    m_rows.push_back(Place(entry.first, entry.second));
}

void LogPageModel::Announce() {
    const int total = int(m_rows.size());
    if (total == m_announced) {
        return;
    }
    beginInsertRows({}, m_announced, total - 1);
    m_announced = total;
    endInsertRows();
}

void LogPageModel::Clear() {
    beginResetModel();
    m_blocks.clear();
    m_rows.clear();
    m_announced = 0;
    endResetModel();
}

void LogPageModel::SetLastMessage(const std::string& message) {
    if (m_rows.empty()) {
        return;
    }
    // The old text stays where it was: a message is replaced only when a step completes.
    const std::string time(TimeOf(m_rows.back()));
    m_rows.back() = Place(time, message);
    if (const int last = int(m_rows.size()) - 1; last < m_announced) {
        const QModelIndex changed = index(last, MessageColumn);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

} // namespace tarvik
