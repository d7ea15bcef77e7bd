// Fonts and field colours of the editors.
#include "EditorLook.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace tarvik {
namespace {

// On Debian "宋体" alone resolves to a Latin face; the list finds the Song-style CJK one.
const QStringList& SongFamilies() {
    // The list is built on the first call only and returned by reference, so every window shares
    // one copy.
    static const QStringList families = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                         QStringLiteral("Noto Serif CJK SC"),
                                         QStringLiteral("Noto Sans CJK SC")};
    return families;
}

// Sets only the Base role, the background of input fields, taking the colour from the application
// palette rather than the field's own, so repeated calls never compound.
void SetFieldColour(QWidget& field, bool windowColour) {
    QPalette palette = field.palette();
    const QPalette standard = QApplication::palette();
    const QColor colour = windowColour ? standard.color(QPalette::Active, QPalette::Base)
                                       : standard.color(QPalette::Active, QPalette::Button);
    // All three groups get the colour, so a disabled or unfocused field keeps it instead of the
    // style's greyed Base.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
    }
    field.setPalette(palette);
}

} // namespace

void EditorLook::SetSystemFont(QWidget& window, int pixelSize) {
    // Starting from the window's font keeps its other attributes; the pixel size replaces any
    // point size.
    QFont font = window.font();
    font.setFamilies(SongFamilies());
    font.setPixelSize(pixelSize);
    window.setFont(font);
}

void EditorLook::SetFieldEnabled(QWidget& field, bool enabled) {
    field.setEnabled(enabled);
    SetFieldColour(field, enabled);
}

void EditorLook::SetFieldReadOnly(QWidget& field, bool readOnly) {
    // Only a QLineEdit can be made read-only here; any other widget just takes the colour.
    if (auto* edit = qobject_cast<QLineEdit*>(&field)) {
        edit->setReadOnly(readOnly);
    }
    SetFieldColour(field, !readOnly);
}

} // namespace tarvik
