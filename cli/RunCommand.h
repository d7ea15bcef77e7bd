// tarvik-cli run: runs tasks through one task team as "全部开始(&A)" would, until none of them
// runs or waits; Ctrl-C or SIGTERM pauses them all so that the next run resumes.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class TTaskTeam;

class RunCommand final : public CliCommand {
public:
    std::string Name() const override { return "run"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;

    // Loads the tasks into one team, lets start start them (the main database open), and
    // waits until none of them runs or waits, showing their progress and, when verbose or
    // when stderr is no terminal, their logs.
    using Starter = std::function<void(TTaskTeam& team, DbConnection& mainDb)>;
    static int RunTasks(std::vector<std::string> ids, const std::string& appPath, bool verbose,
                        const Starter& start);
};

} // namespace tarvik
