// The about box. Its three clickable pictures and links sink by one pixel while pressed.
#include "TAboutFrm.h"

#include "ArtWork.h"
#include "MakerLinks.h"
#include "SystemText.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace tarvik {

namespace {

// Applied with setPixelSize, so the product line keeps this height in pixels whatever point size
// the dialog's font has.
constexpr int ProductPixelSize = 21;
// The close picture is a square of this many pixels; the circle and the cross in ClosePicture are
// measured from it.
constexpr int CloseButtonSize = 24;

// A plain label dressed as a link, with no anchor markup: the click is handled by the dialog's
// event filter, which opens the target.
QLabel* MakeLink(const QString& name, const QString& text, const QString& hint, QWidget* parent) {
    auto* link = new QLabel(text, parent);
    link->setObjectName(name);
    link->setToolTip(hint);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("color: teal; text-decoration: underline;"));
    return link;
}

// The background stays transparent, so only the circle shows. With a size of 24 the circle spans 1
// to 23, one pixel in from each edge, so its one-pixel outline is not clipped. The cross runs from
// 8 to 16 on both axes.
QPixmap ClosePicture() {
    QPixmap pixmap(CloseButtonSize, CloseButtonSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 20, 20), 1));
    p.setBrush(QColor(220, 70, 60));
    p.drawEllipse(QRectF(1, 1, CloseButtonSize - 2, CloseButtonSize - 2));
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(CloseButtonSize - 8, CloseButtonSize - 8));
    p.drawLine(QPointF(CloseButtonSize - 8, 8), QPointF(8, CloseButtonSize - 8));
    return pixmap;
}

} // namespace

// With Qt::Dialog only the system menu and close hints are asked for, so the title bar asks for no
// minimise or maximise button.
TAboutFrm::TAboutFrm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutFrm"));
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Logo"));
    logo->setPixmap(ArtWork::Logo());

    auto* product =
        new QLabel(QStringLiteral("Tarvik网搜 V%1").arg(QLatin1String(MakerLinks::Version)), this);
    product->setObjectName(QStringLiteral("ProductLine"));
    QFont font = product->font();
    font.setPixelSize(ProductPixelSize);
    font.setBold(true);
    product->setFont(font);
    product->setStyleSheet(QStringLiteral("color: red;"));

    // __DATE__ is the date this file was compiled, passed through ShortDateOf before it is shown.
    auto* built = new QLabel(
        QStringLiteral("构建日期：") + QString::fromStdString(ShortDateOf(__DATE__)), this);
    built->setObjectName(QStringLiteral("BuildDate"));

    m_goWeb = MakeLink(QStringLiteral("goWeb"), QLatin1String(MakerLinks::HomePage),
                       QStringLiteral("访问Tarvik网站"), this);
    m_goEmail = MakeLink(QStringLiteral("goEmail"), QLatin1String(MakerLinks::SupportMail),
                         QStringLiteral("发送电子邮件"), this);
    m_close = new QLabel(this);
    m_close->setObjectName(QStringLiteral("Image1"));
    m_close->setPixmap(ClosePicture());
    m_close->setToolTip(QStringLiteral("点击关闭"));
    m_close->setCursor(Qt::PointingHandCursor);

    auto* grid = new QGridLayout(this);
    // The logo spans rows 0 to 2 of column 0; the support caption, the mail link and the close
    // picture sit in rows 3 and 4.
    grid->addWidget(logo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(product, 0, 1, 1, 2);
    grid->addWidget(built, 1, 1, 1, 2);
    grid->addWidget(m_goWeb, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("技术支持："), this), 3, 1);
    grid->addWidget(m_goEmail, 3, 2);
    grid->addWidget(m_close, 4, 2, Qt::AlignRight);
    // The dialog takes the layout's size and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Only these three labels are filtered, so the filter takes any QLabel it sees to be one of
    // them.
    for (QLabel* label : {m_goWeb, m_goEmail, m_close}) {
        label->installEventFilter(this);
    }
}

// A press is swallowed and sinks the label by one pixel. A release lifts it back before anything
// else, so every sink is undone. It acts only when the release is inside the label's own rect,
// because the position is in label coordinates. Dragging off before letting go cancels the click.
bool TAboutFrm::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        label->move(label->pos() + QPoint(1, 1));
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        label->move(label->pos() - QPoint(1, 1));
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!label->rect().contains(mouse->position().toPoint())) {
            return true;
        }
        if (label == m_close) {
            accept();
        } else if (label == m_goWeb) {
            QDesktopServices::openUrl(QUrl(QLatin1String(MakerLinks::HomePage)));
        } else {
            QDesktopServices::openUrl(
                QUrl(QStringLiteral("mailto:") + QLatin1String(MakerLinks::SupportMail)));
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarvik
