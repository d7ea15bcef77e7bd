// The options file is a plain INI file: "[Options]" and key=value lines; keys and sections are
// matched without regard to letter case, and lines the system does not know are kept.
#include "AppSettings.h"

#include "ConnectionText.h"
#include "FileFailure.h"
#include "FileSync.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <strings.h>
#include <vector>

namespace tarvik {
namespace {

// Base for std::from_chars once ParseInteger has stripped a "0x" prefix.
constexpr int HexBase = 16;

std::string_view Trim(std::string_view text) {
    // Only space, tab, CR and LF are trimmed from both ends; any other byte stays.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    // The sizes are compared first, so strncasecmp covers every byte of both; "max_run_tasks"
    // matches "Max_Run_Tasks".
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    // A missing or unreadable file gives no lines, so every key reads as missing. A trailing CR is
    // dropped, so files with CRLF and LF line ends read alike.
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// "[name]" -> name, or nothing for a line that is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    // "[ Options ]" gives "Options" after the inner trim; a line that is shorter than "[]" or
    // lacks either bracket is no header.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') {
        return std::nullopt;
    }
    return Trim(line.substr(1, line.size() - 2));
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line) {
    // The split is at the first '=', so a value may hold '=' itself: "a=b=c" has key "a". Lines
    // without '=' have no key.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(0, equals));
}

// Lines [begin, end) of the section's body; begin is npos when the section is missing.
std::pair<std::size_t, std::size_t> SectionBody(const std::vector<std::string>& lines,
                                                std::string_view section) {
    std::size_t begin = std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name) {
            continue;
        }
        // The first header after the matched one ends the body; if the section name appears again
        // later, only its first occurrence is used.
        if (begin != std::string::npos) {
            return {begin, i};
        }
        if (SameName(*name, section)) {
            begin = i + 1;
        }
    }
    // The body runs to the end of the file when the section comes last.
    return {begin, lines.size()};
}

} // namespace

AppSettings::AppSettings(std::string appPath) {
    // Goes through SetAppPath, so a path given to the constructor gets its trailing separator too.
    SetAppPath(std::move(appPath));
}

AppSettings& AppSettings::Global() {
    // Constructed on first use with an empty AppPath, which the caller must set before the options
    // file is read.
    static AppSettings settings;
    return settings;
}

void AppSettings::SetAppPath(std::string appPath) {
    // Example: "/opt/tarvik" becomes "/opt/tarvik/", so IniFileName can append directly; an empty
    // path stays empty and the file name becomes relative to the working directory.
    if (!appPath.empty() && appPath.back() != '/' && appPath.back() != '\\') {
        appPath += '/';
    }
    m_appPath = std::move(appPath);
}

std::string AppSettings::IniFileName() const {
    return m_appPath + "data/option.ini";
}

FetchSettings AppSettings::SiteSettings() const {
    // Copied under the lock, so a reader never sees a FetchSettings that is only half written.
    std::lock_guard lock(m_siteMutex);
    return m_site;
}

void AppSettings::SetSiteSettings(const FetchSettings& settings) {
    std::lock_guard lock(m_siteMutex);
    m_site = settings;
    // The headers are cleared, so the process-wide settings never carry any headers.
    m_site.headers.clear();
}

std::vector<std::string> AppSettings::LoadLimits() {
    std::vector<std::string> warnings;
    // A key missing from the file takes its default silently; one that stands there with a
    // value CheckOption refuses (also an empty one) takes it with a warning.
    const auto checked = [&](std::string_view key, std::string_view fallback,
                             std::string_view section = Section) {
        // ReadOptionText returns this default only when the key or its section is absent, which
        // tells a missing key from one that stands in the file with an empty value.
        constexpr std::string_view Missing = "\x01";
        std::string text = ReadOptionText(key, Missing, section);
        if (text == Missing) {
            return std::string(fallback);
        }
        // An empty value reaches CheckOption: integer keys refuse it and warn, while proxy and
        // user agent accept it.
        if (const std::string problem = CheckOption(key, text); !problem.empty()) {
            warnings.push_back(FallbackWarning(key, problem, fallback));
            return std::string(fallback);
        }
        return text;
    };
    // The text default and the integer fallback are the same number, so a refused value and a
    // missing one end at the same setting.
    SetMaxRunTasks(ParseInteger(checked(KeyMaxRunTasks, "5"), DefaultMaxRunTasks));
    SetMaxTaskThreads(ParseInteger(checked(KeyMaxTaskThreads, "3"), DefaultMaxTaskThreads));
    FetchSettings site;
    site.hostDelayMs = ParseInteger(checked(KeyHostDelayMs, "0"), DefaultHostDelayMs);
    site.hostMaxConnections =
        ParseInteger(checked(KeyHostMaxConnections, "0"), DefaultHostMaxConnections);
    site.retryCount = ParseInteger(checked(KeyRetryCount, "2"), DefaultRetryCount);
    site.proxy = checked(KeyProxy, {});
    site.userAgent = checked(KeyUserAgent, {});
    SetSiteSettings(site);
    // Read without CheckOption, so a refused URL gives no warning here.
    m_databaseUrl = ReadOptionText(KeyDatabaseUrl, {}, DatabaseSection);
    m_leaseSeconds =
        ParseInteger(checked(KeyLeaseSeconds, "120", DatabaseSection), DefaultLeaseSeconds);
    // The warnings are stored under m_siteMutex, which LoadWarnings also takes.
    std::lock_guard lock(m_siteMutex);
    m_loadWarnings = warnings;
    return warnings;
}

std::vector<std::string> AppSettings::LoadWarnings() const {
    std::lock_guard lock(m_siteMutex);
    return m_loadWarnings;
}

std::string AppSettings::FallbackWarning(std::string_view key, std::string_view problem,
                                         std::string_view defaultText) {
    // The value itself is not repeated: a proxy's may hold a password.
    std::string warning =
        "选项文件 data/option.ini 中 " + std::string(key) + " 的值无效：" + std::string(problem);
    // An empty default, as for proxy and user agent, is worded as the default setting rather than
    // a value.
    return warning + (defaultText.empty() ? std::string("已改用默认设置。")
                                          : "已改用默认值 " + std::string(defaultText) + "。");
}

std::string AppSettings::CheckOption(std::string_view key, std::string_view text) {
    const auto between = [text](std::int32_t least, std::int32_t most, const char* message) {
        // The fallback least - 1 lies below the range, so unparsable text is refused. Example for
        // the retry count: "abc" gives -1 and is refused; "0x10" gives 16, above 10, and is
        // refused.
        const std::int32_t value = ParseInteger(text, least - 1);
        return value >= least && value <= most ? std::string() : std::string(message);
    };
    if (SameName(key, KeyMaxRunTasks)) {
        return between(1, MaxLimit, "最大运行任务数应为 1 到 64 之间的整数！");
    }
    if (SameName(key, KeyMaxTaskThreads)) {
        return between(1, MaxLimit, "每任务最大线程数应为 1 到 64 之间的整数！");
    }
    if (SameName(key, KeyLeaseSeconds)) {
        return between(1, MaxLeaseSeconds, "网页租期应为 1 到 86400 之间的整数（秒）！");
    }
    if (SameName(key, KeyHostDelayMs)) {
        return between(0, MaxHostDelayMs,
                       "同一网站两次请求的间隔应为 0 到 600000 之间的整数（毫秒）！");
    }
    if (SameName(key, KeyHostMaxConnections)) {
        return between(0, MaxHostMaxConnections, "同一网站同时连接数应为 0 到 1000 之间的整数！");
    }
    if (SameName(key, KeyRetryCount)) {
        return between(0, MaxRetryCount, "失败重试次数应为 0 到 10 之间的整数！");
    }
    // Control bytes are those below space, plus DEL; the cast keeps UTF-8 bytes above 0x7F from
    // counting.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < ' ' || c == '\x7f';
    });
    if (SameName(key, KeyProxy)) {
        constexpr std::string_view Schemes[] = {"http://",    "https://",  "socks4://",
                                                "socks4a://", "socks5://", "socks5h://"};
        const bool known =
            std::any_of(std::begin(Schemes), std::end(Schemes), [text](std::string_view scheme) {
                return text.size() > scheme.size() &&
                       SameName(text.substr(0, scheme.size()), scheme);
            });
        // A space is refused here; tabs and line breaks are already caught as control bytes.
        const bool blank = text.find(' ') != std::string_view::npos;
        return text.empty() || (known && !blank && !control)
                   ? std::string()
                   : std::string("代理服务器应写成 http://主机:端口、https://主机:端口 或 "
                                 "socks5h://主机:端口，可带 用户名:密码@！");
    }
    if (SameName(key, KeyDatabaseUrl)) {
        const bool blank = text.find(' ') != std::string_view::npos;
        // A non-empty URL is accepted only when ConnectionText::IsServerUrl accepts it and it
        // holds no space or control byte.
        return text.empty() || (ConnectionText::IsServerUrl(text) && !blank && !control)
                   ? std::string()
                   : std::string("数据库地址应写成 postgresql://用户@主机:端口/数据库名，"
                                 "留空则使用本机的数据库文件！");
    }
    if (SameName(key, KeyUserAgent)) {
        // The limit counts bytes, so a UTF-8 user agent of 512 bytes holds fewer characters.
        return !control && text.size() <= MaxUserAgentLength
                   ? std::string()
                   : std::string("浏览器标识不能含换行等控制字符，且不超过 512 个字节！");
    }
    // Keys not listed above pass unchecked.
    return {};
}

std::string AppSettings::ReadOptionText(std::string_view key, std::string_view defaultText,
                                        std::string_view section) const {
    // The whole file is read again on every call, so the result matches the file as it stands now.
    const std::vector<std::string> lines = ReadLines(NativePath(IniFileName()));
    const auto [begin, end] = SectionBody(lines, section);
    // Testing begin in the loop condition keeps the loop from running when the section is missing.
    for (std::size_t i = begin; begin != std::string::npos && i < end; ++i) {
        const auto lineKey = KeyOf(lines[i]);
        if (lineKey && SameName(*lineKey, key)) {
            // The first matching key in the section wins. The value is everything after the first
            // '=', trimmed: "Retry_Count = 3 " gives "3".
            return std::string(Trim(std::string_view(lines[i]).substr(lines[i].find('=') + 1)));
        }
    }
    return std::string(defaultText);
}

void AppSettings::WriteOptionTexts(std::string_view maxRunTasks,
                                   std::string_view maxTaskThreads) const {
    // Both limits go to the default section "Options".
    WriteOptionTexts(OptionTexts{{KeyMaxRunTasks, std::string(maxRunTasks)},
                                 {KeyMaxTaskThreads, std::string(maxTaskThreads)}});
}

void AppSettings::WriteOptionTexts(const OptionTexts& entries, std::string_view section) const {
    const std::filesystem::path path = NativePath(IniFileName());
    std::vector<std::string> lines = ReadLines(path);
    auto [begin, end] = SectionBody(lines, section);
    if (begin == std::string::npos) {
        // A missing section is appended at the end of the file with an empty body.
        lines.push_back("[" + std::string(section) + "]");
        begin = end = lines.size();
    }
    for (const auto& entry : entries) {
        const std::string_view key = entry.first;
        const std::string line = std::string(key) + "=" + std::string(entry.second);
        // The iterators are rebuilt for each entry, because an insert invalidates them and moves
        // end.
        const auto sectionBegin = lines.begin() + static_cast<std::ptrdiff_t>(begin);
        const auto sectionEnd = lines.begin() + static_cast<std::ptrdiff_t>(end);
        const auto found = std::find_if(sectionBegin, sectionEnd, [key](const std::string& l) {
            const auto lineKey = KeyOf(l);
            return lineKey && SameName(*lineKey, key);
        });
        // The first matching line is replaced where it stands; any later duplicates stay
        // untouched.
        if (found != sectionEnd) {
            *found = line;
        } else {
            // New keys go at the end of the body, just before the next header. ++end keeps that
            // line inside the range, so a key given twice in entries is replaced instead of added
            // twice.
            lines.insert(sectionEnd, line);
            ++end;
        }
    }
    std::error_code ignored;
    // data/ is created for a fresh installation; an error is ignored here and surfaces when the
    // file is opened.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ostringstream text;
    for (const std::string& line : lines) {
        // Every line is written with "\n", so a file that had CRLF line ends is rewritten with LF.
        text << line << "\n";
    }
    // Written beside the file and renamed over it, so a failed write never loses the old one.
    std::filesystem::path written = path;
    written += ".new";
    // errno is cleared, so a nonzero value read after close comes from the open, write or close.
    errno = 0;
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    const int writeErrno = errno;
    // The proxy may carry a password as typed: only the owner reads the file.
    std::filesystem::permissions(
        written, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ignored);
    std::error_code renameError;
    // The rename runs only after a complete write, so the old file is replaced only by a finished
    // one.
    if (out) {
        FileSync::Rename(written, path, renameError);
    }
    if (!out || renameError) {
        // The temporary file is removed, and the thrown error carries the code of whichever step
        // failed.
        std::filesystem::remove(written, ignored);
        throw FileFailure::Error("cannot write", !out ? writeErrno : renameError.value(),
                                 path.string());
    }
}

std::int32_t AppSettings::ParseInteger(std::string_view text, std::int32_t fallback) {
    text = Trim(text);
    bool negative = false;
    // One leading sign is allowed; "+" parses as positive.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // "0x" alone has size 2 and is not taken as hexadecimal; its decimal parse stops at 'x', so it
    // gives fallback.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = HexBase;
        text.remove_prefix(2);
    }
    if (!text.empty() && text.front() == '-') {
        // Without this check from_chars would accept a '-' here, so "--5" or "-0x-5" would parse.
        return fallback; // a second sign
    }
    std::int64_t value = 0;
    // A 64-bit value lets "-2147483648" parse as 2147483648 and be negated back into range;
    // out-of-range text makes from_chars fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // All of the text must be consumed: "12abc" and an empty string both give fallback.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return fallback;
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return fallback;
    }
    return static_cast<std::int32_t>(value);
}

std::filesystem::path AppSettings::NativePath(std::string_view systemPath) {
    std::string path(systemPath);
    // Example: "C:\x\data" becomes "C:/x/data".
    std::replace(path.begin(), path.end(), '\\', '/');
    return std::filesystem::path(path);
}

} // namespace tarvik
