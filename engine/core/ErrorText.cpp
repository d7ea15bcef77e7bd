// Failure texts for the user.
#include "ErrorText.h"

#include "ExplainedError.h"

namespace tarvik {

std::string WithDetail(std::string_view message, std::string_view detail) {
    std::string text(message);
    if (!detail.empty()) {
        // Full-width parentheses, matching the Chinese sentences the detail is attached to.
        text += "（";
        text += detail;
        text += "）";
    }
    return text;
}

std::string FailureText(std::string_view message, const std::exception& error) {
    // Only an ExplainedError or a subclass carries a cause; any other exception gives null here
    // and falls back to what() alone.
    const auto* explained = dynamic_cast<const ExplainedError*>(&error);
    if (explained == nullptr || explained->Cause().empty()) {
        return WithDetail(message, error.what());
    }
    // The cause follows the message after a full-width colon, and what() still comes last as the
    // bracketed detail.
    return WithDetail(std::string(message) + "：" + explained->Cause(), error.what());
}

} // namespace tarvik
