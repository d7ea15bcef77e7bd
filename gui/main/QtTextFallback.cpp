// The renamed contexts and where their texts stand in the translation.
#include "QtTextFallback.h"

#include <cstring>

namespace tarvik {
namespace {

struct RenamedContext {
    const char* now;
    const char* translatedAs;
};

// QAbstractFileIconProvider took the type names over from the file dialog in Qt 6.
constexpr RenamedContext Renamed[] = {
    {"QAbstractFileIconProvider", "QFileDialog"},
};

} // namespace

QtTextFallback::QtTextFallback(const QTranslator& qt, QObject* parent)
    : QTranslator(parent), m_qt(qt) {}

QString QtTextFallback::translate(const char* context, const char* sourceText,
                                  const char* disambiguation, int n) const {
    if (context == nullptr) {
        return {};
    }
    for (const RenamedContext& renamed : Renamed) {
        if (std::strcmp(context, renamed.now) == 0) {
            return m_qt.translate(renamed.translatedAs, sourceText, disambiguation, n);
        }
    }
    return {};
}

bool QtTextFallback::isEmpty() const {
    return m_qt.isEmpty();
}

} // namespace tarvik
