// Writing a task's records out, all columns, UTF-8.
#include "ExportCommand.h"

#include "AppSettings.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "DbError.h"
#include "JsonText.h"
#include "RecordCsvWriter.h"
#include "ResultDatabase.h"
#include "SqlDialect.h"

#include <filesystem>
#include <iostream>

namespace tarvik {

namespace {
constexpr const char* NoDatabaseMessage = "任务未执行或数据库文件被删除！";

void WriteJsonLines(DbQuery& query) {
    for (; !query.Eof(); query.Next()) {
        for (int i = 0; i < query.FieldCount(); ++i) {
            const DbValue& value = query.Field(i);
            std::cout << (i ? "," : "{") << JsonString(query.FieldName(i)) << ":"
                      << (value.GetKind() == DbValue::Kind::Integer ? value.AsText()
                                                                    : JsonString(value.AsText()));
        }
        std::cout << (query.FieldCount() ? "}\n" : "{}\n");
    }
}
} // namespace

std::string ExportCommand::Help() const {
    return "Usage: tarvik-cli export ID [--format csv|jsonl]\n"
           "Writes every row of the task's data table, all columns, as UTF-8: CSV with a\n"
           "header row (the default) or one JSON object per line.\n";
}

int ExportCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    std::string format = "csv";
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--format") {
            if (i + 1 == args.size()) {
                return UsageError("--format needs csv or jsonl");
            }
            format = args[++i];
        } else if (!args[i].empty() && args[i][0] == '-') {
            return UsageError("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 1 || (format != "csv" && format != "jsonl")) {
        return UsageError("export needs one task id and a format of csv or jsonl");
    }
    try {
        const std::string id = SqlDialect::IdText(positional[0]);
        const std::string path = ResultDatabase::FilePath(appPath, id);
        if (!std::filesystem::exists(AppSettings::NativePath(path))) {
            return Fail(NoDatabaseMessage);
        }
        auto connection = DbConnection::Create(ConnectionText::Make(path, appPath));
        connection->Open();
        auto query = connection->OpenQuery("Select * From data");
        if (format == "csv") {
            RecordCsvWriter::Write(*query, std::cout);
        } else {
            WriteJsonLines(*query);
        }
    } catch (const DbError& error) {
        return Fail(error.what());
    }
    return ExitCode::Ok;
}

} // namespace tarvik
