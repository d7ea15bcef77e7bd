// tarvik-cli save-task: a task and its rules written to a task file.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class SaveTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "save-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
