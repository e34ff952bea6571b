// Draws the chat-records window's pictures in the client's flat style: solid
// blue glyphs with rounded ends, a folder in warm yellow, white marks on
// coloured discs; every glyph is drawn in a 24-unit grid and scaled. The
// info mark is one of the chat pictures.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

const QColor Blue(45, 140, 240);
const QColor BlueDark(30, 100, 190);
const QColor Folder(240, 190, 70);
const QColor FolderDark(205, 150, 40);
const QColor Red(222, 67, 60);
const QColor Grey(150, 160, 172);
const QColor White(255, 255, 255);

// A triangle pointing left (dir -1) or right (dir 1) centred on x.
void Triangle(QPainter& p, double x, int dir)
{
    QPainterPath path;
    path.moveTo(x + 4.5 * dir, 5.0);
    path.lineTo(x - 4.5 * dir, 12.0);
    path.lineTo(x + 4.5 * dir, 19.0);
    path.closeSubpath();
    p.setPen(QPen(Blue, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Blue);
    p.drawPath(path);
}

void Bar(QPainter& p, double x)
{
    p.setPen(QPen(Blue, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, 5.5), QPointF(x, 18.5));
}

void FirstPage(QPainter& p) { Bar(p, 5.5); Triangle(p, 13.5, -1); }
void PreviousPage(QPainter& p) { Triangle(p, 11.0, -1); }
void NextPage(QPainter& p) { Triangle(p, 13.0, 1); }
void LastPage(QPainter& p) { Triangle(p, 10.5, 1); Bar(p, 18.5); }

// Two arcs chasing each other, each ending in an arrow head.
void Refresh(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(White, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QRectF ring(4.5, 4.5, 15, 15);
    p.drawArc(ring, 30 * 16, 140 * 16);
    p.drawArc(ring, 210 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    auto head = [&p](QPointF tip, QPointF a, QPointF b) {
        QPainterPath path;
        path.moveTo(tip);
        path.lineTo(a);
        path.lineTo(b);
        path.closeSubpath();
        p.drawPath(path);
    };
    head(QPointF(18.8, 5.2), QPointF(20.6, 11.6), QPointF(14.4, 9.6));
    head(QPointF(5.2, 18.8), QPointF(3.4, 12.4), QPointF(9.6, 14.4));
}

void Disc(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(120), 1.0));
    p.setBrush(c);
    p.drawEllipse(QRectF(1.0, 1.0, 22.0, 22.0));
}

// A waste bin: lid with handle, tapered body with two slots.
void Clear(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(White);
    p.drawRoundedRect(QRectF(6.0, 6.5, 12.0, 2.2), 1.0, 1.0);
    p.drawRoundedRect(QRectF(10.0, 4.8, 4.0, 2.2), 0.8, 0.8);
    QPainterPath body;
    body.moveTo(7.3, 9.8);
    body.lineTo(16.7, 9.8);
    body.lineTo(15.8, 19.0);
    body.lineTo(8.2, 19.0);
    body.closeSubpath();
    p.drawPath(body);
    p.setPen(QPen(Red, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.7, 11.8), QPointF(10.9, 17.0));
    p.drawLine(QPointF(13.3, 11.8), QPointF(13.1, 17.0));
}

void ClosedFolder(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(FolderDark);
    QPainterPath back;
    back.addRoundedRect(QRectF(2.0, 5.0, 20.0, 15.0), 2.0, 2.0);
    back.addRoundedRect(QRectF(2.0, 3.5, 8.5, 4.0), 1.5, 1.5);
    p.drawPath(back.simplified());
    p.setBrush(Folder);
    p.drawRoundedRect(QRectF(2.0, 8.0, 20.0, 12.0), 2.0, 2.0);
}

void OpenedFolder(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(FolderDark);
    QPainterPath back;
    back.addRoundedRect(QRectF(2.0, 5.0, 18.0, 15.0), 2.0, 2.0);
    back.addRoundedRect(QRectF(2.0, 3.5, 8.5, 4.0), 1.5, 1.5);
    p.drawPath(back.simplified());
    p.setBrush(White);
    p.drawRect(QRectF(4.5, 7.0, 13.0, 6.0));
    p.setBrush(Folder);
    QPainterPath front;
    front.moveTo(5.5, 10.0);
    front.lineTo(23.0, 10.0);
    front.lineTo(19.5, 20.0);
    front.lineTo(2.0, 20.0);
    front.closeSubpath();
    p.drawPath(front);
}

QImage Render(int size, const std::function<void(QPainter&)>& draw)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: historychaticons OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    struct Picture {
        const char* name;
        int size;
        std::function<void(QPainter&)> draw;
    };
    const Picture pictures[] = {
        {"firstpage.png", 16, FirstPage},
        {"previouspage.png", 16, PreviousPage},
        {"nextpage.png", 16, NextPage},
        {"lastpage.png", 16, LastPage},
        {"refresh_32x32.png", 32, [](QPainter& p) { Disc(p, Blue); Refresh(p); }},
        {"clear_32x32.png", 32, [](QPainter& p) { Disc(p, Red); Clear(p); }},
        {"opened_group.png", 16, OpenedFolder},
        {"closed_group.png", 16, ClosedFolder},
    };
    int failures = 0;
    QString qrc;
    QTextStream qrcText(&qrc);
    qrcText << "<!DOCTYPE RCC>\n<!-- Written by tools/historychaticons; do not edit. -->\n"
            << "<RCC version=\"1.0\">\n  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const Picture& picture : pictures) {
        if (!Render(picture.size, picture.draw).save(out.filePath(QLatin1String(picture.name)), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", picture.name);
            ++failures;
        }
        qrcText << "    <file>" << picture.name << "</file>\n";
    }
    qrcText << "  </qresource>\n</RCC>\n";
    QFile file(out.filePath(QStringLiteral("historyicons.qrc")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write historyicons.qrc\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
