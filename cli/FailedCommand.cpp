// One line per failed page: url, tries and reason, tab-separated.
#include "FailedCommand.h"

#include "CodePage.h"
#include "DbError.h"
#include "FailedPages.h"
#include "SqlDialect.h"

#include <iostream>

namespace tarvik {

std::string FailedCommand::Help() const {
    return "Usage: tarvik-cli failed ID\n"
           "Prints the pages of task ID that still failed after their retries, one a line:\n"
           "url, tries and reason (Chinese), separated by tabs; nothing when none failed.\n"
           "'tarvik-cli run ID --retry-failed' visits them again.\n";
}

int FailedCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (args.size() != 1) {
        return UsageError("failed takes one task id");
    }
    try {
        const std::string id = SqlDialect::IdText(args.front());
        for (const FailedPage& page : FailedPages::ReadTask(appPath, id)) {
            std::cout << GbkToUtf8(page.url) << '\t' << page.tries << '\t' << page.reason << '\n';
        }
    } catch (const DbError& error) {
        return Fail(error.what());
    }
    return ExitCode::Ok;
}

} // namespace tarvik
