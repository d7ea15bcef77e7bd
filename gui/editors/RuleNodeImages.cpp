// Small pictures painted once: a folder for the list, a sheet for data, a globe for a page, a
// pinned tag for a fixed value and a key for the key field.
#include "RuleNodeImages.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace tarvik {
namespace {

void DrawRoot(QPainter& p) {
    p.setBrush(QColor(0xF0, 0xC0, 0x40));
    p.setPen(QColor(0x90, 0x70, 0x10));
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 6, 2);
}

void DrawData(QPainter& p) {
    p.setBrush(Qt::white);
    p.setPen(QColor(0x30, 0x50, 0xA0));
    p.drawRect(2, 1, 11, 13);
    for (int y = 4; y <= 11; y += 3) {
        p.drawLine(4, y, 11, y);
    }
}

void DrawPage(QPainter& p) {
    p.setBrush(QColor(0x60, 0xB0, 0x60));
    p.setPen(QColor(0x20, 0x60, 0x20));
    p.drawEllipse(1, 1, 13, 13);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(5, 1, 5, 13);
    p.drawLine(1, 7, 14, 7);
}

void DrawFixed(QPainter& p) {
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawRect(1, 3, 13, 10);
    p.drawLine(4, 7, 11, 7);
    p.drawLine(4, 10, 11, 10);
}

void DrawKey(QPainter& p) {
    p.setBrush(QColor(0xE0, 0xB0, 0x20));
    p.setPen(QColor(0x80, 0x50, 0x00));
    p.drawEllipse(1, 4, 7, 7);
    p.drawRect(8, 7, 7, 2);
    p.drawRect(12, 9, 2, 3);
}

QIcon Paint(void (*draw)(QPainter&)) {
    QPixmap pixmap(RuleNodeImages::Size, RuleNodeImages::Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon RuleNodeImages::Image(int index) {
    static const std::array<QIcon, Count> images = {
        Paint(DrawRoot), Paint(DrawData), Paint(DrawPage), Paint(DrawFixed), Paint(DrawKey)};
    return index >= 0 && index < Count ? images[static_cast<std::size_t>(index)] : QIcon();
}

} // namespace tarvik
