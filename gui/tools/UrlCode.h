// The URL (percent) encoding tool.
#pragma once

#include "CodecToolFrm.h"

class QComboBox;

namespace tarvik {

class TUrlCodeFrm final : public TCodecToolFrm {
    Q_OBJECT

public:
    explicit TUrlCodeFrm(QWidget* parent = nullptr);

protected:
    std::string Encode(std::string_view source) const override;
    std::string Decode(std::string_view source) const override;

private:
    // "编码方式": the bytes a character is percent-encoded as, UTF-8 (as browsers send paths)
    // or GBK (the engine's own bytes, as the first versions of the tool did).
    bool Utf8() const;

    QComboBox* m_encoding = nullptr;
};

} // namespace tarvik
