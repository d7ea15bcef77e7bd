// tarvik-cli failed: the pages of a task that still failed after their retries.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class FailedCommand final : public CliCommand {
public:
    std::string Name() const override { return "failed"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
