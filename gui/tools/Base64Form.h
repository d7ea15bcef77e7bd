// The Base64 encoding tool.
#pragma once

#include "CodecToolFrm.h"

namespace tarvik {

// Supplies the shared codec window's two hooks with the engine's Base64 routines and adds no
// option of its own.
class TBase64Frm final : public TCodecToolFrm {
    Q_OBJECT

public:
    explicit TBase64Frm(QWidget* parent = nullptr);

protected:
    std::string Encode(std::string_view source) const override;
    std::string Decode(std::string_view source) const override;
};

} // namespace tarvik
