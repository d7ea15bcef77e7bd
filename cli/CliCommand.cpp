// Shared error output of the commands.
#include "CliCommand.h"

#include "DbError.h"
#include "TConn.h"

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

int CliCommand::WithMainDb(const std::string& appPath,
                           const std::function<int(DbConnection& mainDb)>& work) {
    try {
        TConn conn(appPath);
        conn.Open();
        return work(conn.sConn());
    } catch (const DbError& error) {
        return Fail(error.what());
    }
}

} // namespace tarvik
