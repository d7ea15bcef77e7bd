// What a user's hands do in the flow: clicks on buttons, tree and list rows and menu items,
// typing (Chinese through an input method's commit, as an IME delivers it), and answering the
// windows that come up in their own event loops (modal dialogs, popup menus).
#pragma once

#include "ModalWindows.h"

#include <QString>
#include <QStringList>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QMenu;
class QModelIndex;

namespace tarvik {

class UserHands final {
public:
    // Clicks a button as the mouse does; a radio button or check box on its mark.
    static void Click(QAbstractButton& button);
    // Clicks (or double-clicks) the row of an item view, selecting it.
    static void ClickRow(QAbstractItemView& view, const QModelIndex& index,
                         bool doubleClick = false);
    // Replaces the text of a line or text edit by typing.
    static void Type(QWidget& edit, const QString& text);
    // Clicks a menu's item.
    static void ClickMenuItem(QMenu& menu, QAction& item);

    // Once find() gives a visible window, act runs on it from the event loop that is running
    // then (the kit's WhenShown); a dialog that act leaves open is closed and noted, and so is a
    // window that never came up. Call before the step that opens the window.
    static void When(test::WindowFinder find, test::WindowAct act);

    // Whatever went wrong in a window's own event loop: a window that never came up, one left
    // open. Taken (and cleared) by the caller after each step.
    static QStringList TakeFaults();
};

} // namespace tarvik
