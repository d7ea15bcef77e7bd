// tarvik-cli try: the records a worker would store from one page, as JSON lines.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class TryCommand final : public CliCommand {
public:
    std::string Name() const override { return "try"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
