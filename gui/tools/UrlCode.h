// The URL (percent) encoding tool.
#pragma once

#include "CodecToolFrm.h"

namespace tarvik {

class TUrlCodeFrm final : public TCodecToolFrm {
    Q_OBJECT

public:
    explicit TUrlCodeFrm(QWidget* parent = nullptr);

protected:
    std::string Encode(std::string_view source) const override;
    std::string Decode(std::string_view source) const override;
};

} // namespace tarvik
