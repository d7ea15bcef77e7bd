// Qt's texts whose context Qt 6 renamed while Debian's Chinese translation still files them under
// the old one: the file dialog's "Folder", "Drive" and "Unknown" in its type column are looked up
// where the translation holds them.
#pragma once

#include <QTranslator>

namespace tarvik {

class QtTextFallback final : public QTranslator {
    Q_OBJECT
public:
    // qt: the loaded translation of Qt's own texts; it must outlive this object.
    explicit QtTextFallback(const QTranslator& qt, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;

private:
    const QTranslator& m_qt;
};

} // namespace tarvik
