// The sizes the user gave the sizable dialogs, kept in data/option.ini (section "Windows") so that
// a dialog opens at that size again, also after the program started again.
#pragma once

class QWidget;

namespace tarvik {

class WindowSizes final {
public:
    static constexpr const char* Section = "Windows";
    // The windows, each a key of the section; the value is "width,height".
    static constexpr const char* TaskEditor = "Task_Editor";

    // Gives window the size kept for key, if any, kept on the screen and above the window's least
    // size; then keeps it on the screen (WindowLook::FitOnScreen).
    static void Restore(QWidget& window, const char* key);
    // Keeps the window's size for key. Without an application folder, or when the options file
    // cannot be written, it is kept for this run only.
    static void Keep(const QWidget& window, const char* key);
};

} // namespace tarvik
