// Draws the 16 by 16 pictures of the contact list in the client's flat
// style: grey glyphs at rest, blue on a light-blue tile while hovered, dark
// blue on a darker tile while pressed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The client's palette.
const QColor Blue(45, 140, 240);
const QColor BlueDark(26, 111, 209);
const QColor BlueTint(220, 235, 250);
const QColor BlueTintDark(197, 221, 246);
const QColor GreyDark(107, 124, 143);
const QColor White(255, 255, 255);

using Glyph = std::function<void(QPainter&, const QColor&)>;

// Glyphs in a 24-unit grid.
void Bubble(QPainter& p, const QColor& c)
{
    // Glyph functions set their own pen and brush, because Button() leaves its tile's pen and
    // brush on the painter when it has drawn one.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath body;
    body.addRoundedRect(QRectF(2.5, 4, 19, 13), 4.5, 4.5);
    QPainterPath tail;
    tail.moveTo(6.5, 15.5);
    tail.lineTo(5.5, 21.5);
    tail.lineTo(12, 16);
    tail.closeSubpath();
    // The tail starts inside the bubble, at y 15.5 against a lower edge at 17. Uniting the two
    // paths fuses that overlap; left as two subpaths, the default odd-even fill would punch a hole
    // there.
    p.drawPath(body.united(tail));
    p.setBrush(White);
    // Centres fall at x 7.5, 12 and 16.5, so the dots are symmetric about the middle of the grid.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(7.5 + i * 4.5, 10.5), 1.5, 1.5);
}

void Handset(QPainter& p, const QColor& c)
{
    p.save();
    // Moving the origin to the grid's centre before rotating makes the handset turn about (12, 12)
    // and lets the shapes below use coordinates symmetric about zero. The save and restore pair
    // keeps this transform from leaking to the caller.
    p.translate(12, 12);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath grip;
    grip.moveTo(-8.5, -1.0);
    grip.cubicTo(-5.0, 5.2, 5.0, 5.2, 8.5, -1.0);
    grip.lineTo(8.5, 2.6);
    grip.cubicTo(5.0, 8.6, -5.0, 8.6, -8.5, 2.6);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-10.6, -3.6, 5.4, 7.0), 2.0, 2.0);
    p.drawRoundedRect(QRectF(5.2, -3.6, 5.4, 7.0), 2.0, 2.0);
    p.restore();
}

void Mobile(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6.5, 1.5, 11, 21), 2.6, 2.6);
    p.setBrush(White);
    p.drawRoundedRect(QRectF(8.3, 4.2, 7.4, 12.2), 0.8, 0.8);
    p.drawEllipse(QPointF(12, 19.3), 1.35, 1.35);
}

void DeskPhone(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Handset lying on the cradle.
    QPainterPath handset;
    handset.moveTo(2, 9);
    handset.cubicTo(2, 3.5, 22, 3.5, 22, 9);
    handset.lineTo(22, 10.5);
    handset.lineTo(17, 10.5);
    handset.lineTo(16, 8.2);
    handset.cubicTo(13.5, 7.3, 10.5, 7.3, 8, 8.2);
    handset.lineTo(7, 10.5);
    handset.lineTo(2, 10.5);
    handset.closeSubpath();
    p.drawPath(handset);
    // Body with a keypad.
    QPainterPath body;
    body.moveTo(7.5, 11);
    body.lineTo(16.5, 11);
    body.lineTo(21, 21.5);
    body.lineTo(3, 21.5);
    body.closeSubpath();
    p.drawPath(body);
    p.setBrush(White);
    // Two rows of three keys: columns at x 8.8, 12 and 15.2, rows at y 15 and 18.3.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(8.8 + col * 3.2, 15 + row * 3.3), 1.05, 1.05);
}

// Points down when expanded and right when not. The extra flag means it doesn't fit the Glyph
// signature, so Arrow() calls it directly.
void Chevron(QPainter& p, const QColor& c, bool expanded)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath tri;
    if (expanded) {
        tri.moveTo(6, 8.5);
        tri.lineTo(18, 8.5);
        tri.lineTo(12, 16);
    } else {
        tri.moveTo(9, 6);
        tri.lineTo(16.5, 12);
        tri.lineTo(9, 18);
    }
    tri.closeSubpath();
    p.drawPath(tri);
}

QImage Render(const std::function<void(QPainter&)>& draw)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p);
    // The painter has to let go of the image before the return hands it on.
    p.end();
    return image;
}

QImage Button(const Glyph& glyph, const QString& state)
{
    return Render([&](QPainter& p) {
        QColor ink = GreyDark;
        // Zero alpha doubles as the "no tile" mark tested below. Any state other than "hover" and
        // "pressed", such as "norm", keeps the grey ink and gets no tile.
        QColor bg = Qt::transparent;
        if (state == QLatin1String("hover")) {
            ink = Blue;
            bg = BlueTint;
        } else if (state == QLatin1String("pressed")) {
            ink = BlueDark;
            bg = BlueTintDark;
        }
        if (bg.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(0, 0, 16, 16), 3.5, 3.5);
        }
        const double side = 12;
        // The offset comes before the scale so that it counts in whole pixels: the 24-unit grid
        // shrinks by half to 12 pixels and sits at 2 to 14, leaving a margin of 2 on each side.
        // Swapped, the offset would shrink to 1 pixel.
        p.translate(2, 2);
        p.scale(side / 24.0, side / 24.0);
        glyph(p, ink);
    });
}

QImage Arrow(bool expanded)
{
    return Render([&](QPainter& p) {
        // No margin here: the grid covers the full 16 pixels. The divisor must stay floating
        // point, as 16 / 24 in integers would be 0.
        p.scale(16 / 24.0, 16 / 24.0);
        Chevron(p, GreyDark, expanded);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: contacticons OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The first member becomes the start of the file name.
    const std::pair<const char*, Glyph> buttons[] = {
        {"chat", Bubble}, {"call", Handset}, {"cellphone", Mobile}, {"fixedphone", DeskPhone}};
    int failures = 0;
    // A failed write is reported and counted but doesn't stop the run, so the remaining pictures
    // are still written and the exit code becomes 1.
    auto save = [&](const QImage& image, const QString& name) {
        if (!image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            ++failures;
        }
    };
    for (const auto& [stem, glyph] : buttons) {
        // These strings serve both as the states Button() compares against and as part of the file
        // name, as in "chat_16x16_norm.png"; change them in both places together.
        for (const char* state : {"norm", "hover", "pressed"})
            save(Button(glyph, QLatin1String(state)), QStringLiteral("%1_16x16_%2.png").arg(QLatin1String(stem), QLatin1String(state)));
    }
    // "up.png" holds the triangle that points right, for the collapsed state, not one pointing
    // upwards.
    save(Arrow(false), QStringLiteral("up.png"));
    save(Arrow(true), QStringLiteral("down.png"));
    return failures == 0 ? 0 : 1;
}
