// Failure texts for the user.
#include "ErrorText.h"

namespace tarvik {

std::string WithDetail(std::string_view message, std::string_view detail) {
    std::string text(message);
    if (!detail.empty()) {
        text += "（";
        text += detail;
        text += "）";
    }
    return text;
}

} // namespace tarvik
