// Writes the crash reporter's 64 by 64 logo: the client's speech-bubble logo
// with a small warning badge, in the icon set's palette.
#include "tools/icongen/iconpainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fellwicklogo <file.png>\n");
        return 2;
    }
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icons::BeginGlyph(p, QRectF(0, 0, 64, 64));
    icons::LogoBubble(p, icons::colour::BlueLight, icons::colour::BlueDark, icons::colour::White);

    // The badge at the bottom right: an amber disc with an exclamation mark.
    p.save();
    p.translate(13.5, 13.5);
    p.scale(10.0 / 24.0, 10.0 / 24.0);
    p.setPen(QPen(icons::colour::White, 2.4));
    p.setBrush(icons::colour::Amber);
    p.drawEllipse(QPointF(12, 12), 11, 11);
    icons::ExclamationMark(p, icons::colour::White);
    p.restore();
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
