// tarvik-cli export: every row of a task's `data` as CSV, JSON lines or an Excel workbook.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class ExportCommand final : public CliCommand {
public:
    std::string Name() const override { return "export"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
