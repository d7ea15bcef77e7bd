// The system's connection text: made for a file and a directory, and read back by the layer.
#include "ConnectionText.h"

namespace tarvik {
namespace {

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

std::string ConnectionText::DatabaseFile(std::string_view text) {
    return Value(text, "DBQ=");
}

std::string ConnectionText::DefaultDir(std::string_view text) {
    return Value(text, "DefaultDir=");
}

} // namespace tarvik
