// The system font through its family list, and the dialogs' frame and field colours.
#include "WindowLook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace tarvik {
namespace {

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

void WindowLook::SetFixedDialog(QDialog& dialog, int width, int height) {
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
    dialog.setFixedSize(width, height);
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
