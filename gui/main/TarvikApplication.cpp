// Catches what escapes an event handler, as the system's top-level error handler does.
#include "TarvikApplication.h"

#include "ErrorText.h"
#include "WindowLook.h"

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
    setFont(WindowLook::SongFont(WindowFontPixels));
    // Qt's own controls write dates, times and numbers as a simplified-Chinese system does (the
    // file dialog's dates follow the desktop's own locale).
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    if (m_qtTranslator.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installTranslator(&m_qtTranslator);
        installTranslator(&m_qtFallback);
    }
}

bool TarvikApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        QMessageBox::critical(activeWindow(), applicationDisplayName(),
                              QString::fromStdString(FailureText("程序出错", error)));
    }
    return false;
}

} // namespace tarvik
