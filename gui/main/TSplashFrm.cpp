// The borderless splash: the picture drawn by ArtWork, with a yellow status line at its lower left.
#include "TSplashFrm.h"

#include "ArtWork.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace tarvik {

namespace {
// The window is fixed at this size, and the picture label covers all of it.
constexpr int SplashWidth = 480;
constexpr int SplashHeight = 360;
constexpr int StatusPixelSize = 13;
constexpr int StatusMargin = 12;
} // namespace

TSplashFrm::TSplashFrm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("SplashFrm"));
    setFixedSize(SplashWidth, SplashHeight);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap::fromImage(ArtWork::SplashPicture()));
    picture->setGeometry(rect());

    m_status = new QLabel(QStringLiteral("正在初始化..."), this);
    m_status->setObjectName(QStringLiteral("Status"));
    // With a transparent background the picture shows through behind the yellow text.
    m_status->setAttribute(Qt::WA_TranslucentBackground);
    QFont font = m_status->font();
    font.setPixelSize(StatusPixelSize);
    m_status->setFont(font);
    m_status->setStyleSheet(QStringLiteral("color: rgb(255, 255, 0); background: transparent;"));
    // The label is two text lines high and half the window wide. Worked: x = 12, y = 360 − 12 − 26
    // = 322, width 240, height 26, so its bottom sits 12 px above the window's bottom.
    m_status->setGeometry(StatusMargin, SplashHeight - StatusMargin - 2 * StatusPixelSize,
                          SplashWidth / 2, 2 * StatusPixelSize);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window in the primary screen's available area. Without a screen it keeps its
        // default position.
        move(screen->availableGeometry().center() - rect().center());
    }
}

void TSplashFrm::SetStatus(const QString& text) {
    m_status->setText(text);
    repaint();
}

QString TSplashFrm::Status() const {
    return m_status->text();
}

} // namespace tarvik
