// The system's connection text: made for a file and a directory or for a server, and read back
// by the layer.
#include "ConnectionText.h"

#include <strings.h>

#include <algorithm>

namespace tarvik {
namespace {

constexpr std::string_view ServerMark = "SERVER;";
constexpr std::string_view TaskKey = "TASK=";
constexpr std::string_view UrlKey = "URL=";
constexpr std::string_view Mask = "***";
constexpr std::string_view ReadOnlyMark = "Mode=Read;";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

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
    // user:password@ in the authority part.
    if (const std::size_t scheme = masked.find("://"); scheme != std::string::npos) {
        const std::size_t begin = scheme + 3;
        const std::size_t end = std::min(masked.find_first_of("/?", begin), masked.size());
        const std::size_t at = masked.rfind('@', end);
        if (at != std::string::npos && at >= begin) {
            const std::size_t colon = masked.find(':', begin);
            if (colon != std::string::npos && colon < at) {
                masked.replace(colon + 1, at - colon - 1, Mask);
            }
        }
    }
    // password=… among the parameters (URL query or key=value form).
    for (std::size_t at = 0; at < masked.size(); ++at) {
        if (!StartsWithNoCase(std::string_view(masked).substr(at), "password=") ||
            (at > 0 && masked[at - 1] != '?' && masked[at - 1] != '&' && masked[at - 1] != ' ')) {
            continue;
        }
        const std::size_t begin = at + 9;
        const std::size_t end = std::min(masked.find_first_of("& ", begin), masked.size());
        masked.replace(begin, end - begin, Mask);
        at = begin + Mask.size();
    }
    return masked;
}

} // namespace tarvik
