// Draws the portal-links panel's 28 tiles in the client's flat style: a
// rounded square in the colour of the tile's group with a white glyph, and a
// small question badge on the help tiles. Writes the PNGs and weblink.qrc
// into the given folder.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const QColor White(255, 255, 255);
const QColor Badge(240, 140, 30);

using Glyph = std::function<void(QPainter&)>;

// Glyphs are drawn in a 48-unit box, white on the tile.
void Pen(QPainter& p, double width = 3.0)
{
    p.setPen(QPen(White, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Pen and Fill are opposites: this one leaves outlines only, and each undoes the other's
    // setting, so a glyph can switch between them freely.
    p.setBrush(Qt::NoBrush);
}

void Fill(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(White);
}

// Centres the text in the box; the default box is the 36-unit square in the tile's middle.
// Afterwards the font and a white pen stay set on the painter, so a filled shape drawn next needs
// its pen cleared.
void Text(QPainter& p, const QString& text, double size, const QRectF& box = QRectF(6, 6, 36, 36))
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(size));
    p.setFont(font);
    p.setPen(White);
    p.drawText(box, Qt::AlignCenter, text);
}

void Person(QPainter& p, double cx = 24, double scale = 1.0)
{
    Fill(p);
    // Scaling keeps the line y = 24 in place: at scale 0.6 the head's centre moves from 18 to 20.4
    // (10.8 + 9.6) and its radius from 7 to 4.2.
    p.drawEllipse(QPointF(cx, 18 * scale + (1 - scale) * 24), 7 * scale, 7 * scale);
    QPainterPath body;
    body.addRoundedRect(QRectF(cx - 12 * scale, 27 * scale + (1 - scale) * 24, 24 * scale, 12 * scale), 6 * scale,
                        6 * scale);
    p.drawPath(body);
}

void Handset(QPainter& p, double x = 24, double y = 24, double scale = 1.0)
{
    // The receiver is drawn lying flat around the origin. The transforms act on it in reverse
    // order: turned by 45 degrees, then scaled, then moved to (x, y). The restore at the end also
    // gives the caller back its pen and brush.
    p.save();
    p.translate(x, y);
    p.scale(scale, scale);
    p.rotate(-45);
    Fill(p);
    QPainterPath grip;
    grip.moveTo(-13, -2);
    grip.cubicTo(-7, 8, 7, 8, 13, -2);
    grip.lineTo(13, 4);
    grip.cubicTo(7, 14, -7, 14, -13, 4);
    grip.closeSubpath();
    p.drawPath(grip);
    p.drawRoundedRect(QRectF(-17, -6, 8, 11), 3, 3);
    p.drawRoundedRect(QRectF(9, -6, 8, 11), 3, 3);
    p.restore();
}

void Globe(QPainter& p, double cx = 24, double cy = 24, double r = 14)
{
    Pen(p, 2.6);
    p.drawEllipse(QPointF(cx, cy), r, r);
    p.drawEllipse(QRectF(cx - r * 0.45, cy - r, r * 0.9, r * 2));
    p.drawLine(QPointF(cx - r, cy), QPointF(cx + r, cy));
    // A chord at half the radius ends at 0.866 r from the middle, so 0.86 r brings these lines
    // just up to the circle.
    p.drawLine(QPointF(cx - r * 0.86, cy - r * 0.5), QPointF(cx + r * 0.86, cy - r * 0.5));
    p.drawLine(QPointF(cx - r * 0.86, cy + r * 0.5), QPointF(cx + r * 0.86, cy + r * 0.5));
}

void House(QPainter& p)
{
    Fill(p);
    QPainterPath roof;
    roof.moveTo(8, 24);
    roof.lineTo(24, 9);
    roof.lineTo(40, 24);
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawRect(QRectF(13, 23, 22, 16));
    // Translucent black darkens the white below it instead of cutting through to the tile's
    // colour; several other glyphs mark details the same way.
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(QRectF(21, 29, 7, 10));
}

void Bubbles(QPainter& p)
{
    Fill(p);
    p.drawRoundedRect(QRectF(6, 9, 24, 17), 5, 5);
    QPainterPath tail;
    tail.moveTo(11, 25);
    tail.lineTo(9, 32);
    tail.lineTo(17, 25);
    p.drawPath(tail);
    // At 190 of 255 the second bubble lets about a quarter of the ground through and so stands
    // apart from the first.
    p.setBrush(QColor(255, 255, 255, 190));
    p.drawRoundedRect(QRectF(19, 21, 23, 16), 5, 5);
    QPainterPath tail2;
    tail2.moveTo(36, 36);
    tail2.lineTo(39, 42);
    tail2.lineTo(31, 36);
    p.drawPath(tail2);
}

void Lines(QPainter& p)
{
    Pen(p, 3.2);
    for (int i = 0; i < 4; ++i) {
        // With a round cap a point comes out as a dot as wide as the pen, 3.2 units.
        p.drawPoint(QPointF(12, 14 + i * 7));
        p.drawLine(QPointF(18, 14 + i * 7), QPointF(37, 14 + i * 7));
    }
}

void Bars(QPainter& p)
{
    Fill(p);
    // y grows downwards, so a bar starts at 39 minus its height and all four end on the same base
    // line: the tallest, 26, reaches up to 13.
    const double heights[] = {10, 18, 14, 26};
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(9 + i * 8, 39 - heights[i], 6, heights[i]));
}

void Book(QPainter& p)
{
    Fill(p);
    p.drawRoundedRect(QRectF(12, 8, 24, 32), 3, 3);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(QRectF(12, 8, 4, 32));
    Pen(p, 2.2);
    p.setPen(QPen(QColor(0, 0, 0, 90), 2.2));
    p.drawLine(QPointF(20, 16), QPointF(32, 16));
    p.drawLine(QPointF(20, 22), QPointF(30, 22));
}

void Chain(QPainter& p)
{
    Pen(p, 3.4);
    p.save();
    p.translate(24, 24);
    p.rotate(-45);
    // Each link is 18 long and the two share the strip from -1 to 1. The radius of 6 is half the
    // height, which makes the ends half circles.
    p.drawRoundedRect(QRectF(-17, -6, 18, 12), 6, 6);
    p.drawRoundedRect(QRectF(-1, -6, 18, 12), 6, 6);
    p.restore();
}

void Browser(QPainter& p)
{
    Pen(p, 2.8);
    p.drawRoundedRect(QRectF(7, 10, 34, 28), 3, 3);
    Fill(p);
    p.drawRect(QRectF(7, 10, 34, 7));
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawRect(QRectF(12, 22, 10, 10));
    Pen(p, 2.2);
    p.drawLine(QPointF(26, 24), QPointF(36, 24));
    p.drawLine(QPointF(26, 30), QPointF(34, 30));
}

void Card(QPainter& p)
{
    Pen(p, 2.8);
    p.drawRoundedRect(QRectF(6, 11, 36, 26), 3, 3);
    Fill(p);
    p.drawEllipse(QPointF(16, 21), 4, 4);
    p.drawRoundedRect(QRectF(10, 26, 12, 6), 3, 3);
    Pen(p, 2.4);
    p.drawLine(QPointF(26, 19), QPointF(37, 19));
    p.drawLine(QPointF(26, 25), QPointF(37, 25));
    p.drawLine(QPointF(26, 31), QPointF(33, 31));
}

void Lock(QPainter& p)
{
    Pen(p, 3.4);
    // Qt counts arc angles in sixteenths of a degree from three o'clock, counter-clockwise, so
    // this is the upper half. The ellipse's middle is at y = 17, where the two straight legs go
    // on.
    p.drawArc(QRectF(15, 7, 18, 20), 0, 180 * 16);
    p.drawLine(QPointF(15, 17), QPointF(15, 22));
    p.drawLine(QPointF(33, 17), QPointF(33, 22));
    Fill(p);
    p.drawRoundedRect(QRectF(10, 21, 28, 20), 3, 3);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(QPointF(24, 30), 3, 3);
    p.drawRect(QRectF(23, 31, 2, 6));
}

void Boxes(QPainter& p)
{
    Fill(p);
    p.drawRoundedRect(QRectF(8, 25, 15, 14), 2, 2);
    p.drawRoundedRect(QRectF(25, 25, 15, 14), 2, 2);
    p.drawRoundedRect(QRectF(16, 9, 16, 14), 2, 2);
}

void Briefcase(QPainter& p)
{
    Pen(p, 3.0);
    // Drawn first, so that the body, which starts at 15, covers the handle's lower edge at 17.
    p.drawRoundedRect(QRectF(18, 9, 12, 8), 2, 2);
    Fill(p);
    p.drawRoundedRect(QRectF(7, 15, 34, 24), 3, 3);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRect(QRectF(7, 25, 34, 2));
}

void Coins(QPainter& p)
{
    Fill(p);
    // Each bar lies 3 units right of and 8 above the one before (tops at 31, 23 and 15); being 7
    // high, they keep a gap of one unit.
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(9 + i * 3, 31 - i * 8, 24, 7), 3.5, 3.5);
    p.drawEllipse(QPointF(34, 15), 8, 8);
    p.setPen(QPen(QColor(0, 0, 0, 90), 2));
    p.drawLine(QPointF(34, 11), QPointF(34, 19));
}

void Plus(QPainter& p)
{
    Pen(p, 3.0);
    p.drawEllipse(QPointF(24, 24), 15, 15);
    Pen(p, 4.0);
    p.drawLine(QPointF(24, 16), QPointF(24, 32));
    p.drawLine(QPointF(16, 24), QPointF(32, 24));
}

void Tag(QPainter& p)
{
    Fill(p);
    QPainterPath tag;
    tag.moveTo(8, 10);
    tag.lineTo(24, 10);
    tag.lineTo(40, 26);
    tag.lineTo(26, 40);
    tag.lineTo(10, 24);
    tag.closeSubpath();
    p.drawPath(tag);
    Text(p, QStringLiteral("%"), 15, QRectF(14, 16, 22, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawEllipse(QPointF(15, 16), 2.5, 2.5);
}

void MultiCall(QPainter& p)
{
    // At scale 0.6 a figure is 14.4 wide, so the two span 6.8 to 21.2 and 26.8 to 41.2 and stay
    // apart.
    Person(p, 14, 0.6);
    Person(p, 34, 0.6);
    Handset(p, 24, 30, 0.75);
}

void WebCall(QPainter& p)
{
    Globe(p, 20, 20, 12);
    Handset(p, 31, 33, 0.6);
}

// The badge goes over the base glyph, so the base comes first. With its centre at 38, a radius of
// 8.5 and half the pen's width of 2, it ends at 47.5, just inside the 48-unit tile.
void Question(QPainter& p, const Glyph& base)
{
    base(p);
    p.setPen(QPen(White, 2));
    p.setBrush(Badge);
    p.drawEllipse(QPointF(38, 38), 8.5, 8.5);
    Text(p, QStringLiteral("?"), 13, QRectF(30, 30, 16, 16));
}

QColor Darker(const QColor& c)
{
    // A factor of 125 divides the brightness by 1.25: 240 becomes 192.
    return c.darker(125);
}

QImage Render(const QColor& colour, const Glyph& glyph)
{
    const int side = 48;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QLinearGradient ground(0, 0, 0, side);
    ground.setColorAt(0, colour.lighter(112));
    ground.setColorAt(1, Darker(colour));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), 10, 10);
    // The glyph finds the painter without a pen and with the gradient as brush, so it has to set
    // its own before drawing.
    glyph(p);
    p.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    // Text needs Qt's font database, which exists only with a QGuiApplication.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: weblinkicons OUTPUT_DIR\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QColor oxu(45, 140, 240);
    const QColor product(46, 170, 90);
    const QColor account(230, 126, 34);
    const QColor settings(107, 124, 143);
    const QColor help(142, 68, 173);
    struct Tile
    {
        const char* name;
        QColor colour;
        Glyph glyph;
    };
    const auto text = [](const char* t, double size) {
        // Only the pointer is captured, so t has to outlive the tile list; string literals do.
        return [t, size](QPainter& p) { Text(p, QString::fromUtf8(t), size); };
    };
    // The base glyph is copied into the new one, because the argument may be a temporary.
    const auto help_ = [](const Glyph& base) { return [base](QPainter& p) { Question(p, base); }; };
    const Tile tiles[] = {
        {"MyOXU.png", oxu, [](QPainter& p) { Person(p); }},
        {"Homepage.png", oxu, House},
        {"Forum.png", oxu, Bubbles},
        {"FuncIntro.png", oxu, text("i", 26)},
        {"Preferential.png", oxu, Tag},
        {"MultiCall.png", product, MultiCall},
        {"WebCall.png", product, WebCall},
        {"GlobalCall.png", product, [](QPainter& p) { Globe(p); }},
        {"OneCode.png", product, text("1", 28)},
        {"Combo.png", account, Boxes},
        {"Business.png", account, Briefcase},
        {"Balance.png", account, Coins},
        {"Detail.png", account, Lines},
        {"Replenish.png", account, Plus},
        {"Phonebook_48x48.png", settings, Book},
        {"BindNumber.png", settings, Chain},
        {"CustomDomainName.png", settings, text("www", 14)},
        {"CustomWeb.png", settings, Browser},
        {"Profile_48x48.png", settings, Card},
        {"Password_48x48.png", settings, Lock},
        {"HelpCentre.png", help, text("?", 28)},
        {"CallRate.png", help, [](QPainter& p) { Handset(p, 18, 18, 0.6); Bars(p); }},
        {"FunctionRate.png", help, Bars},
        {"MultiCallHelp.png", help, help_(MultiCall)},
        {"WebCallHelp.png", help, help_(WebCall)},
        {"GlobalCallHelp.png", help, help_([](QPainter& p) { Globe(p, 22, 22, 13); })},
        {"OneCodeHelp.png", help, help_(text("1", 26))},
        {"OXUHelp.png", help, help_([](QPainter& p) { Person(p, 22, 0.9); })},
    };
    QStringList files;
    for (const Tile& tile : tiles) {
        const QString name = QString::fromLatin1(tile.name);
        // The first failure ends the run before weblink.qrc is written, so a list written here
        // never names a tile that could not be saved.
        if (!Render(tile.colour, tile.glyph).save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.filePath(name)));
            return 1;
        }
        files << name;
    }
    // Paths in a .qrc count from its own folder, so the bare names are enough while it lies beside
    // the tiles.
    QFile qrc(out.filePath(QStringLiteral("weblink.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write weblink.qrc\n");
        return 1;
    }
    QTextStream s(&qrc);
    s << "<!DOCTYPE RCC>\n<!-- The portal-links panel's tiles, drawn by tools/weblinkicons. -->\n"
         "<RCC version=\"1.0\">\n  <qresource prefix=\"/MainFrame/Resources/weblink\">\n";
    for (const QString& file : files)
        s << "    <file>" << file << "</file>\n";
    s << "  </qresource>\n</RCC>\n";
    return 0;
}
