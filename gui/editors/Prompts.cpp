// Message boxes, input box and file dialogs behind replaceable hooks.
#include "Prompts.h"

#include "FileFolders.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QStringList>

namespace tarvik {
namespace {

// Each hook lives in a function-local static, which is built empty on first use, so the hooks
// exist before any Set call.
Prompts::MessageHook& MessageHookSlot() {
    static Prompts::MessageHook hook;
    return hook;
}

Prompts::TextHook& TextHookSlot() {
    static Prompts::TextHook hook;
    return hook;
}

Prompts::FileHook& FileHookSlot() {
    static Prompts::FileHook hook;
    return hook;
}

} // namespace

QMessageBox::StandardButton Prompts::Message(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             const ButtonTexts& buttonTexts) {
    // A set hook answers instead of the window. It receives neither the parent nor the button
    // captions.
    if (MessageHookSlot()) {
        return MessageHookSlot()(icon, text, buttons);
    }
    QMessageBox box(icon, QString::fromUtf8(Title), text, buttons, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // A caption for a button the box does not show is skipped, because button() gives no button
    // for it.
    for (const auto& [button, caption] : buttonTexts) {
        if (QAbstractButton* shown = box.button(button)) {
            shown->setText(caption);
        }
    }
    // For standard buttons, exec returns the pressed button's value, which is cast back here.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString Prompts::AskText(QWidget* parent, const QString& caption, const QString& prompt) {
    if (TextHookSlot()) {
        return TextHookSlot()(caption, prompt);
    }
    bool ok = false;
    const QString text =
        QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
    // A cancelled dialog returns an empty text, so an accepted empty entry cannot be told apart
    // from a cancel.
    return ok ? text : QString();
}

QString Prompts::ChooseFile(QWidget* parent, const FileChoice& choice) {
    FileChoice shown = choice;
    // The kind's folder is filled in before the hook branch, so hooks see the same start directory
    // the real dialog would use.
    if (shown.folderKind != nullptr && shown.directory.isEmpty()) {
        shown.directory = FileFolders::Folder(shown.folderKind);
    }
    QString file;
    if (FileHookSlot()) {
        file = FileHookSlot()(shown);
    } else {
        // A file name in the start path is what the dialog selects at first.
        QString start = shown.directory;
        if (!shown.proposedName.isEmpty()) {
            // Example: directory "D:/x" and name "任务A.tsk" start the dialog at "D:/x/任务A.tsk",
            // which preselects that name.
            start = start.isEmpty() ? shown.proposedName : QDir(start).filePath(shown.proposedName);
        }
        QFileDialog dialog(parent, shown.caption, start, QtFilter(shown.filter));
        dialog.setObjectName(QStringLiteral("FileDialog"));
        dialog.setAcceptMode(shown.saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(shown.saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(shown.defaultSuffix);
        dialog.setSizeGripEnabled(true);
        // An accepted dialog with no selected file still yields an empty text.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            file = dialog.selectedFiles().constFirst();
        }
    }
    // The folder is remembered only for a kind and a chosen file, whether the answer came from the
    // dialog or from a hook.
    if (!file.isEmpty() && shown.folderKind != nullptr) {
        FileFolders::Remember(shown.folderKind, file);
    }
    return file;
}

void Prompts::SetMessageHook(MessageHook hook) {
    MessageHookSlot() = std::move(hook);
}

void Prompts::SetTextHook(TextHook hook) {
    TextHookSlot() = std::move(hook);
}

void Prompts::SetFileHook(FileHook hook) {
    FileHookSlot() = std::move(hook);
}

QString Prompts::QtFilter(const QString& systemFilter) {
    const QStringList parts = systemFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in text/pattern pairs; a trailing text without patterns is dropped. Example:
    // "Access数据库（*.MDB，*.ASP）|*.mdb;*.asp" becomes "Access数据库（*.MDB，*.ASP） (*.mdb *.asp)", and
    // several filters are joined with ";;".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace tarvik
