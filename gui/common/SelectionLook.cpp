// Inactive highlight colours copied from the active ones.
#include "SelectionLook.h"

#include <QPalette>
#include <QWidget>

namespace tarvik {

void KeepSelectionVisible(QWidget& view) {
    QPalette colours = view.palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    view.setPalette(colours);
}

} // namespace tarvik
