// Draws the profile window's pictures in the client's flat style: one icon
// per page entry (profile, security, privacy) and the fixed-phone and
// cellphone modify buttons in their normal, hover and pressed states. Writes
// the PNGs and profile.qrc into the given folder.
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
const QColor BlueDark(24, 96, 178);
const QColor Green(46, 170, 90);
const QColor Orange(240, 140, 30);
const QColor GreyDark(107, 124, 143);
const QColor White(255, 255, 255);

// Every glyph is drawn in a 24-unit box and scaled to the picture.
QImage Render(int side, const std::function<void(QPainter&)>& draw)
{
    // Premultiplied alpha suits QPainter's blending. A new QImage holds uninitialised memory, so
    // the fill must come before any drawing.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(side / 24.0, side / 24.0);
    draw(p);
    // Ends painting before the image is handed back, so the painter no longer holds it.
    p.end();
    return image;
}

void Person(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(12, 8), 4.6, 4.6);
    QPainterPath body;
    body.moveTo(3.5, 22);
    body.cubicTo(3.5, 15, 8, 13.5, 12, 13.5);
    body.cubicTo(16, 13.5, 20.5, 15, 20.5, 22);
    body.closeSubpath();
    p.setBrush(BlueDark);
    p.drawPath(body);
}

void Padlock(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(GreyDark, 2.2, Qt::SolidLine, Qt::RoundCap));
    QPainterPath shackle;
    shackle.moveTo(7.5, 11);
    shackle.lineTo(7.5, 7.5);
    // Qt counts angles counter-clockwise from three o'clock, so this starts at the left point
    // (7.5, 7.5), where the line has just ended, and a sweep of -180 runs over the top to (16.5,
    // 7.5).
    shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
    shackle.lineTo(16.5, 11);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    // Drawn after the shackle, so that its top edge at 10.5 hides the shackle's ends at 11.
    p.drawRoundedRect(QRectF(4.5, 10.5, 15, 11), 2, 2);
    p.setBrush(White);
    // The slot below starts at this circle's centre, so the two merge into one keyhole.
    p.drawEllipse(QPointF(12, 15), 1.6, 1.6);
    p.drawRect(QRectF(11.3, 15, 1.4, 3.6));
}

void Shield(QPainter& p)
{
    QPainterPath shield;
    shield.moveTo(12, 2);
    shield.lineTo(20.5, 5);
    // The two curves mirror each other about x = 12 and meet in the point at the bottom.
    shield.cubicTo(20.5, 13, 17.5, 19, 12, 22);
    shield.cubicTo(6.5, 19, 3.5, 13, 3.5, 5);
    shield.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawPath(shield);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(White, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(8, 12);
    tick.lineTo(11, 15);
    tick.lineTo(16.5, 8.5);
    p.drawPath(tick);
}

// The round plate behind a modify button's glyph; its shade tells the state.
void Plate(QPainter& p, int state)
{
    // Indexed by state, which must be 0, 1 or 2 for normal, hover and pressed, the order of the
    // names in main.
    const QColor fills[] = {QColor(236, 242, 250), QColor(206, 226, 250), QColor(160, 196, 238)};
    p.setPen(QPen(state == 0 ? QColor(190, 204, 222) : Blue, 1.0));
    p.setBrush(fills[state]);
    // The half-unit inset keeps the 1-unit outline inside the picture: it covers 0 to 1 and 23 to
    // 24, whole pixels at 24 pixels a side.
    p.drawRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
}

void Pencil(QPainter& p)
{
    // Built upright around the origin with its tip down, then turned clockwise, so the tip at (0,
    // 5.2) lands near (13.3, 20.7), pointing to the lower left. The restore keeps this transform
    // from reaching later drawing.
    p.save();
    p.translate(17, 17);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(Orange);
    p.drawRect(QRectF(-1.4, -5.5, 2.8, 8));
    QPainterPath tip;
    tip.moveTo(-1.4, 2.5);
    tip.lineTo(1.4, 2.5);
    tip.lineTo(0, 5.2);
    tip.closeSubpath();
    p.setBrush(GreyDark);
    p.drawPath(tip);
    p.restore();
}

void DeskPhone(QPainter& p, int state)
{
    // The plate goes first and the pencil last, since each covers what lies below it.
    Plate(p, state);
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(4, 9, 13, 9), 2, 2);
    p.setBrush(BlueDark);
    p.drawRoundedRect(QRectF(3, 5, 15, 3.4), 1.7, 1.7);
    p.setBrush(White);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(6.2 + col * 3.2, 10.8 + row * 3.2, 1.8, 1.8));
    Pencil(p);
}

void CellPhone(QPainter& p, int state)
{
    Plate(p, state);
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(6.5, 3, 9, 17), 2, 2);
    p.setBrush(QColor(190, 226, 255));
    p.drawRect(QRectF(8, 5, 6, 9));
    p.setBrush(White);
    p.drawEllipse(QPointF(11, 17), 1.1, 1.1);
    Pencil(p);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options out of argc and argv here, so the count and argv[1] are read only
    // afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: profileicons OUTPUT_DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    // Also succeeds when the folder already exists, so the tool can be run again over its earlier
    // output.
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    struct Picture
    {
        QString name;
        std::function<void(QPainter&)> draw;
    };
    // The order here is also the order of the entries in profile.qrc.
    QList<Picture> pictures = {
        {QStringLiteral("personal.png"), Person},
        {QStringLiteral("security.png"), Padlock},
        {QStringLiteral("privacy.png"), Shield},
    };
    const char* const states[] = {"normal", "hover", "pressed"};
    for (int state = 0; state < 3; ++state) {
        // The state is captured by value because the function runs only in the later loop, when
        // this loop's variable is gone.
        pictures.append({QStringLiteral("ModifyPhone_%1.png").arg(QLatin1String(states[state])),
                         [state](QPainter& p) { DeskPhone(p, state); }});
        pictures.append({QStringLiteral("ModifyCellphone_%1.png").arg(QLatin1String(states[state])),
                         [state](QPainter& p) { CellPhone(p, state); }});
    }
    QStringList files;
    for (const Picture& picture : pictures) {
        // A failure ends the run before profile.qrc is written; pictures saved so far stay in the
        // folder.
        if (!Render(24, picture.draw).save(out.filePath(picture.name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(picture.name)));
            return 1;
        }
        // Only the bare name is kept, as resource paths are relative to the .qrc file, which lies
        // in the same folder.
        files << picture.name;
    }
    QFile qrc(out.filePath(QStringLiteral("profile.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write profile.qrc\n");
        return 1;
    }
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<!-- The profile window's pictures, drawn by tools/profileicons. -->\n"
         "<RCC version=\"1.0\">\n  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const QString& file : files)
        s << "    <file>" << file << "</file>\n";
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
