// Draws the pictures of the contact card and the search window in the
// client's flat style: the tab button's three backgrounds (tiles repeated
// across the button) and the 64 by 64 search picture.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

// The client's palette.
const QColor Blue(45, 140, 240);
const QColor BlueDark(26, 111, 209);
const QColor BlueTint(220, 235, 250);
const QColor Hover(219, 243, 251);
const QColor Line(190, 210, 228);
const QColor White(255, 255, 255);

QImage Render(int w, int h, const std::function<void(QPainter&)>& draw)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw(p);
    p.end();
    return image;
}

// A tab tile: a soft vertical gradient with a rule along the bottom.
QImage TabTile(const QColor& top, const QColor& bottom, const QColor& rule, int ruleHeight)
{
    return Render(8, 25, [&](QPainter& p) {
        QLinearGradient g(0, 0, 0, 25);
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(QRect(0, 0, 8, 25), g);
        p.fillRect(QRect(0, 25 - ruleHeight, 8, ruleHeight), rule);
    });
}

// A person card under a magnifying glass.
QImage SearchPicture()
{
    return Render(64, 64, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(BlueTint);
        p.drawRoundedRect(QRectF(4, 8, 44, 36), 6, 6);
        p.setBrush(Blue);
        p.drawEllipse(QPointF(18, 21), 6, 6);
        QPainterPath body;
        body.moveTo(8, 38);
        body.cubicTo(8, 28, 28, 28, 28, 38);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(160, 190, 220));
        p.drawRoundedRect(QRectF(31, 16, 12, 3), 1.5, 1.5);
        p.drawRoundedRect(QRectF(31, 23, 9, 3), 1.5, 1.5);

        // The glass: a ring with a light lens and a handle.
        const QPointF centre(42, 40);
        p.setBrush(QColor(255, 255, 255, 170));
        p.drawEllipse(centre, 12, 12);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(BlueDark, 4.5));
        p.drawEllipse(centre, 12, 12);
        p.setPen(QPen(BlueDark, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(51, 49), QPointF(59, 57));
        p.setPen(QPen(White, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(centre.x() - 8, centre.y() - 8, 16, 16), 100 * 16, 60 * 16);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: contactcardicons OUTPUT_DIR\n");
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
    save(TabTile(QColor(250, 252, 254), QColor(232, 240, 247), Line, 1), "btn_normal.png");
    save(TabTile(QColor(236, 248, 253), Hover, Line, 1), "btn_hover.png");
    save(TabTile(White, QColor(245, 250, 253), Blue, 3), "btn_checked.png");
    save(SearchPicture(), "advanced_search.png");
    return failures == 0 ? 0 : 1;
}
