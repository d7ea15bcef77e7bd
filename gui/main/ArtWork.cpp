// Pictures drawn with QPainter, so that no picture of the program comes from elsewhere.
#include "ArtWork.h"

#include "WindowLook.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace tarvik {

namespace {

// Pixel sizes of the pictures below: GlyphSize, TreeSize, StateSize and LogoSize are the edges of
// square pictures, and the splash is SplashWidth by SplashHeight.
constexpr int GlyphSize = 32;
constexpr int TreeSize = 20;
constexpr int StateSize = 18;
constexpr int LogoSize = 64;
constexpr int SplashWidth = 480;
constexpr int SplashHeight = 360;

// Every square picture starts fully transparent, so whatever the painter leaves untouched, such as
// the corners around a globe or an ellipse, shows the background it is drawn on.
QPixmap BlankPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A globe with a magnifier: the program searches the net.
void PaintGlobe(QPainter& p, const QRectF& r) {
    // The gradient's centre sits a sixth of the size up and to the left of the middle, which gives
    // the sphere a highlight; its radius is 0.625 of the width. Pen widths scale with the
    // rectangle, e.g. 170 / 24 ≈ 7 px for the splash globe.
    QRadialGradient sea(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() / 1.6);
    sea.setColorAt(0, QColor(120, 200, 255));
    sea.setColorAt(1, QColor(20, 90, 180));
    p.setPen(QPen(QColor(10, 50, 110), r.width() / 24));
    p.setBrush(sea);
    p.drawEllipse(r);
    p.setPen(QPen(QColor(230, 245, 255, 200), r.width() / 32));
    p.setBrush(Qt::NoBrush);
    // The meridian is an ellipse narrowed by a quarter of the width on each side; the two lines
    // through the centre are the equator and the axis.
    p.drawEllipse(r.adjusted(r.width() / 4, 0, -r.width() / 4, 0));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

void PaintMagnifier(QPainter& p, const QRectF& r) {
    // The lens fills the top-left 62% of the rectangle. The handle is drawn first, from a point a
    // third of the lens size down and right of the lens centre to the bottom-right corner, so the
    // half-transparent lens drawn after it covers the handle's inner end.
    const QRectF lens(r.left(), r.top(), r.width() * 0.62, r.height() * 0.62);
    p.setPen(QPen(QColor(90, 50, 10), r.width() / 7, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(lens.center() + QPointF(lens.width() / 3, lens.height() / 3), r.bottomRight());
    p.setPen(QPen(QColor(60, 60, 60), r.width() / 12));
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(lens);
}

void PaintPage(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(255, 255, 250));
    QPainterPath page;
    // A third of the width is cut diagonally off the top-right corner as the folded edge.
    const qreal fold = r.width() / 3;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.drawPath(page);
    p.setPen(QPen(QColor(170, 170, 170), 1));
    // Text lines fall every 4 px, inset 4 px, starting below the fold. For NewTask the page is 20
    // x 28 from (5, 2), so the fold is about 6.7 and lines fall at y ≈ 11.7, 15.7, 19.7 and 23.7.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 3; y += 4) {
        p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
    }
}

void PaintText(QPainter& p, const QRectF& r, const QString& text, const QColor& colour,
               int pixelSize) {
    // The text is bold and sized in pixels, so it keeps the same size inside the fixed-size
    // pictures whatever the screen's resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void PaintTriangle(QPainter& p, const QRectF& r, const QColor& colour) {
    QPainterPath path;
    // The triangle points right: its left edge runs from top to bottom and its tip is at the
    // middle of the right edge. The outline is the fill colour made 1.6 times darker.
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    p.drawPath(path);
}

void PaintPauseBars(QPainter& p, const QRectF& r, const QColor& colour) {
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    // Each bar takes a third of the width, which leaves the middle third as the gap.
    const qreal bar = r.width() / 3;
    p.drawRect(QRectF(r.left(), r.top(), bar, r.height()));
    p.drawRect(QRectF(r.right() - bar, r.top(), bar, r.height()));
}

void PaintCross(QPainter& p, const QRectF& r) {
    // Round caps end the strokes without square corners; each stroke is about 0.22 of the width
    // thick.
    p.setPen(QPen(QColor(200, 30, 30), r.width() / 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void PaintFolder(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    // The tab is drawn first. The body starts 20% down and covers the lower third of the tab, so
    // only the tab's top shows above it.
    p.drawRect(QRectF(r.left(), r.top(), r.width() * 0.45, r.height() * 0.3));
    p.setBrush(QColor(255, 220, 110));
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.2, r.width(), r.height() * 0.8));
}

void PaintBin(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(60, 80, 90), 1));
    p.setBrush(QColor(170, 200, 210));
    // The lid is a strip across the top 15%. Below it the body is a trapezoid that narrows from a
    // 10% inset on each side to a 20% inset at the bottom, with ribs at 38, 50 and 62% of the
    // width.
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.15));
    QPainterPath body;
    body.moveTo(r.left() + r.width() * 0.1, r.top() + r.height() * 0.2);
    body.lineTo(r.right() - r.width() * 0.1, r.top() + r.height() * 0.2);
    body.lineTo(r.right() - r.width() * 0.2, r.bottom());
    body.lineTo(r.left() + r.width() * 0.2, r.bottom());
    body.closeSubpath();
    p.drawPath(body);
    for (qreal x : {0.38, 0.5, 0.62}) {
        p.drawLine(QPointF(r.left() + r.width() * x, r.top() + r.height() * 0.32),
                   QPointF(r.left() + r.width() * x, r.bottom() - r.height() * 0.1));
    }
}

void PaintCheck(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(20, 140, 40), r.width() / 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The tick is an open path drawn with no brush, so only its stroke shows: from the middle of
    // the left edge, down to 40% along the bottom, then up to the top-right corner.
    QPainterPath tick;
    tick.moveTo(r.left(), r.center().y());
    tick.lineTo(r.left() + r.width() * 0.4, r.bottom());
    tick.lineTo(r.right(), r.top());
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

void PaintClock(QPainter& p, const QRectF& r) {
    p.setPen(QPen(QColor(150, 100, 0), 1.2));
    p.setBrush(QColor(255, 235, 150));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(80, 50, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Two hands start from the centre: one goes up to 20% below the top, the other goes right to a
    // quarter of the width short of the right edge.
    p.drawLine(r.center(), QPointF(r.center().x(), r.top() + r.height() * 0.2));
    p.drawLine(r.center(), QPointF(r.right() - r.width() * 0.25, r.center().y()));
}

void PaintHelp(QPainter& p, const QRectF& r) {
    QRadialGradient ball(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.5);
    ball.setColorAt(0, QColor(130, 180, 255));
    ball.setColorAt(1, QColor(20, 70, 170));
    p.setPen(QPen(QColor(10, 40, 110), 1));
    p.setBrush(ball);
    p.drawEllipse(r);
    // The question mark's pixel size is 75% of the ball's height, e.g. 24 × 0.75 = 18 in a tool
    // bar glyph.
    PaintText(p, r, QStringLiteral("?"), Qt::white, int(r.height() * 0.75));
}

void PaintGlyph(QPainter& p, ArtWork::Glyph glyph, const QRectF& r) {
    // Most glyphs draw inside a rectangle inset 4 px, which is 24 x 24 within the 32 px picture;
    // the page-based glyphs use their own insets. An enum value that matches no case leaves the
    // picture blank.
    const QRectF inner = r.adjusted(4, 4, -4, -4);
    switch (glyph) {
    case ArtWork::Glyph::NewTask:
        PaintPage(p, r.adjusted(5, 2, -7, -2));
        // The plus goes in the 16 px square at the bottom-right corner, drawn over the page.
        PaintText(p, QRectF(r.right() - 16, r.bottom() - 16, 16, 16), QStringLiteral("+"),
                  QColor(20, 140, 40), 18);
        break;
    case ArtWork::Glyph::Start:
        PaintTriangle(p, inner.adjusted(3, 0, 0, 0), QColor(40, 180, 60));
        break;
    case ArtWork::Glyph::Pause:
        PaintPauseBars(p, inner.adjusted(2, 0, -2, 0), QColor(60, 110, 210));
        break;
    case ArtWork::Glyph::Delete:
        PaintCross(p, inner.adjusted(2, 2, -2, -2));
        break;
    case ArtWork::Glyph::WebSource:
        PaintPage(p, r.adjusted(3, 2, -5, -2));
        PaintText(p, r.adjusted(0, 8, 0, 0), QStringLiteral("</>"), QColor(160, 40, 120), 11);
        break;
    case ArtWork::Glyph::UrlCode:
        PaintGlobe(p, inner);
        PaintText(p, inner, QStringLiteral("%"), QColor(255, 240, 60), 16);
        break;
    case ArtWork::Glyph::Base64:
        p.setPen(QPen(QColor(90, 60, 20), 1));
        p.setBrush(QColor(250, 230, 180));
        p.drawRoundedRect(inner, 4, 4);
        PaintText(p, inner, QStringLiteral("64"), QColor(150, 60, 0), 14);
        break;
    case ArtWork::Glyph::Help:
        PaintHelp(p, inner);
        break;
    case ArtWork::Glyph::Open:
        PaintFolder(p, inner);
        break;
    case ArtWork::Glyph::Save:
        p.setPen(QPen(QColor(30, 50, 90), 1));
        p.setBrush(QColor(70, 110, 180));
        p.drawRoundedRect(inner, 3, 3);
        p.setBrush(Qt::white);
        // The white label spans the inset box less 5 px on each side, from 2 px below its top to
        // 55% of its height above its bottom. For the 24 px box that is x 9 to 23 and y 6 to about
        // 14.8.
        p.drawRect(inner.adjusted(5, 2, -5, -inner.height() * 0.55));
        break;
    case ArtWork::Glyph::Update: // start, with a plus: only what is new
        PaintTriangle(p, inner.adjusted(3, 0, 0, 0), QColor(30, 150, 170));
        // Moving the text box's right edge 6 px in centres the plus at x 13, inside the triangle,
        // which runs from x 7 to its tip at x 28.
        PaintText(p, inner.adjusted(0, 0, -6, 0), QStringLiteral("+"), Qt::white, 16);
        break;
    }
}

} // namespace

QPixmap ArtWork::AppIconPixmap(int size) {
    // The globe covers 80% of the size and the magnifier starts at 45%. At 64 px the globe spans 1
    // to about 52 and the magnifier about 29 to 63, so the magnifier overlaps the globe's lower
    // right. Ending the painter finishes the painting before the pixmap is returned.
    QPixmap pixmap = BlankPixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    PaintGlobe(p, QRectF(1, 1, size * 0.8, size * 0.8));
    PaintMagnifier(p, QRectF(size * 0.45, size * 0.45, size * 0.53, size * 0.53));
    p.end();
    return pixmap;
}

QIcon ArtWork::AppIcon() {
    QIcon icon;
    // With four painted sizes, QIcon picks the nearest one instead of scaling a single pixmap.
    for (int size : {16, 32, 48, 64}) {
        icon.addPixmap(AppIconPixmap(size));
    }
    return icon;
}

QIcon ArtWork::ToolGlyph(Glyph glyph) {
    QPixmap pixmap = BlankPixmap(GlyphSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    PaintGlyph(p, glyph, QRectF(0, 0, GlyphSize, GlyphSize));
    p.end();
    return QIcon(pixmap);
}

QPixmap ArtWork::TreePicture(int index) {
    QPixmap pixmap = BlankPixmap(TreeSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A 2 px margin leaves a 16 x 16 drawing area. Index 1, and any index other than 0 and 2, gets
    // the folder.
    const QRectF r(2, 2, TreeSize - 4, TreeSize - 4);
    if (index == 0) {
        PaintGlobe(p, r);
    } else if (index == 2) {
        PaintBin(p, r);
    } else {
        PaintFolder(p, r);
    }
    return pixmap;
}

QPixmap ArtWork::TaskStatePicture(int status) {
    QPixmap pixmap = BlankPixmap(StateSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A 3 px margin leaves 12 x 12, and the clock is grown back by 1 px on each side to 14 x 14.
    // State 1 and any unknown state show grey pause bars.
    const QRectF r(3, 3, StateSize - 6, StateSize - 6);
    switch (status) {
    case 0:
        PaintTriangle(p, r, QColor(40, 180, 60));
        break;
    case 2:
        PaintCheck(p, r);
        break;
    case 3:
        PaintClock(p, r.adjusted(-1, -1, 1, 1));
        break;
    default:
        PaintPauseBars(p, r.adjusted(1, 0, -1, 0), QColor(150, 150, 150));
        break;
    }
    return pixmap;
}

QImage ArtWork::SplashPicture() {
    // RGB32 has no transparency, so the gradient fill has to paint every pixel of the splash.
    QImage image(SplashWidth, SplashHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, SplashHeight);
    sky.setColorAt(0, QColor(10, 40, 100));
    sky.setColorAt(1, QColor(5, 15, 40));
    p.fillRect(image.rect(), sky);
    // A web of threads behind the globe.
    p.setPen(QPen(QColor(80, 140, 220, 90), 1));
    // Each line runs from the left edge at y = 30·i to the right edge at y = 360 − 30·i. At x =
    // 240 each line's y is 30·i + 180 − 30·i = 180, so all twelve pass through the centre (240,
    // 180), from the diagonal at i = 0 to (0, 330)–(480, 30) at i = 11.
    for (int i = 0; i < 12; ++i) {
        p.drawLine(QPointF(0, 30 * i), QPointF(SplashWidth, SplashHeight - 30 * i));
    }
    PaintGlobe(p, QRectF(40, 70, 170, 170));
    PaintMagnifier(p, QRectF(150, 170, 100, 100));
    QFont title = WindowLook::SongFont(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(250, 100, 220, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tarvik网搜"));
    // The subtitle reuses the title's font, at a 16 px size and normal weight.
    title.setPixelSize(16);
    title.setBold(false);
    p.setFont(title);
    p.setPen(QColor(180, 210, 255));
    p.drawText(QRectF(252, 160, 220, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("网页信息搜集，一键入库"));
    p.end();
    return image;
}

QPixmap ArtWork::Logo() {
    QPixmap pixmap = BlankPixmap(LogoSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The logo follows the application icon's layout with slightly different proportions: the
    // globe covers 78% from (2, 2), and the magnifier covers 56% starting at 42%.
    PaintGlobe(p, QRectF(2, 2, LogoSize * 0.78, LogoSize * 0.78));
    PaintMagnifier(p, QRectF(LogoSize * 0.42, LogoSize * 0.42, LogoSize * 0.56, LogoSize * 0.56));
    return pixmap;
}

} // namespace tarvik
