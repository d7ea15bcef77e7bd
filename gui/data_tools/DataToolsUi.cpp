// The error box of the data windows.
#include "DataToolsUi.h"

#include "ErrorText.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvik {

void DataToolsUi::ShowError(QWidget* parent, const std::exception& error) {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(),
                          QString::fromStdString(FailureText("操作未能完成", error)));
}

} // namespace tarvik
