// One page through the fetcher, for the terminal.
#include "FetchCommand.h"

#include "CodePage.h"
#include "PageFetcher.h"

#include <iostream>

namespace tarvik {

std::string FetchCommand::Help() const {
    return "用法：tarvik-cli fetch 网址 [--utf8] [--headers] [--raw] [--render [--wait-for 文字]]\n"
           "输出网页采集器为该网址取回的内容：--utf8 按 UTF-8 读取网页，--headers 先输出\n"
           "响应头。文本由 GBK 转为 UTF-8 显示，给出 --raw 时原样输出字节。\n"
           "--render 用浏览器（chromium）打开网页，输出脚本运行后的网页文本（script、style、\n"
           "template 中的内容已去掉）：网页加载完成且网络静止 500 毫秒后读取；给出 --wait-for\n"
           "时，等到网页显示出该文字（在网页的可见文字中找，不在脚本源码中找）即读取。最多等 30 "
           "秒。\n";
}

int FetchCommand::Execute(const std::vector<std::string>& args, const std::string&) {
    std::string url;
    bool utf8 = false;
    bool headers = false;
    bool raw = false;
    FetchSettings settings;
    // The first argument not starting with '-' is the URL, and a second one is a usage error.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--render") {
            settings.render = true;
        } else if (arg == "--wait-for") {
            if (i + 1 == args.size()) {
                return UsageError("--wait-for 需要文字");
            }
            // The wait text is converted to GB18030, as the URL is; ++i consumes the value.
            settings.waitFor = Utf8ToGb18030(args[++i]);
        } else if (arg == "--utf8") {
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
    // Checked after the loop, because --wait-for may come before --render.
    if (!settings.waitFor.empty() && !settings.render) {
        return UsageError("--wait-for 只能与 --render 一起使用");
    }
    std::string text;
    if (settings.render) {
        // When rendering, --utf8 and --headers are ignored: charset 0 and no headers. A failure is
        // reported on stderr, but whatever text came back is still printed and the exit stays Ok.
        const FetchOutcome outcome = FetchPage(Utf8ToGb18030(url), 0, false, settings, {});
        if (outcome.failed) {
            std::cerr << "网页访问失败：" << outcome.reason << "\n";
        }
        text = outcome.text;
    } else {
        // --utf8 selects Utf8Charset; otherwise charset 0 is passed.
        text = FetchPage(Utf8ToGb18030(url), utf8 ? Utf8Charset : 0, headers);
    }
    // With --raw the bytes are written unchanged; otherwise the text is converted from GB18030 to
    // UTF-8.
    std::cout << (raw ? text : Gb18030ToUtf8(text));
    return ExitCode::Ok;
}

} // namespace tarvik
