// Base64 by hand, with the engine's own codec.
#include "Base64Form.h"

#include "Base64.h"

namespace tarvik {

TBase64Frm::TBase64Frm(QWidget* parent)
    : TCodecToolFrm(QStringLiteral("Base64编码、解码工具"), parent) {
    setObjectName(QStringLiteral("TBase64Frm"));
}

std::string TBase64Frm::Encode(std::string_view source) const {
    return Base64Encode(source);
}

std::string TBase64Frm::Decode(std::string_view source) const {
    return Base64Decode(source);
}

} // namespace tarvik
