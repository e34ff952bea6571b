// Draws the settings window's pictures in the client's flat style: a white
// gear for the window's header band and one icon per page entry (general, network,
// audio, VoIP, hot keys, e-box). Writes the PNGs and settings.qrc into the
// given folder.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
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
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Pen widths scale too: at 32 pixels a side, one unit becomes 1.33 pixels.
    p.scale(side / 24.0, side / 24.0);
    draw(p);
    p.end();
    return image;
}

// Draws the body first and then its centre hole. A fully transparent hole colour means cutting
// through the body to the empty background; another colour is painted on top.
void Gear(QPainter& p, const QColor& body, const QColor& hole)
{
    QPainterPath gear;
    const QPointF c(12, 12);
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between tooth (radius 10.5) and gap (radius 8). Step
    // 0 draws the tooth's edge from (22.5, 12) to about (21.7, 16.0); step 1 begins at the same
    // angle on radius 8, about (19.4, 15.1), so the line to it forms the tooth's flank.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = (i * M_PI) / teeth;
        const double a1 = ((i + 1) * M_PI) / teeth;
        const double r = i % 2 == 0 ? 10.5 : 8.0;
        const QPointF p0 = c + QPointF(r * std::cos(a0), r * std::sin(a0));
        const QPointF p1 = c + QPointF(r * std::cos(a1), r * std::sin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    // Supplies the last flank, from (20, 12) back out to (22.5, 12).
    gear.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(gear);
    // Painting a transparent colour normally would leave the body as it is. Clear mode erases
    // whatever the shape covers, so the black brush below never shows; it needs an image with an
    // alpha channel.
    if (hole.alpha() == 0)
        p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(hole.alpha() == 0 ? QColor(Qt::black) : hole);
    p.drawEllipse(c, 3.6, 3.6);
    // Sets the default mode rather than the one the caller had, so later drawing blends normally.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void General(QPainter& p)
{
    // Three sliders.
    p.setPen(QPen(GreyDark, 2.0, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(3, 5 + i * 7), QPointF(21, 5 + i * 7));
    // The white rim sets each knob off from its track.
    p.setPen(QPen(White, 1.4));
    p.setBrush(Blue);
    // One x position per slider, from top to bottom; the count must match the loop.
    const double knobs[] = {8, 16, 11};
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(knobs[i], 5 + i * 7), 3.2, 3.2);
}

void Network(QPainter& p)
{
    p.setPen(QPen(Blue, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    // As tall as the outer circle and on the same centre, so the two touch at top and bottom.
    p.drawEllipse(QRectF(7.5, 2.5, 9, 19));
    p.drawLine(QPointF(2.5, 12), QPointF(21.5, 12));
    p.drawLine(QPointF(12, 2.5), QPointF(12, 21.5));
    // At 5 units from the centre the circle spans about 3.9 to 20.1, so these ends lie within its
    // 1.8-unit stroke.
    p.drawLine(QPointF(4.2, 7), QPointF(19.8, 7));
    p.drawLine(QPointF(4.2, 17), QPointF(19.8, 17));
}

void Audio(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    QPainterPath speaker;
    speaker.moveTo(3, 9);
    speaker.lineTo(7, 9);
    speaker.lineTo(12, 4.5);
    speaker.lineTo(12, 19.5);
    speaker.lineTo(7, 15);
    speaker.lineTo(3, 15);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Blue, 1.8, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree: from -50, a sweep of 100 ends at +50, which centres
    // the wave on three o'clock, facing away from the speaker.
    p.drawArc(QRectF(9, 8, 8, 8), -50 * 16, 100 * 16);
    p.drawArc(QRectF(7, 4.5, 15, 15), -50 * 16, 100 * 16);
}

void Handset(QPainter& p, const QColor& c)
{
    p.save();
    // Off centre to the lower left, which leaves the upper right corner to the arcs in VoIP. Those
    // are drawn afterwards in plain grid units and rely on the restore below.
    p.translate(10, 14);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath grip;
    grip.moveTo(-7.0, -1.0);
    grip.cubicTo(-4.0, 4.4, 4.0, 4.4, 7.0, -1.0);
    grip.lineTo(7.0, 2.2);
    grip.cubicTo(4.0, 7.4, -4.0, 7.4, -7.0, 2.2);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-9.0, -3.2, 4.6, 6.2), 1.8, 1.8);
    p.drawRoundedRect(QRectF(4.4, -3.2, 4.6, 6.2), 1.8, 1.8);
    p.restore();
}

void VoIP(QPainter& p)
{
    Handset(p, Green);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Blue, 1.7, Qt::SolidLine, Qt::RoundCap));
    // Both rectangles are centred on (17, 6), giving quarter circles of radius 5 and 2.5 that run
    // from three o'clock up to twelve.
    p.drawArc(QRectF(12, 1, 10, 10), 0, 90 * 16);
    p.drawArc(QRectF(14.5, 3.5, 5, 5), 0, 90 * 16);
}

void Hotkeys(QPainter& p)
{
    p.setPen(QPen(BlueDark, 1.4));
    p.setBrush(White);
    p.drawRoundedRect(QRectF(1.5, 5, 21, 14), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    // Keys start every 3.4 units and are 2.2 wide, so the last column ends at 4 + 13.6 + 2.2 =
    // 19.8, inside the case. The second row ends at 13.2, above the long key at 14.4.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(4 + col * 3.4, 7.6 + row * 3.4, 2.2, 2.2));
    p.setBrush(Blue);
    p.drawRect(QRectF(6, 14.4, 12, 2.2));
}

void EBox(QPainter& p)
{
    // A desk telephone box.
    p.setPen(Qt::NoPen);
    p.setBrush(GreyDark);
    p.drawRoundedRect(QRectF(2, 9, 20, 12), 2.5, 2.5);
    p.setBrush(Orange);
    // Ends at y = 8, leaving a 1-unit gap above the box.
    p.drawRoundedRect(QRectF(4, 3, 16, 5), 2.5, 2.5);
    p.setBrush(White);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(6.5 + col * 4, 11.5 + row * 4, 2.4, 2.4));
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the argument check, as Qt removes the options it recognises from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settingsicons OUTPUT_DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // Each entry carries its own size, since the gear is larger than the page icons; the function
    // member holds plain functions and lambdas alike.
    struct Picture
    {
        const char* name;
        int side;
        std::function<void(QPainter&)> draw;
    };
    const Picture pictures[] = {
        // White, for the blue header band of the window.
        {"settings.png", 32, [](QPainter& p) { Gear(p, White, Qt::transparent); }},
        {"general.png", 24, General},
        {"network.png", 24, Network},
        {"audio.png", 24, Audio},
        {"voip.png", 24, VoIP},
        {"hotkeys.png", 24, Hotkeys},
        {"F3.png", 24, EBox},
    };
    QStringList files;
    for (const Picture& picture : pictures) {
        const QString name = QString::fromLatin1(picture.name);
        // The first failure stops the run, leaving earlier pictures in place and settings.qrc not
        // yet written.
        if (!Render(picture.side, picture.draw).save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        files << name;
    }
    QFile qrc(out.filePath(QStringLiteral("settings.qrc")));
    // Opening with WriteOnly alone empties an existing file, so entries from an earlier run do not
    // linger.
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write settings.qrc\n");
        return 1;
    }
    // Buffers its text and writes out the rest when destroyed at the return, before the file
    // declared above it closes.
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<!-- The settings window's pictures, drawn by tools/settingsicons. -->\n"
         "<RCC version=\"1.0\">\n  <qresource prefix=\"/MainFrame/Resources\">\n";
    for (const QString& file : files)
        s << "    <file>" << file << "</file>\n";
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
