// One command of tarvik-cli: its name, its help text and its run over the arguments that
// follow the command name.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvik {

class DbConnection;
class DbError;
class DbUnavailable;

// Exit statuses shared by every command.
namespace ExitCode {
constexpr int Ok = 0;
constexpr int Failure = 1;
constexpr int Usage = 2;
constexpr int CreationFailed = 3;   // also: the database server cannot be used
constexpr int RunningElsewhere = 4; // run, due, recover: another process runs the task
constexpr int TaskFault = 5;        // a task ended on a full disk, a read-only file or a disk error
constexpr int Interrupted = 130;
} // namespace ExitCode

class CliCommand {
public:
    virtual ~CliCommand() = default;
    virtual std::string Name() const = 0;
    // The usage line and what the command does, as printed by --help.
    virtual std::string Help() const = 0;
    virtual int Execute(const std::vector<std::string>& args, const std::string& appPath) = 0;

protected:
    // Writes the message and the usage to stderr; returns ExitCode::Usage.
    int UsageError(const std::string& message) const;
    // Writes "tarvik-cli: " and the message to stderr; returns ExitCode::Failure.
    static int Fail(const std::string& message);
    // Fail with the database error as the technical detail.
    static int DatabaseFailure(const DbError& error);
    // "无法使用数据库服务器" with the error (its URL masked) as detail; returns
    // ExitCode::CreationFailed.
    static int ServerFailure(const DbUnavailable& error);
    // Runs work on the open main database of appPath, or of the server when one is set
    // (AppSettings::DatabaseUrl); a database error becomes a failure, a server that cannot be
    // used a ServerFailure.
    static int WithMainDb(const std::string& appPath,
                          const std::function<int(DbConnection& mainDb)>& work);
};

} // namespace tarvik
