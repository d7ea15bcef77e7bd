// The file system's failures in sentences a user can act on: the errno of a failed call and the
// path it concerned give what went wrong and what to do.
#pragma once

#include "ExplainedError.h"

#include <string>
#include <string_view>

namespace tarvik {

class FileFailure final {
public:
    // "没有权限访问 /a/b.csv，请检查它和所在文件夹的权限", "磁盘空间不足：…", "找不到 …" …;
    // a generic sentence naming the path for any other errno.
    static std::string Cause(int error, std::string_view path);
    // The exception of a failed call: `what "path": strerror` as detail, Cause as the sentence.
    static ExplainedError Error(std::string_view what, int error, std::string_view path);
};

} // namespace tarvik
