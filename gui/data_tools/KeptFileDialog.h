// A file dialog a data window keeps, made at its first use: a dialog that exists lists and
// watches its folder, which a window that never opens it should not pay for while tasks gather.
#pragma once

#include <QFileDialog>
#include <QString>

namespace tarvik {

class KeptFileDialog final {
public:
    // filter is the system's text "描述|*.a;*.b"; folderKind (FileFolders) names the folder the
    // dialog starts in, the one chosen last for that kind of file, in this run or before.
    KeptFileDialog(QWidget* parent, QString objectName, QFileDialog::AcceptMode mode,
                   QString suffix, QString filter, const char* folderKind);

    // Runs the dialog; the chosen path, or empty when the user cancelled. A save dialog given a
    // name offers name + "." + suffix.
    QString Run(const QString& proposedName = {});

private:
    QWidget* m_parent;
    QString m_objectName;
    QFileDialog::AcceptMode m_mode;
    QString m_suffix;
    QString m_filter;
    const char* m_folderKind;
    QFileDialog* m_dialog = nullptr; // owned by m_parent once made
};

} // namespace tarvik
