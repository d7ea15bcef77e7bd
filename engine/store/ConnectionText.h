// The connection text by which every database file of the system is named, and the file and
// directory read back out of it.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class ConnectionText final {
public:
    // "UID=admin;Provider=MSDASQL.1;Extended Properties="DBQ=<file>;DefaultDir=<dir>;Driver=…;""
    static std::string Make(std::string_view databaseFile, std::string_view defaultDir);
    // The value of DBQ= and of DefaultDir=; empty when absent.
    static std::string DatabaseFile(std::string_view text);
    static std::string DefaultDir(std::string_view text);
};

} // namespace tarvik
