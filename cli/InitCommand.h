// tarvik-cli init: the main tables made on a PostgreSQL server.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class InitCommand final : public CliCommand {
public:
    std::string Name() const override { return "init"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
