// The system's connection text: made for a file and a directory or for a server, and read back
// by the layer.
#include "ConnectionText.h"

#include <strings.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

// IsServer matches this mark with exact case, while ReadOnlyMark is matched ignoring case.
constexpr std::string_view ServerMark = "SERVER;";
constexpr std::string_view TaskKey = "TASK=";
constexpr std::string_view UrlKey = "URL=";
constexpr std::string_view Mask = "***";
constexpr std::string_view ReadOnlyMark = "Mode=Read;";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Where a URL holds passwords, in order: user:password@ in the authority part, then every
// password=… among the parameters (URL query or key=value form).
std::vector<std::pair<std::size_t, std::size_t>> PasswordSpans(std::string_view url) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        const std::size_t begin = scheme + 3;
        const std::size_t end = std::min(url.find_first_of("/?", begin), url.size());
        const std::size_t at = url.rfind('@', end);
        if (at != std::string_view::npos && at >= begin) {
            const std::size_t colon = url.find(':', begin);
            if (colon != std::string_view::npos && colon < at) {
                spans.emplace_back(colon + 1, at);
            }
        }
    }
    // "password=" counts only at the start or right after '?', '&' or a space. Its value runs to
    // the next '&' or space, or to the end. Jumping at to end skips past the value.
    for (std::size_t at = 0; at < url.size(); ++at) {
        if (!StartsWithNoCase(url.substr(at), "password=") ||
            (at > 0 && url[at - 1] != '?' && url[at - 1] != '&' && url[at - 1] != ' ')) {
            continue;
        }
        const std::size_t begin = at + 9;
        const std::size_t end = std::min(url.find_first_of("& ", begin), url.size());
        spans.emplace_back(begin, end);
        at = end;
    }
    return spans;
}

// Finds the first occurrence of the key anywhere in the text and returns everything up to the next
// ';' or the end. With Make("a.mdb", "d"), DBQ= yields "a.mdb".
std::string Value(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::size_t begin = at + key.size();
    const std::size_t end = text.find(';', begin);
    return std::string(
        text.substr(begin, end == std::string_view::npos ? text.size() - begin : end - begin));
}

} // namespace

// Both values are inserted as given. DatabaseFile and DefaultDir later read each one back up to
// the next ';'.
std::string ConnectionText::Make(std::string_view databaseFile, std::string_view defaultDir) {
    std::string text = "UID=admin;Provider=MSDASQL.1;Extended Properties=\"DBQ=";
    text += databaseFile;
    text += ";DefaultDir=";
    text += defaultDir;
    text += ";Driver={Driver do Microsoft Access (*.mdb)};FIL=MS Access;\"";
    return text;
}

std::string ConnectionText::MakeReadOnly(std::string_view databaseFile,
                                         std::string_view defaultDir) {
    return std::string(ReadOnlyMark) + Make(databaseFile, defaultDir);
}

// Adds the mark at most once; server texts never get it.
std::string ConnectionText::ReadOnlyOf(std::string_view text) {
    if (IsServer(text) || IsReadOnly(text)) {
        return std::string(text);
    }
    return std::string(ReadOnlyMark) + std::string(text);
}

bool ConnectionText::IsReadOnly(std::string_view text) {
    return StartsWithNoCase(text, ReadOnlyMark);
}

std::string ConnectionText::DatabaseFile(std::string_view text) {
    return Value(text, "DBQ=");
}

std::string ConnectionText::DefaultDir(std::string_view text) {
    return Value(text, "DefaultDir=");
}

// URL= always comes last, so ServerUrl can take the rest of the text even when the URL itself
// contains ';'.
std::string ConnectionText::MakeServer(std::string_view url, std::string_view taskId) {
    std::string text(ServerMark);
    if (!taskId.empty()) {
        text += TaskKey;
        text += taskId;
        text += ';';
    }
    text += UrlKey;
    text += url;
    return text;
}

bool ConnectionText::IsServer(std::string_view text) {
    return text.starts_with(ServerMark);
}

std::string ConnectionText::ServerUrl(std::string_view text) {
    if (!IsServer(text)) {
        return {};
    }
    const std::size_t at = text.find(UrlKey);
    return at == std::string_view::npos ? std::string()
                                        : std::string(text.substr(at + UrlKey.size()));
}

// TASK= is recognised only directly after the mark. Its value runs to the first ';', or to the end
// when none follows.
std::string ConnectionText::ServerTask(std::string_view text) {
    if (!IsServer(text)) {
        return {};
    }
    const std::string_view rest = text.substr(ServerMark.size());
    if (!rest.starts_with(TaskKey)) {
        return {};
    }
    return std::string(rest.substr(TaskKey.size(), rest.find(';') - TaskKey.size()));
}

// A file text gives its DBQ value. A server text gives the masked URL, with " task <id>" added
// when the text names a task.
std::string ConnectionText::Describe(std::string_view text) {
    if (!IsServer(text)) {
        return DatabaseFile(text);
    }
    const std::string task = ServerTask(text);
    return MaskedUrl(ServerUrl(text)) + (task.empty() ? "" : " task " + task);
}

bool ConnectionText::IsServerUrl(std::string_view url) {
    return StartsWithNoCase(url, "postgresql://") || StartsWithNoCase(url, "postgres://");
}

std::string ConnectionText::MaskedUrl(std::string_view url) {
    std::string masked(url);
    const auto spans = PasswordSpans(url);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        masked.replace(span->first, span->second - span->first, Mask);
    }
    return masked;
}

std::string ConnectionText::UnmaskedUrl(std::string_view edited, std::string_view original) {
    const auto originals = PasswordSpans(original);
    const auto spans = PasswordSpans(edited);
    std::string url(edited);
    for (std::size_t i = spans.size(); i-- > 0;) {
        const auto [begin, end] = spans[i];
        if (i < originals.size() && edited.substr(begin, end - begin) == Mask) {
            const auto [from, to] = originals[i];
            url.replace(begin, end - begin, original.substr(from, to - from));
        }
    }
    return url;
}

} // namespace tarvik
