// tarvik-cli copy-task: a task copied under a new name.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class CopyTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "copy-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
