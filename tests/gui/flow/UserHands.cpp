// The flow's clicks, typing and window answers, all sent as events to the real controls.
#include "UserHands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tarvik {

namespace {

// Faults noted by window callbacks that run inside nested event loops; a function-local static, so
// every UserHands call adds to the same list until TakeFaults swaps it out.
QStringList& Faults() {
    static QStringList faults;
    return faults;
}

// What an input method hands over when the user picks a character.
void Commit(QWidget& edit, const QString& text) {
    // Only a commit string is set, so the edit receives the character as finished text in one
    // event, with no composing state before it.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&edit, &event);
}

} // namespace

void UserHands::Click(QAbstractButton& button) {
    // A checkable QPushButton is still clicked in its middle; only other checkable buttons take
    // the click near their left end. For a box 20 pixels tall the click lands at (10, 10), on the
    // mark however wide the control is stretched.
    if (button.isCheckable() && qobject_cast<QPushButton*>(&button) == nullptr) {
        // A stretched radio button or check box reacts only on its mark and caption.
        const int middle = button.height() / 2;
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(middle, middle));
        return;
    }
    QTest::mouseClick(&button, Qt::LeftButton);
}

void UserHands::ClickRow(QAbstractItemView& view, const QModelIndex& index, bool doubleClick) {
    // Scrolling first keeps visualRect inside the viewport; a row scrolled out of sight would give
    // a point the click cannot reach.
    view.scrollTo(index);
    const QPoint centre = view.visualRect(index).center();
    // Mouse events for items go to the viewport, the widget that draws the rows, not to the view
    // itself.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    if (doubleClick) {
        // The double-click follows a plain click, as a real double-click begins with a press and
        // release.
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    }
}

void UserHands::Type(QWidget& edit, const QString& text) {
    // Focus plus select-all makes the typed text replace what was there; other widgets get the
    // keys with no selection made.
    edit.setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(&edit)) {
        line->selectAll();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&edit)) {
        memo->selectAll();
    }
    QString ascii;
    const auto flush = [&] {
        QTest::keyClicks(&edit, ascii);
        ascii.clear();
    };
    // Runs of ASCII go out as key clicks, and the pending run is flushed before each other
    // character is committed, so order is kept. "ab中c" gives keyClicks("ab"), a commit of "中",
    // then keyClicks("c").
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            ascii += c;
            continue;
        }
        flush();
        Commit(edit, QString(c));
    }
    // Sends the trailing ASCII run; for empty text this sends no keys.
    flush();
}

void UserHands::ClickMenuItem(QMenu& menu, QAction& item) {
    // The click lands on the centre of the item's rectangle inside the open menu.
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(&item).center());
}

void UserHands::When(test::WindowFinder find, test::WindowAct act) {
    test::WhenShown(
        std::move(find),
        [act = std::move(act)](QWidget& window) {
            act(window);
            // A dialog still visible after act is recorded and rejected, which ends its own event
            // loop so the step that opened it can return.
            if (auto* dialog = qobject_cast<QDialog*>(&window);
                dialog != nullptr && dialog->isVisible()) {
                Faults() << QStringLiteral("dialog %1 stayed open").arg(dialog->windowTitle());
                dialog->reject();
            }
        },
        [] { Faults() << QStringLiteral("a window that was waited for never came up"); });
}

QStringList UserHands::TakeFaults() {
    QStringList faults;
    // The swap leaves the shared list empty, so each fault is handed out once.
    faults.swap(Faults());
    return faults;
}

} // namespace tarvik
