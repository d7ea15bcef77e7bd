// A failure that knows its cause in the user's words: what() keeps the technical text (a
// library's or the system's own), Cause() says in Chinese what happened and to what, so that a
// message box leads with the sentence and shows the technical text only as detail.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace tarvik {

class ExplainedError : public std::runtime_error {
public:
    explicit ExplainedError(const std::string& detail, std::string cause = {})
        : std::runtime_error(detail), m_cause(std::move(cause)) {}

    // "数据库文件 /a/main.mdb 是只读的：…"; empty when the failure has no sentence of its own.
    const std::string& Cause() const noexcept { return m_cause; }

private:
    std::string m_cause;
};

} // namespace tarvik
