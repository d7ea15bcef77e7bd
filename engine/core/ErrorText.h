// What a user reads of a failure: a sentence in the user's language, then the technical detail
// (an engine's or the system's own words) in parentheses.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tarvik {

// "保存任务失败" and "disk I/O error" give "保存任务失败（disk I/O error）"; no detail, no
// parentheses.
std::string WithDetail(std::string_view message, std::string_view detail);

// What failed, then why: "保存任务类别失败：数据库文件 … 是只读的：…（attempt to write a readonly
// database …）" for an ExplainedError with a cause; WithDetail(message, what()) otherwise.
std::string FailureText(std::string_view message, const std::exception& error);

} // namespace tarvik
