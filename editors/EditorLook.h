// The look the dialogs share: the Song-style system font and the colours of enabled and
// disabled input fields.
#pragma once

class QWidget;

namespace tarvik {

class EditorLook final {
public:
    // "宋体" with its fallbacks at the given pixel size, for a window and its children.
    static void SetSystemFont(QWidget& window, int pixelSize);
    // Enables or disables a field; a disabled one takes the colour of button faces, an enabled
    // one that of windows.
    static void SetFieldEnabled(QWidget& field, bool enabled);
    // A read-only field in the colour of button faces, or an editable one in the window colour.
    static void SetFieldReadOnly(QWidget& field, bool readOnly);
};

} // namespace tarvik
