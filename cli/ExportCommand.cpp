// Writing a task's records out, all columns, UTF-8, in flat memory; to standard output or into a
// file that appears only when it is complete.
#include "ExportCommand.h"

#include "AppSettings.h"
#include "RecordExport.h"
#include "ResultDatabase.h"
#include "ResultRecords.h"
#include "SqlDialect.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace tarvik {

namespace {
constexpr const char* NoDatabaseMessage = "任务未执行或数据库文件被删除！";
} // namespace

std::string ExportCommand::Help() const {
    return "Usage: tarvik-cli export ID [--format csv|jsonl|xlsx] [--output FILE]\n"
           "Writes every row of the task's data table, all columns, in ID order, as UTF-8:\n"
           "  csv    a header row, then one line per record (the default);\n"
           "  jsonl  one JSON object per line, keys the column names;\n"
           "  xlsx   an Excel workbook, texts kept as texts; needs --output. A cell longer\n"
           "         than 32,767 characters is cut and a note goes to standard error.\n"
           "Without --output the records go to standard output. With it they go into FILE,\n"
           "which is replaced only when the export is complete (a CSV file starts with a\n"
           "UTF-8 byte order mark, for spreadsheet programs).\n";
}

int ExportCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::string formatName = "csv";
    std::optional<std::string> output;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format" || args[i] == "--output") {
            if (i + 1 == args.size()) {
                return UsageError(args[i] + " needs a value");
            }
            (args[i] == "--format" ? formatName : output.emplace()) = args[i + 1];
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    const std::optional<ExportFormat> format = RecordExport::ParseFormat(formatName);
    if (positional.size() != 1 || !format) {
        return UsageError("export needs one task id and a format of csv, jsonl or xlsx");
    }
    if (*format == ExportFormat::Xlsx && (!output || output->empty())) {
        return UsageError("xlsx needs --output FILE");
    }
    try {
        const std::string id = SqlDialect::IdText(positional[0]);
        const std::string path = ResultDatabase::FilePath(appPath, id);
        if (!std::filesystem::exists(AppSettings::NativePath(path))) {
            return Fail(NoDatabaseMessage);
        }
        ResultRecords records(path, appPath);
        if (output) {
            RecordExport::ToFile(records, *format, *output, {},
                                 [](const std::string& note) { std::cerr << note << '\n'; });
        } else {
            RecordExport::ToStream(records, *format, std::cout);
        }
    } catch (const std::exception& error) { // DbError, or a file that cannot be written
        return Fail(error.what());
    }
    return ExitCode::Ok;
}

} // namespace tarvik
