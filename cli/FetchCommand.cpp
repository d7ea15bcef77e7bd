// One page through the fetcher, for the terminal.
#include "FetchCommand.h"

#include "CodePage.h"
#include "PageFetcher.h"

#include <iostream>

namespace tarvik {

std::string FetchCommand::Help() const {
    return "Usage: tarvik-cli fetch URL [--utf8] [--headers] [--raw]\n"
           "Prints what the page fetcher returns for URL: --utf8 reads the page as UTF-8,\n"
           "--headers puts the response headers first. The text is shown converted from\n"
           "GBK to UTF-8, or with --raw as the bytes it is.\n";
}

int FetchCommand::Execute(const std::vector<std::string>& args, const std::string&) {
    std::string url;
    bool utf8 = false;
    bool headers = false;
    bool raw = false;
    for (const std::string& arg : args) {
        if (arg == "--utf8") {
            utf8 = true;
        } else if (arg == "--headers") {
            headers = true;
        } else if (arg == "--raw") {
            raw = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else if (url.empty()) {
            url = arg;
        } else {
            return UsageError("fetch takes one URL");
        }
    }
    if (url.empty()) {
        return UsageError("fetch needs a URL");
    }
    const std::string text = FetchPage(Utf8ToGbk(url), utf8 ? Utf8Charset : 0, headers);
    std::cout << (raw ? text : GbkToUtf8(text));
    return ExitCode::Ok;
}

} // namespace tarvik
