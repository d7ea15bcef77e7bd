// tarvik-cli list: the tasks outside the recycle bin with status, records and progress.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class ListCommand final : public CliCommand {
public:
    std::string Name() const override { return "list"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
