// What a user reads of a failure: a sentence in the user's language, then the technical detail
// (an engine's or the system's own words) in parentheses.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// "保存任务失败" and "disk I/O error" give "保存任务失败（disk I/O error）"; no detail, no
// parentheses.
std::string WithDetail(std::string_view message, std::string_view detail);

} // namespace tarvik
