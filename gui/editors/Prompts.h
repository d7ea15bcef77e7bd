// The questions the dialogs put to the user: message boxes, the input box and the file
// dialogs. Each can be replaced by a hook, so that tests answer them without a window.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace tarvik {

class Prompts final {
public:
    // The title of every message box.
    static constexpr const char* Title = "Tarvik网搜";

    struct FileChoice {
        QString caption;
        QString filter;        // the system's form: "text|patterns"
        QString defaultSuffix; // added to a name typed without one
        QString directory;     // where the dialog starts; empty for the current one
        bool saving = false;   // saving asks before overwriting; opening needs an existing file
    };

    using MessageHook = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
    using TextHook = std::function<QString(const QString& caption, const QString& prompt)>;
    using FileHook = std::function<QString(const FileChoice& choice)>;

    // A message box; returns the button pressed.
    static QMessageBox::StandardButton
    Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // The input box; cancelling gives an empty text.
    static QString AskText(QWidget* parent, const QString& caption, const QString& prompt);
    // A file dialog; cancelling gives an empty text.
    static QString ChooseFile(QWidget* parent, const FileChoice& choice);

    // An empty hook restores the real window.
    static void SetMessageHook(MessageHook hook);
    static void SetTextHook(TextHook hook);
    static void SetFileHook(FileHook hook);

    // "任务文件（*.TSK）|*.tsk" as Qt writes filters: "任务文件（*.TSK） (*.tsk)".
    static QString QtFilter(const QString& systemFilter);
};

} // namespace tarvik
