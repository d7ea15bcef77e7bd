// Small pieces the data windows share: their file dialogs and the report of a failed command.
#pragma once

#include <QFileDialog>
#include <QString>

#include <exception>

class QWidget;

namespace tarvik {

class DataToolsUi final {
public:
    // A file dialog kept by its window (so that it remembers its folder), with the system's
    // filter text "描述|*.a;*.b".
    static QFileDialog* MakeFileDialog(QWidget* parent, const QString& objectName,
                                       QFileDialog::AcceptMode mode, const QString& suffix,
                                       const QString& filter);
    // Runs the dialog; the chosen path, or empty when the user cancelled.
    static QString RunFileDialog(QFileDialog* dialog);
    // The error box of the application for a command that failed.
    static void ShowError(QWidget* parent, const std::exception& error);
};

} // namespace tarvik
