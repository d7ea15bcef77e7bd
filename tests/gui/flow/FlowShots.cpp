// The flow's screenshots: the whole screen, so that dialogs appear above the window they
// belong to, as the user sees them.
#include "FlowShots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace tarvik {

namespace {

constexpr int SettleMs = 150; // lets a window that just came up paint itself

} // namespace

FlowShots::FlowShots(const QString& folder) : m_folder(QDir(folder).absolutePath()) {
    QDir().mkpath(m_folder);
}

bool FlowShots::Take(const QString& name) {
    QTest::qWait(SettleMs);
    const QString file = QDir(m_folder).filePath(
        QStringLiteral("%1-%2.png").arg(m_files.size() + 1, 2, 10, QLatin1Char('0')).arg(name));
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    if (screen.isNull() || !screen.save(file)) {
        return false;
    }
    m_files << file;
    return true;
}

} // namespace tarvik
