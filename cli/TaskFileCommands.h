// tarvik-cli save-task, open-task and copy-task: the task-file commands.
#pragma once

#include "CliCommand.h"

namespace tarvik {

// Name is the word main compares with the command on the command line. Execute gets only the
// arguments after that word and the installation directory, and returns the process exit status.
class SaveTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "save-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

class OpenTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "open-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

// Like the two commands above, only Name is defined in this header.
class CopyTaskCommand final : public CliCommand {
public:
    std::string Name() const override { return "copy-task"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
