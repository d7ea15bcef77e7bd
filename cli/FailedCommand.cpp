// One line per failed page: url, tries and reason, tab-separated.
#include "FailedCommand.h"

#include "AppSettings.h"
#include "CodePage.h"
#include "DbError.h"
#include "DbUnavailable.h"
#include "FailedPages.h"
#include "SqlDialect.h"

#include <iostream>

namespace tarvik {

std::string FailedCommand::Help() const {
    return "用法：tarvik-cli failed 编号\n"
           "列出任务中重试之后仍然失败的网页，每行一页：网址、尝试次数和原因，以制表符分隔；\n"
           "没有失败的网页时什么也不输出。“tarvik-cli run 编号 --retry-failed”再次访问这些网页。\n"
           "使用数据库服务器（--db、TARVIK_DB 或 [Database] Url）时列出服务器上该任务的失败\n"
           "网页，也就是所有在服务器上采集这个任务的机器记下的；在服务器上不能用\n"
           "--retry-failed 重试它们。\n";
}

int FailedCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("failed 需要一个任务编号");
    }
    try {
        // Pages are read from the local result database or from the server, depending on the
        // configured URL.
        const std::string id = SqlDialect::IdText(args.front());
        for (const FailedPage& page :
             FailedPages::ReadTask(appPath, id, AppSettings::Global().DatabaseUrl())) {
            // The URL is converted from GB18030 to UTF-8 for the terminal; tries and reason are
            // printed as read. With no failed pages nothing is printed and the exit is Ok.
            std::cout << Gb18030ToUtf8(page.url) << '\t' << page.tries << '\t' << page.reason
                      << '\n';
        }
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const DbError& error) {
        return DatabaseFailure(error);
    }
    return ExitCode::Ok;
}

} // namespace tarvik
