// tarvik-cli: the headless runner over the same engine and store as the desktop program.
#include "AppLocation.h"
#include "AppSettings.h"
#include "CopyTaskCommand.h"
#include "CurlGlobal.h"
#include "DueCommand.h"
#include "ExportCommand.h"
#include "FailedCommand.h"
#include "FetchCommand.h"
#include "InitCommand.h"
#include "ListCommand.h"
#include "OpenTaskCommand.h"
#include "RecoverCommand.h"
#include "RunCommand.h"
#include "SaveTaskCommand.h"
#include "TryCommand.h"

#include <QCoreApplication>

#include <cstdlib>

#include <iostream>
#include <memory>
#include <optional>
#include <vector>

using namespace tarvik;

namespace {
// The order here is the order of names in the usage line. main runs the first command whose Name
// matches.
std::vector<std::unique_ptr<CliCommand>> MakeCommands() {
    std::vector<std::unique_ptr<CliCommand>> commands;
    commands.push_back(std::make_unique<ListCommand>());
    commands.push_back(std::make_unique<RunCommand>());
    commands.push_back(std::make_unique<DueCommand>());
    commands.push_back(std::make_unique<TryCommand>());
    commands.push_back(std::make_unique<FailedCommand>());
    commands.push_back(std::make_unique<RecoverCommand>());
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<FetchCommand>());
    commands.push_back(std::make_unique<SaveTaskCommand>());
    commands.push_back(std::make_unique<OpenTaskCommand>());
    commands.push_back(std::make_unique<CopyTaskCommand>());
    commands.push_back(std::make_unique<InitCommand>());
    return commands;
}

// The command names come from the list, so a command added to MakeCommands shows up here as well.
void PrintUsage(std::ostream& out, const std::vector<std::unique_ptr<CliCommand>>& commands) {
    out << "用法：tarvik-cli [--app-dir 目录] [--db 地址] 命令 [参数...]\n"
           "目录中含有主数据库 data/main.mdb。默认为 tarvik-cli 所在的目录（若其中有可写的\n"
           "data/），否则为 ~/.local/share/tarvik（$XDG_DATA_HOME/tarvik），其 data/\n"
           "在第一次使用时由已安装软件包的 /usr/share/tarvik/data 建立。\n"
           "--db postgresql://用户@主机:端口/数据库名 让命令使用 PostgreSQL 数据库服务器上的\n"
           "表，而不是 data/ 中的数据库文件；不给时依次取环境变量 TARVIK_DB 和 data/option.ini\n"
           "中 [Database] 的 Url。数据库服务器无法使用时退出状态为 3。\n"
           "命令：";
    for (const auto& command : commands) {
        out << " " << command->Name();
    }
    out << "\n“tarvik-cli 命令 --help”说明一个命令。\n";
}
} // namespace

int main(int argc, char* argv[]) {
    // Curl is set up before anything else, so it is ready before any command fetches a page.
    InitCurl();
    // The plain Unix event dispatcher wakes for a progress line with less work than GLib's.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    const auto commands = MakeCommands();

    std::optional<std::string> appDir;
    std::optional<std::string> databaseUrl;
    // argv[0], the program path, is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    std::size_t index = 0;
    // Global options are read only before the command name. The first word not starting with "--"
    // is the command, and any "--" words after it go to the command: in "--db URL try --help",
    // "--help" is try's.
    while (index < args.size() && args[index].starts_with("--")) {
        if (args[index] == "--help") {
            PrintUsage(std::cout, commands);
            return ExitCode::Ok;
        }
        // A repeated option keeps its last value. An "--app-dir" or "--db" with no value after it
        // falls through to the unknown-option error.
        if ((args[index] == "--app-dir" || args[index] == "--db") && index + 1 < args.size()) {
            (args[index] == "--db" ? databaseUrl : appDir) = args[index + 1];
            index += 2;
            continue;
        }
        std::cerr << "tarvik-cli: 未知的选项 " << args[index] << "\n";
        PrintUsage(std::cerr, commands);
        return ExitCode::Usage;
    }
    // Options with no command after them print the usage and fail.
    if (index == args.size()) {
        PrintUsage(std::cerr, commands);
        return ExitCode::Usage;
    }
    const std::string name = args[index];
    const std::vector<std::string> rest(args.begin() + static_cast<long>(index) + 1, args.end());
    for (const auto& command : commands) {
        if (command->Name() != name) {
            continue;
        }
        // "--help" is answered before any settings or environment are read, so a command's help
        // works even when the database address is invalid.
        if (!rest.empty() && rest.front() == "--help") {
            std::cout << command->Help();
            return ExitCode::Ok;
        }
        AppSettings& settings = AppSettings::Global();
        // The installation directory is resolved only once a command has matched, from the
        // executable's directory, --app-dir and the process environment.
        settings.SetAppPath(
            AppLocation::Resolve(QCoreApplication::applicationDirPath().toStdString(), appDir,
                                 AppLocation::ProcessEnvironment())
                .string());
        // Warnings from loading the limits are printed, but the command still runs.
        for (const std::string& warning : settings.LoadLimits()) {
            std::cerr << "tarvik-cli: 警告：" << warning << "\n";
        }
        // Precedence: --db, then a non-empty TARVIK_DB, then the address the settings already
        // hold. An empty TARVIK_DB counts as unset.
        if (const char* fromEnvironment = std::getenv("TARVIK_DB");
            !databaseUrl && fromEnvironment != nullptr && *fromEnvironment != '\0') {
            databaseUrl = fromEnvironment;
        }
        if (databaseUrl) {
            settings.SetDatabaseUrl(*databaseUrl);
        }
        // Whichever address won is checked here. A non-empty problem ends the program before the
        // command runs.
        const std::string problem =
            AppSettings::CheckOption(AppSettings::KeyDatabaseUrl, settings.DatabaseUrl());
        if (!problem.empty()) { // from --db, TARVIK_DB or the options file
            std::cerr << "tarvik-cli: " << problem << "\n";
            return ExitCode::CreationFailed;
        }
        return command->Execute(rest, settings.AppPath());
    }
    // Reached only when no command's Name equals name.
    std::cerr << "tarvik-cli: 未知的命令 " << name << "\n";
    PrintUsage(std::cerr, commands);
    return ExitCode::Usage;
}
