// File dialogs and the error box of the data windows.
#include "DataToolsUi.h"

#include "ErrorText.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvik {

QFileDialog* DataToolsUi::MakeFileDialog(QWidget* parent, const QString& objectName,
                                         QFileDialog::AcceptMode mode, const QString& suffix,
                                         const QString& filter) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(suffix);
    // "描述|*.a;*.b" becomes Qt's "描述 (*.a *.b)".
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    dialog->setNameFilter(filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    return dialog;
}

QString DataToolsUi::RunFileDialog(QFileDialog* dialog) {
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return {};
    }
    return dialog->selectedFiles().constFirst();
}

void DataToolsUi::ShowError(QWidget* parent, const std::exception& error) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(),
                          QString::fromStdString(WithDetail("操作未能完成", error.what())));
}

} // namespace tarvik
