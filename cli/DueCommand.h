// tarvik-cli due: runs, once, every task whose timed run has come, for cron or a systemd timer.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class DueCommand final : public CliCommand {
public:
    std::string Name() const override { return "due"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
