// Draws the contact page's advanced-search button in the client's flat style:
// a magnifying glass over a small person, 20 by 20, in its normal, hover and
// pressed looks.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor Blue(45, 140, 240);
const QColor BlueDark(26, 111, 209);
const QColor Hover(219, 243, 251);
const QColor Pressed(197, 231, 246);
const QColor Line(190, 210, 228);

// An invalid background colour means no tile at all. The shift moves the person and the glass,
// never the tile.
QImage SearchButton(const QColor& background, const QColor& glass, qreal shift)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (background.isValid()) {
        p.setPen(QPen(Line, 1));
        p.setBrush(background);
        // Insetting by half a pixel centres the 1-pixel border on the outermost pixels, so it
        // stays sharp and isn't clipped.
        p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 3, 3);
    }
    // This must follow the tile, or the tile would move along with the picture.
    p.translate(shift, shift);
    // A small person behind the glass.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 190, 220));
    p.drawEllipse(QPointF(6.5, 6), 2.2, 2.2);
    QPainterPath body;
    body.moveTo(2.5, 12.5);
    body.cubicTo(2.5, 8.5, 10.5, 8.5, 10.5, 12.5);
    body.closeSubpath();
    p.drawPath(body);
    // The glass: ring, lens and handle.
    const QPointF centre(11, 10);
    // The lens is two-thirds opaque white, so the person behind it shows through faded. The ring
    // is stroked afterwards, without a brush, to keep its full colour.
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(glass, 1.8));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(QPen(glass, 2.6, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 4.8 from the centre, within the ring's stroke, which reaches from
    // 3.6 to 5.4, so the two join without a gap.
    p.drawLine(QPointF(14.4, 13.4), QPointF(17.2, 16.2));
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: contactmgricons OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    int failures = 0;
    auto save = [&](const QImage& image, const char* name) {
        if (!image.save(out.filePath(QLatin1String(name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ++failures;
        }
    };
    // A default-constructed QColor is invalid, which selects the look without a tile.
    save(SearchButton(QColor(), Blue, 0), "ad_search_20x20_norm.png");
    save(SearchButton(Hover, Blue, 0), "ad_search_20x20_hover.png");
    // The half-pixel shift down and right makes the glass appear pushed in.
    save(SearchButton(Pressed, BlueDark, 0.5), "ad_search_20x20_pressed.png");
    return failures == 0 ? 0 : 1;
}
