// The data windows' file dialogs, made on demand and kept by their window.
#include "KeptFileDialog.h"

#include "FileFolders.h"

#include <utility>

namespace tarvik {

// Only stores the settings; no QFileDialog exists until the first Run, so a window that never uses
// this dialog never builds one.
KeptFileDialog::KeptFileDialog(QWidget* parent, QString objectName, QFileDialog::AcceptMode mode,
                               QString suffix, QString filter, const char* folderKind)
    : m_parent(parent), m_objectName(std::move(objectName)), m_mode(mode),
      m_suffix(std::move(suffix)), m_filter(std::move(filter)), m_folderKind(folderKind) {}

QString KeptFileDialog::Run(const QString& proposedName) {
    if (m_dialog == nullptr) {
        // Parented to m_parent, which deletes it later; the same dialog, with whatever state the
        // user left in it, serves every later Run.
        m_dialog = new QFileDialog(m_parent);
        m_dialog->setObjectName(m_objectName);
        m_dialog->setOption(QFileDialog::DontUseNativeDialog);
        m_dialog->setAcceptMode(m_mode);
        // Open dialogs accept only a file that exists, save dialogs any name.
        m_dialog->setFileMode(m_mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
        m_dialog->setDefaultSuffix(m_suffix);
        // "描述|*.a;*.b" becomes Qt's "描述 (*.a *.b)".
        const qsizetype bar = m_filter.indexOf(QLatin1Char('|'));
        // For "CSV文件（*.CSV）|*.csv" the label is everything before the bar and the patterns
        // everything after it, giving "CSV文件（*.CSV） (*.csv)"; "Data|*.a;*.b" gives "Data (*.a
        // *.b)".
        QString patterns = m_filter.mid(bar + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        m_dialog->setNameFilter(m_filter.left(bar) + QStringLiteral(" (") + patterns +
                                QLatin1Char(')'));
    }
    // Set again on every run, so the dialog follows the folder last remembered for its kind, even
    // by another dialog; an empty folder leaves it where it was.
    if (const QString folder = FileFolders::Folder(m_folderKind); !folder.isEmpty()) {
        m_dialog->setDirectory(folder);
    }
    // Only save dialogs are offered a name; an open dialog keeps its own selection.
    if (const QString name = FileFolders::FileName(proposedName, m_suffix);
        m_mode == QFileDialog::AcceptSave && !name.isEmpty()) {
        m_dialog->selectFile(name);
    }
    // Cancelling, or accepting with nothing selected, returns an empty string and remembers no
    // folder.
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty()) {
        return {};
    }
    const QString file = m_dialog->selectedFiles().constFirst();
    FileFolders::Remember(m_folderKind, file);
    return file;
}

} // namespace tarvik
