// tarvik-cli run: runs tasks through one task team as "全部开始(&A)" would, until none of them
// runs or waits; Ctrl-C or SIGTERM pauses them all so that the next run resumes.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class RunCommand final : public CliCommand {
public:
    std::string Name() const override { return "run"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
