// tarvik-cli open-task: a task file's task added to the main database.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class OpenTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "open-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
