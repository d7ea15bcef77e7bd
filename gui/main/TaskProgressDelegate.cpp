// Paints the progress cell over the default drawing: the frame inset by two pixels, the bar in
// yellow as wide as the progress, and the text with "%" a little left of the middle.
#include "TaskProgressDelegate.h"

#include <QPainter>

#include <algorithm>

namespace tarvik {

namespace {
constexpr int Inset = 2;
constexpr int TextShift = 10;
const QColor BarColour(255, 255, 0);
} // namespace

double TaskProgressDelegate::ProgressValue(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double value = plain.toDouble(&ok);
    return ok ? value : 0.0;
}

void TaskProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    QStyledItemDelegate::paint(painter, background, index);

    painter->save();
    // A progress above 100 would run the bar into the next column: it stops at the frame.
    painter->setClipRect(option.rect);
    int left = option.rect.left();
    const int right = left + option.rect.width() - Inset;
    left += Inset;
    const int top = option.rect.top() + Inset;
    const int bottom = option.rect.bottom() + 1 - Inset;
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setBrush(option.palette.color(QPalette::Base));
    painter->drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));

    const int inner = right - left - 2;
    const int barWidth = std::min(inner, int(ProgressValue(text) * inner / 100));
    if (barWidth > 0) {
        painter->fillRect(QRect(left + 1, top + 1, barWidth, bottom - top - 2), BarColour);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    painter->setBackgroundMode(Qt::TransparentMode);
    const int x = left + (right - left) / 2 - TextShift;
    painter->drawText(QRect(x, top + 1, right - x, bottom - top - 1),
                      Qt::AlignLeft | Qt::AlignVCenter, text + QLatin1Char('%'));
    painter->restore();
}

} // namespace tarvik
