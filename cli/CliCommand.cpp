// Shared error output of the commands.
#include "CliCommand.h"

#include <iostream>

namespace tarvik {

int CliCommand::UsageError(const std::string& message) const {
    std::cerr << "tarvik-cli: " << message << "\n" << Help();
    return ExitCode::Usage;
}

int CliCommand::Fail(const std::string& message) {
    std::cerr << "tarvik-cli: " << message << "\n";
    return ExitCode::Failure;
}

} // namespace tarvik
