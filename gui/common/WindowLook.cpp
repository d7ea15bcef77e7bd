// The system font through its family list, and the dialogs' frame and field colours.
#include "WindowLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace tarvik {
namespace {

// A window manager's title bar, when the frame of a window not yet shown is unknown.
constexpr int TitleBarAllowance = 40;

// On Debian "宋体" alone resolves to a Latin face; the list finds the Song-style CJK one.
const QStringList& SongFamilies() {
    static const QStringList families = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                         QStringLiteral("Noto Serif CJK SC"),
                                         QStringLiteral("Noto Sans CJK SC")};
    return families;
}

void SetFieldColour(QWidget& field, bool windowColour) {
    QPalette palette = field.palette();
    const QPalette standard = QApplication::palette();
    const QColor colour = windowColour ? standard.color(QPalette::Active, QPalette::Base)
                                       : standard.color(QPalette::Active, QPalette::Button);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
    }
    field.setPalette(palette);
}

} // namespace

QFont WindowLook::SongFont(int pixelSize) {
    QFont font;
    font.setFamilies(SongFamilies());
    font.setPixelSize(pixelSize);
    return font;
}

void WindowLook::SetSystemFont(QWidget& window, int pixelSize) {
    QFont font = window.font();
    font.setFamilies(SongFamilies());
    font.setPixelSize(pixelSize);
    window.setFont(font);
}

void WindowLook::SetSizableDialog(QDialog& dialog, int width, int height) {
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint);
    // The layout raises the least size to what its rows need when it is first activated.
    dialog.resize(width, height);
}

void WindowLook::SetFittedDialog(QDialog& dialog, int width, int height) {
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    QSize needed = dialog.sizeHint();
    if (dialog.layout() != nullptr) {
        needed = needed.expandedTo(dialog.layout()->totalMinimumSize());
    }
    dialog.setFixedSize(needed.expandedTo(QSize(width, height)));
}

void WindowLook::FitOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    // The frame a window manager adds is not known before the first showing: leave room for it.
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize most = (room.size() - frame.expandedTo(QSize(0, TitleBarAllowance)))
                           .expandedTo(window.minimumSize());
    if (window.width() > most.width() || window.height() > most.height()) {
        window.resize(window.size().boundedTo(most));
    }
    QRect place = window.frameGeometry();
    if (!room.contains(place)) {
        place.moveRight(std::min(place.right(), room.right()));
        place.moveBottom(std::min(place.bottom(), room.bottom()));
        place.moveLeft(std::max(place.left(), room.left()));
        place.moveTop(std::max(place.top(), room.top()));
        window.move(place.topLeft());
    }
}

QPushButton* WindowLook::LayOutFormWithButtons(QDialog& dialog, QLayout* form) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return ok;
}

void WindowLook::SetFieldEnabled(QWidget& field, bool enabled) {
    field.setEnabled(enabled);
    SetFieldColour(field, enabled);
}

void WindowLook::SetFieldReadOnly(QWidget& field, bool readOnly) {
    if (auto* edit = qobject_cast<QLineEdit*>(&field)) {
        edit->setReadOnly(readOnly);
    }
    SetFieldColour(field, !readOnly);
}

} // namespace tarvik
