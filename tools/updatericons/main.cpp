// Draws the updater's pictures in the client's flat style: the tray icon
// (a blue disc with a downward arrow) and the four row states of the file
// list (waiting, downloading, finished, failed), at 16 by 16.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The colours are fixed here because every glyph below paints its disc first and then draws in
// White on it.
const QColor Blue(45, 140, 240);
const QColor Green(46, 170, 90);
const QColor Grey(140, 152, 166);
const QColor Red(222, 68, 68);
const QColor White(255, 255, 255);

using Glyph = std::function<void(QPainter&)>;

// Glyphs in a 24-unit grid.
void Disc(QPainter& p, const QColor& c)
{
    // The disc is centred on (12, 12) with a margin of 1.5 units, which is exactly 1 pixel at size
    // 16 (1.5 * 16 / 24) and 2 pixels at size 32.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
}

// Symmetric about x = 12, with the tip at y = 17.5. It is plain white, so a coloured disc has to
// be painted first.
void Arrow(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    QPainterPath arrow;
    arrow.moveTo(10, 5.5);
    arrow.lineTo(14, 5.5);
    arrow.lineTo(14, 11.5);
    arrow.lineTo(17.5, 11.5);
    arrow.lineTo(12, 17.5);
    arrow.lineTo(6.5, 11.5);
    arrow.lineTo(10, 11.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
}

void Update(QPainter& p)
{
    Disc(p, Blue);
    Arrow(p);
    // Arrow leaves the painter without a pen, so it is set again here. The bar is 1.8 units thick,
    // from 18.1 to 19.9, and so stays 0.6 clear of the arrow's tip.
    p.setPen(QPen(White, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 19), QPointF(17, 19));
}

void Download(QPainter& p)
{
    Disc(p, Blue);
    Arrow(p);
}

void Waiting(QPainter& p)
{
    Disc(p, Grey);
    p.setPen(QPen(White, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12), QPointF(16, 14.5));
}

void Done(QPainter& p)
{
    Disc(p, Green);
    p.setPen(QPen(White, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // drawPath fills an open path as if it were closed, so the brush left by Disc has to go for a
    // plain stroke.
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(7, 12.5);
    tick.lineTo(10.5, 16);
    tick.lineTo(17, 8.5);
    p.drawPath(tick);
}

void Failed(QPainter& p)
{
    Disc(p, Red);
    p.setPen(QPen(White, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

bool Save(const QString& folder, const QString& name, int size, const Glyph& glyph)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the corners outside the disc must start transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    glyph(p);
    p.end();
    const QString path = folder + QLatin1Char('/') + name;
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: updatericons <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = Save(folder, QStringLiteral("update.png"), 32, Update);
    // Save stands left of && so that it runs even after an earlier failure; the other way round,
    // one failed picture would skip the rest.
    ok = Save(folder, QStringLiteral("download.png"), 16, Download) && ok;
    ok = Save(folder, QStringLiteral("waiting.png"), 16, Waiting) && ok;
    ok = Save(folder, QStringLiteral("done.png"), 16, Done) && ok;
    ok = Save(folder, QStringLiteral("failed.png"), 16, Failed) && ok;
    return ok ? 0 : 1;
}
