// Draws the 16 by 16 kind pictures of the call records in the client's flat
// style: a handset with an arrow for incoming (green, arrow in), outgoing
// (blue, arrow out) and missed calls (red, broken arrow), and a speech bubble
// for chats.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor Blue(45, 140, 240);
const QColor Green(46, 170, 90);
const QColor Red(222, 67, 60);
const QColor GreyDark(107, 124, 143);
const QColor White(255, 255, 255);

// Glyphs in a 24-unit grid.
void Handset(QPainter& p, const QColor& c)
{
    p.save();
    p.translate(9.0, 15.0);
    p.scale(0.78, 0.78);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath grip;
    grip.moveTo(-8.0, -1.0);
    grip.cubicTo(-4.6, 5.0, 4.6, 5.0, 8.0, -1.0);
    grip.lineTo(8.0, 2.6);
    grip.cubicTo(4.6, 8.4, -4.6, 8.4, -8.0, 2.6);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-10.2, -3.6, 5.2, 7.0), 2.0, 2.0);
    p.drawRoundedRect(QRectF(5.0, -3.6, 5.2, 7.0), 2.0, 2.0);
    p.restore();
}

// A diagonal arrow in the upper right corner; `in` points it at the handset.
void Arrow(QPainter& p, const QColor& c, bool in)
{
    const QPointF outer(22.0, 2.0);
    const QPointF inner(15.0, 9.0);
    const QPointF tip = in ? inner : outer;
    const QPointF tail = in ? outer : inner;
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(tail, tip);
    // Head: two strokes along the axes, away from the tip.
    const double s = in ? 1.0 : -1.0;
    p.drawLine(tip, tip + QPointF(s * 5.5, 0));
    p.drawLine(tip, tip + QPointF(0, -s * 5.5));
}

void MissedMark(QPainter& p, const QColor& c)
{
    // A bent arrow that turns away: the call came and was not taken.
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(13.0, 2.0);
    path.lineTo(17.5, 7.0);
    path.lineTo(22.0, 2.0);
    p.drawPath(path);
    p.drawLine(QPointF(22.0, 2.0), QPointF(18.0, 2.0));
    p.drawLine(QPointF(22.0, 2.0), QPointF(22.0, 6.0));
}

void Bubble(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath body;
    body.addRoundedRect(QRectF(2.0, 3.5, 20, 14), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(6.5, 16.0);
    tail.lineTo(5.0, 22.0);
    tail.lineTo(12.0, 16.5);
    tail.closeSubpath();
    p.drawPath(body.united(tail));
    p.setBrush(White);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(7.0 + i * 5.0, 10.5), 1.6, 1.6);
}

QImage Render(const std::function<void(QPainter&)>& draw)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(16 / 24.0, 16 / 24.0);
    draw(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: historyicons OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::pair<const char*, std::function<void(QPainter&)>> pictures[] = {
        {"incoming.png", [](QPainter& p) { Handset(p, GreyDark); Arrow(p, Green, true); }},
        {"outgoing.png", [](QPainter& p) { Handset(p, GreyDark); Arrow(p, Blue, false); }},
        {"missed.png", [](QPainter& p) { Handset(p, GreyDark); MissedMark(p, Red); }},
        {"chat.png", [](QPainter& p) { Bubble(p, Blue); }},
    };
    int failures = 0;
    for (const auto& [name, draw] : pictures) {
        if (!Render(draw).save(out.filePath(QLatin1String(name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", name);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
