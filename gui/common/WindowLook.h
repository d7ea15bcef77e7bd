// The look every window shares: the Song-style system font, and for the dialogs their frame
// (sizable, or fixed at the size their content needs), the OK and Cancel row and the colours of
// enabled and disabled input fields.
#pragma once

#include <QFont>

class QDialog;
class QLayout;
class QPushButton;
class QWidget;

namespace tarvik {

class WindowLook final {
public:
    // "宋体" at the given pixel size, through the family list that finds the Song-style CJK face.
    static QFont SongFont(int pixelSize);
    // SongFont for a window and its children.
    static void SetSystemFont(QWidget& window, int pixelSize);
    // A dialog the user can size, first shown at width × height (or larger, as its layout needs),
    // never smaller than its layout's least size: for dialogs holding editable text.
    static void SetSizableDialog(QDialog& dialog, int width, int height);
    // A dialog of fixed size with a system menu and a close button only: width × height, or the
    // size its laid-out content needs when that is larger. Call once the layout is made.
    static void SetFittedDialog(QDialog& dialog, int width, int height);
    // Keeps a window that is about to show inside the available area of its screen: smaller
    // when it is larger (never below its least size), moved when it sticks out.
    static void FitOnScreen(QWidget& window);
    // Lays the dialog out as its form above a row of OK ("okBtn", the default button) and Cancel
    // ("BitBtn2", which rejects) at the bottom right; returns OK for the dialog to connect.
    static QPushButton* LayOutFormWithButtons(QDialog& dialog, QLayout* form);
    // Enables or disables a field; a disabled one takes the colour of button faces, an enabled
    // one that of windows.
    static void SetFieldEnabled(QWidget& field, bool enabled);
    // A read-only field in the colour of button faces, or an editable one in the window colour.
    static void SetFieldReadOnly(QWidget& field, bool readOnly);
};

} // namespace tarvik
