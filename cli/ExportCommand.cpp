// Writing a task's records out, all columns, UTF-8, in flat memory; to standard output or into a
// file that appears only when it is complete.
#include "ExportCommand.h"

#include "AppSettings.h"
#include "DbUnavailable.h"
#include "ErrorText.h"
#include "RecordExport.h"
#include "ResultDatabase.h"
#include "ResultRecords.h"
#include "SqlDialect.h"

#include <iostream>
#include <optional>

namespace tarvik {

namespace {
// Printed when the task has no result database to export.
constexpr const char* NoDatabaseMessage = "任务未执行或数据库文件被删除！";
} // namespace

std::string ExportCommand::Help() const {
    return "用法：tarvik-cli export 编号 [--format csv|jsonl|xlsx] [--output 文件]\n"
           "按 ID 顺序以 UTF-8 写出任务数据表的每一行、全部列：\n"
           "  csv    先一行列名，再每条记录一行（默认）；\n"
           "  jsonl  每行一个 JSON 对象，键为列名；\n"
           "  xlsx   Excel 工作簿，文本保持为文本；需要 --output。超过 32,767 个字符的\n"
           "         单元格被截断，并在标准错误输出中说明。\n"
           "不给 --output 时记录写到标准输出；给出时写入该文件，导出完整后才替换它\n"
           "（CSV 文件以 UTF-8 字节顺序标记开头，供电子表格程序识别）。\n";
}

int ExportCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::string formatName = "csv";
    std::optional<std::string> output;
    std::vector<std::string> positional;
    // Options may come in any order. --format and --output take the next argument, and a repeated
    // one overrides the earlier value. Any other argument starting with '-', even "-" alone, is
    // refused, and the rest are positional.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format" || args[i] == "--output") {
            if (i + 1 == args.size()) {
                return UsageError(args[i] + " 需要一个值");
            }
            (args[i] == "--format" ? formatName : output.emplace()) = args[i + 1];
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("未知的选项 " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    const std::optional<ExportFormat> format = RecordExport::ParseFormat(formatName);
    if (positional.size() != 1 || !format) {
        return UsageError("export 需要一个任务编号，格式只能是 csv、jsonl 或 xlsx");
    }
    // xlsx cannot go to stdout, and an empty --output value is refused as well.
    if (*format == ExportFormat::Xlsx && (!output || output->empty())) {
        return UsageError("xlsx 需要 --output 文件");
    }
    try {
        const std::string id = SqlDialect::IdText(positional[0]);
        const std::string& url = AppSettings::Global().DatabaseUrl();
        // Checked before ResultRecords opens a connection, so a missing database gives the plain
        // message above rather than a connection error.
        if (!ResultDatabase::Exists(appPath, id, url)) {
            return Fail(NoDatabaseMessage);
        }
        ResultRecords records(ResultDatabase::ConnectionTextOf(appPath, id, url));
        if (output) {
            // Notes from ToFile, such as truncated cells, go to stderr, away from the data.
            RecordExport::ToFile(records, *format, *output, {},
                                 [](const std::string& note) { std::cerr << note << '\n'; });
        } else {
            RecordExport::ToStream(records, *format, std::cout);
        }
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const std::exception& error) { // DbError, or a file that cannot be written
        return Fail(FailureText("导出失败", error));
    }
    return ExitCode::Ok;
}

} // namespace tarvik
