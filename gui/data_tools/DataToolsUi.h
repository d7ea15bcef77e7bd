// Small pieces the data windows share: the report of a failed command.
#pragma once

#include <exception>

class QWidget;

namespace tarvik {

class DataToolsUi final {
public:
    // The error box of the application for a command that failed.
    static void ShowError(QWidget* parent, const std::exception& error);
};

} // namespace tarvik
