// The kept window sizes: read from the options file at each showing, held in memory too for a
// run whose file cannot be written.
#include "WindowSizes.h"

#include "AppSettings.h"
#include "WindowLook.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <stdexcept>

namespace tarvik {
namespace {

// Far beyond any screen: a larger figure in the file is not a size.
constexpr int MostPixels = 100000;

QHash<QString, QSize>& Kept() {
    static QHash<QString, QSize> sizes;
    return sizes;
}

QSize ParseSize(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(','));
    if (parts.size() != 2) {
        return {};
    }
    bool wide = false;
    bool high = false;
    const int width = parts[0].trimmed().toInt(&wide);
    const int height = parts[1].trimmed().toInt(&high);
    if (!wide || !high || width <= 0 || height <= 0 || width > MostPixels || height > MostPixels) {
        return {};
    }
    return {width, height};
}

std::string SizeText(const QSize& size) {
    return std::to_string(size.width()) + "," + std::to_string(size.height());
}

} // namespace

void WindowSizes::Restore(QWidget& window, const char* key) {
    QSize size = Kept().value(QString::fromLatin1(key));
    const AppSettings& settings = AppSettings::Global();
    if (!settings.AppPath().empty()) {
        const QSize stored = ParseSize(settings.ReadOptionText(key, "", Section));
        if (stored.isValid()) {
            size = stored;
        }
    }
    if (size.isValid()) {
        window.resize(size.expandedTo(window.minimumSize()).boundedTo(window.maximumSize()));
    }
    WindowLook::FitOnScreen(window);
}

void WindowSizes::Keep(const QWidget& window, const char* key) {
    const QSize size = window.size();
    Kept().insert(QString::fromLatin1(key), size);
    const AppSettings& settings = AppSettings::Global();
    if (settings.AppPath().empty() ||
        ParseSize(settings.ReadOptionText(key, "", Section)) == size) {
        return;
    }
    try {
        settings.WriteOptionTexts({{key, SizeText(size)}}, Section);
    } catch (const std::runtime_error&) {
        // a read-only installation: the size is kept for this run
    }
}

} // namespace tarvik
