// A file dialog a data window keeps (so that it remembers its folder), made at its first use: a
// dialog that exists lists and watches its folder, which a window that never opens it should
// not pay for while tasks gather.
#pragma once

#include <QFileDialog>
#include <QString>

namespace tarvik {

class KeptFileDialog final {
public:
    // filter is the system's text "描述|*.a;*.b".
    KeptFileDialog(QWidget* parent, QString objectName, QFileDialog::AcceptMode mode,
                   QString suffix, QString filter);

    // Runs the dialog; the chosen path, or empty when the user cancelled.
    QString Run();

private:
    QWidget* m_parent;
    QString m_objectName;
    QFileDialog::AcceptMode m_mode;
    QString m_suffix;
    QString m_filter;
    QFileDialog* m_dialog = nullptr; // owned by m_parent once made
};

} // namespace tarvik
