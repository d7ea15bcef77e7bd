// The rows of one log page as a model: entries are kept as the log hands them over and turned
// into display text only when the view paints a row, so a record found costs the window no item.
#pragma once

#include "LogBook.h"
#include "TextBlocks.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class LogPageModel final : public QAbstractTableModel {
public:
    // The picture column, the time and the message.
    static constexpr int ColumnCount = 3;
    static constexpr int TimeColumn = 1;
    static constexpr int MessageColumn = 2;

    explicit LogPageModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Keeps the entry back until the next Announce, so that many rows reach the view at once.
    void Append(const LogEntry& entry);
    // Tells the view about the rows appended since the last call, in one insertion.
    void Announce();
    void Clear();
    // Replaces the message of the last entry, announced or not; nothing when empty.
    void SetLastMessage(const std::string& message);

private:
    // A worker's page holds a row per record it found, so a row costs no allocation of its own:
    // its time and message lie back to back in packed text, and a row says where.
    struct Row {
        TextBlocks::Place text;     // the time, then the message
        std::uint32_t timeSize = 0; // of which the time
    };

    std::string_view TimeOf(const Row& row) const;
    std::string_view MessageOf(const Row& row) const;

    TextBlocks m_texts;
    std::vector<Row> m_rows;
    // How many of m_rows the view knows of; the rest wait for Announce.
    int m_announced = 0;
};

} // namespace tarvik
