// One page through the fetcher, for the terminal.
#include "FetchCommand.h"

#include "CodePage.h"
#include "PageFetcher.h"

#include <iostream>

namespace tarvik {

std::string FetchCommand::Help() const {
    return "用法：tarvik-cli fetch 网址 [--utf8] [--headers] [--raw]\n"
           "输出网页采集器为该网址取回的内容：--utf8 按 UTF-8 读取网页，--headers 先输出\n"
           "响应头。文本由 GBK 转为 UTF-8 显示，给出 --raw 时原样输出字节。\n";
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
            return UsageError("未知的选项 " + arg);
        } else if (url.empty()) {
            url = arg;
        } else {
            return UsageError("fetch 只接受一个网址");
        }
    }
    if (url.empty()) {
        return UsageError("fetch 需要网址");
    }
    const std::string text = FetchPage(Utf8ToGbk(url), utf8 ? Utf8Charset : 0, headers);
    std::cout << (raw ? text : GbkToUtf8(text));
    return ExitCode::Ok;
}

} // namespace tarvik
