// The questions the dialogs put to the user: message boxes, the input box and the file
// dialogs. Each can be replaced by a hook, so that tests answer them without a window.
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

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
        // The kind of file (FileFolders): without a directory the dialog starts in the folder
        // last chosen for the kind, and a chosen file's folder is kept for the next time.
        const char* folderKind = nullptr;
        QString proposedName; // the file name a save dialog offers ("任务A.tsk")
    };

    using MessageHook = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)>;
    using TextHook = std::function<QString(const QString& caption, const QString& prompt)>;
    using FileHook = std::function<QString(const FileChoice& choice)>;

    // Captions of a message box's buttons in place of Qt's own.
    using ButtonTexts = std::vector<std::pair<QMessageBox::StandardButton, QString>>;

    // A message box; returns the button pressed.
    static QMessageBox::StandardButton
    Message(QWidget* parent, QMessageBox::Icon icon, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            const ButtonTexts& buttonTexts = {});
    // The input box; cancelling gives an empty text.
    static QString AskText(QWidget* parent, const QString& caption, const QString& prompt);
    // A file dialog; cancelling gives an empty text. A hook receives the choice with the
    // directory of its kind filled in.
    static QString ChooseFile(QWidget* parent, const FileChoice& choice);

    // An empty hook restores the real window.
    static void SetMessageHook(MessageHook hook);
    static void SetTextHook(TextHook hook);
    static void SetFileHook(FileHook hook);

    // "任务文件（*.TSK）|*.tsk" as Qt writes filters: "任务文件（*.TSK） (*.tsk)".
    static QString QtFilter(const QString& systemFilter);
};

} // namespace tarvik
