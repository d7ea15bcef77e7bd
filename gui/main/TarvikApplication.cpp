// Catches what escapes an event handler, as the system's top-level error handler does.
#include "TarvikApplication.h"

#include "ErrorText.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include <exception>

namespace tarvik {

namespace {
constexpr int WindowFontPixels = 12;
}

TarvikApplication::TarvikApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tarvik网搜"));
    setApplicationDisplayName(QStringLiteral("Tarvik网搜"));
    setFont(SystemFont());
    if (m_qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                            QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&m_qtTranslator);
    }
}

QFont TarvikApplication::SystemFont() {
    QFont font;
    // On Debian "宋体" alone resolves to a Latin face; the list reaches the Song-style CJK face.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(WindowFontPixels);
    return font;
}

bool TarvikApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        QMessageBox::critical(activeWindow(), applicationDisplayName(),
                              QString::fromStdString(WithDetail("程序出错", error.what())));
    }
    return false;
}

} // namespace tarvik
