// Shared error output of the commands.
#include "CliCommand.h"

#include "AppSettings.h"
#include "DbDamaged.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "ErrorText.h"
#include "TConn.h"

#include <iostream>

namespace tarvik {

// Prints the full help after the message, so a wrong call also shows the right usage.
int CliCommand::UsageError(const std::string& message) const {
    std::cerr << "tarvik-cli: " << message << "\n" << Help();
    return ExitCode::Usage;
}

int CliCommand::Fail(const std::string& message) {
    std::cerr << "tarvik-cli: " << message << "\n";
    return ExitCode::Failure;
}

int CliCommand::DatabaseFailure(const DbError& error) {
    // A DbDamaged message is printed whole; any other DbError is wrapped by FailureText under a
    // general heading.
    if (dynamic_cast<const DbDamaged*>(&error) != nullptr) {
        return Fail(error.what()); // the whole message, path and damage included
    }
    return Fail(FailureText("数据库操作失败", error));
}

// A server that cannot be used exits with 3, not 1, which sets it apart from other failures.
int CliCommand::ServerFailure(const DbUnavailable& error) {
    std::cerr << "tarvik-cli: " << FailureText("无法使用数据库服务器", error) << "\n";
    return ExitCode::CreationFailed;
}

// The connection is opened before work runs. Exceptions thrown inside work are caught here too.
int CliCommand::WithMainDb(const std::string& appPath,
                           const std::function<int(DbConnection& mainDb)>& work) {
    try {
        TConn conn(appPath, AppSettings::Global().DatabaseUrl());
        conn.Open();
        return work(conn.sConn());
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const DbError& error) {
        return DatabaseFailure(error);
    }
}

} // namespace tarvik
