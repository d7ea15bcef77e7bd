// The data windows' file dialogs, made on demand and kept by their window.
#include "KeptFileDialog.h"

#include <utility>

namespace tarvik {

KeptFileDialog::KeptFileDialog(QWidget* parent, QString objectName, QFileDialog::AcceptMode mode,
                               QString suffix, QString filter)
    : m_parent(parent), m_objectName(std::move(objectName)), m_mode(mode),
      m_suffix(std::move(suffix)), m_filter(std::move(filter)) {}

QString KeptFileDialog::Run() {
    if (m_dialog == nullptr) {
        m_dialog = new QFileDialog(m_parent);
        m_dialog->setObjectName(m_objectName);
        m_dialog->setOption(QFileDialog::DontUseNativeDialog);
        m_dialog->setAcceptMode(m_mode);
        m_dialog->setFileMode(m_mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                                : QFileDialog::AnyFile);
        m_dialog->setDefaultSuffix(m_suffix);
        // "描述|*.a;*.b" becomes Qt's "描述 (*.a *.b)".
        const qsizetype bar = m_filter.indexOf(QLatin1Char('|'));
        QString patterns = m_filter.mid(bar + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        m_dialog->setNameFilter(m_filter.left(bar) + QStringLiteral(" (") + patterns +
                                QLatin1Char(')'));
    }
    if (m_dialog->exec() != QDialog::Accepted || m_dialog->selectedFiles().isEmpty()) {
        return {};
    }
    return m_dialog->selectedFiles().constFirst();
}

} // namespace tarvik
