// Percent encoding by hand; spaces always become "%20" here, never "+".
#include "UrlCode.h"

#include "UrlCodec.h"

namespace tarvik {

TUrlCodeFrm::TUrlCodeFrm(QWidget* parent)
    : TCodecToolFrm(QStringLiteral("URL编码、解码工具"), parent) {
    setObjectName(QStringLiteral("TUrlCodeFrm"));
}

std::string TUrlCodeFrm::Encode(std::string_view source) const {
    return UrlEncode(source, false);
}

std::string TUrlCodeFrm::Decode(std::string_view source) const {
    return UrlDecode(source);
}

} // namespace tarvik
