// tarvik-cli recover: every readable row of a task's damaged result database saved into a new
// one, which becomes the task's database again when it has none.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class RecoverCommand final : public CliCommand {
public:
    std::string Name() const override { return "recover"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
