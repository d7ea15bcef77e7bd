// Percent encoding by hand; spaces always become "%20" here, never "+". Characters go as UTF-8
// bytes or as GBK (GB18030) bytes, as "编码方式" says.
#include "UrlCode.h"

#include "CodePage.h"
#include "UrlCodec.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace tarvik {

TUrlCodeFrm::TUrlCodeFrm(QWidget* parent)
    : TCodecToolFrm(QStringLiteral("URL编码、解码工具"), parent) {
    setObjectName(QStringLiteral("TUrlCodeFrm"));
    auto* option = new QWidget(this);
    auto* layout = new QHBoxLayout(option);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("编码方式："), option));
    m_encoding = new QComboBox(option);
    m_encoding->setObjectName(QStringLiteral("Encoding"));
    m_encoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("GBK")});
    m_encoding->setCurrentIndex(0);
    layout->addWidget(m_encoding);
    AddOption(option);
}

bool TUrlCodeFrm::Utf8() const {
    return m_encoding->currentIndex() == 0;
}

std::string TUrlCodeFrm::Encode(std::string_view source) const {
    return UrlEncode(Utf8() ? Gb18030ToUtf8(source) : std::string(source), false);
}

std::string TUrlCodeFrm::Decode(std::string_view source) const {
    const std::string bytes = UrlDecode(source);
    return Utf8() ? Utf8ToGb18030(bytes) : bytes;
}

} // namespace tarvik
