// The owner-drawn progress cell of the task list: a frame, a yellow bar and the text "37.50%".
#pragma once

#include <QStyledItemDelegate>

namespace tarvik {

class TaskProgressDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // A progress text read as a number: thousands separators dropped, anything else reads as 0.
    static double ProgressValue(const QString& text);
};

} // namespace tarvik
