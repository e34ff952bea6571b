// Draws the chat emoticons: flat, 24 x 24, drawn at four times the size and
// scaled down so that the edges are smooth. Writes the pictures and
// "emoticons.xml" into the folder given on the command line.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Drawing code works in units of the final 24-pixel size; render() multiplies by kScale, giving a
// 96 by 96 working image.
constexpr int kSize = 24;
constexpr int kScale = 4;

const QColor kSkin(0xFF, 0xCC, 0x4D);
const QColor kSkinEdge(0xE8, 0xA8, 0x2A);
const QColor kFeature(0x66, 0x45, 0x00);
const QColor kRed(0xE8, 0x45, 0x4A);
const QColor kPink(0xF7, 0x8F, 0xA0);
const QColor kBlue(0x5D, 0xAD, 0xEC);
const QColor kGreen(0x4C, 0xB0, 0x5A);
const QColor kWhite(0xFF, 0xFF, 0xFF);

using Painter = std::function<void(QPainter&)>;

// One emoticon: the name gives both the picture's file name and the XML attribute, the text is the
// code written beside it, and paint draws it in the 24-unit grid. Names must be unique, since a
// duplicate would overwrite the earlier picture.
struct Icon
{
    QString name;
    QString text;
    Painter paint;
};

QPen stroke(const QColor& c, qreal width = 1.4)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws the head that the other features go on top of, so it has to come first. With its 1-unit
// outline it reaches from 1 to 23, just inside the grid.
void face(QPainter& p, const QColor& fill = kSkin)
{
    // The standard skin has its own edge colour; another fill, such as the red of "angry", gets a
    // darker shade of itself.
    p.setPen(QPen(fill == kSkin ? kSkinEdge : fill.darker(125), 1.0));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
}

// Here y is the middle of the eyes, not their top: the default 9.5 gives ovals from 7.9 to 11.1.
// The pair is symmetric about x 12.
void dotEyes(QPainter& p, qreal y = 9.5)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kFeature);
    p.drawEllipse(QRectF(7, y - 1.6, 2.6, 3.2));
    p.drawEllipse(QRectF(14.4, y - 1.6, 2.6, 3.2));
}

// Angles are in degrees, with 0 at three o'clock and positive values running counterclockwise.
// Thus 0 with a span of 180 is the upper half of the ellipse, and 180 with 180 the lower half. The
// call leaves a coloured pen and no brush behind, so set the brush again before filling a shape.
void arc(QPainter& p, const QRectF& r, int startDeg, int spanDeg, const QColor& c = kFeature, qreal w = 1.4)
{
    p.setPen(stroke(c, w));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree.
    p.drawArc(r, startDeg * 16, spanDeg * 16);
}

void smileMouth(QPainter& p)
{
    // Sweeps from 200 to 340 degrees through the bottom of the ellipse, so the lowest point is at
    // y 17 and the ends turn up.
    arc(p, QRectF(7, 8, 10, 9), 200, 140);
}

// Replaces the pen but leaves the brush alone, unlike arc().
void line(QPainter& p, QPointF a, QPointF b, const QColor& c = kFeature, qreal w = 1.4)
{
    p.setPen(stroke(c, w));
    p.drawLine(a, b);
}

// Runs from the bottom tip up the left side to the notch, a quarter of the way down, then back
// along the mirrored right side. The control points lie partly outside the rectangle to round out
// the lobes.
QPainterPath heartPath(const QRectF& r)
{
    QPainterPath path;
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    path.moveTo(x + w / 2, y + h);
    path.cubicTo(x - w * 0.1, y + h * 0.55, x + w * 0.05, y - h * 0.1, x + w / 2, y + h * 0.25);
    path.cubicTo(x + w * 0.95, y - h * 0.1, x + w * 1.1, y + h * 0.55, x + w / 2, y + h);
    return path;
}

// Ten corners, 36 degrees apart, alternate between the outer and the inner radius.
QPainterPath starPath(QPointF c, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? inner : outer;
        // Starting at minus 90 degrees puts the first tip at the top, because y grows downwards.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        // The first corner opens the path and the others extend it.
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

// The order of this table is the order of the entries in the XML file. Within an entry, shapes are
// painted back to front, and pen and brush carry over from one step to the next, so moving a step
// can change its colour as well as what it covers.
std::vector<Icon> icons()
{
    return {
        {"smile", ":)", [](QPainter& p) { face(p); dotEyes(p); smileMouth(p); }},
        {"laugh", ":D", [](QPainter& p) {
             face(p); dotEyes(p, 9);
             QPainterPath mouth; mouth.moveTo(6.5, 13); mouth.lineTo(17.5, 13);
             // The arc begins at angle 0 of its ellipse, which is (17.5, 13), exactly where the
             // line ended. The negative span takes it clockwise through the bottom to (6.5, 13),
             // making a half disc.
             mouth.arcTo(QRectF(6.5, 7.5, 11, 11), 0, -180); mouth.closeSubpath();
             p.setPen(Qt::NoPen); p.setBrush(kFeature); p.drawPath(mouth);
             p.setBrush(kRed); p.drawEllipse(QRectF(9.5, 15.6, 5, 2.6));
         }},
        {"wink", ";)", [](QPainter& p) {
             face(p);
             // The open eye repeats the left oval of dotEyes() at its default height; the other
             // eye is an upper half arc.
             p.setPen(Qt::NoPen); p.setBrush(kFeature); p.drawEllipse(QRectF(7, 7.9, 2.6, 3.2));
             arc(p, QRectF(13.8, 8, 4, 3.4), 0, 180); smileMouth(p);
         }},
        {"sad", ":(", [](QPainter& p) { face(p); dotEyes(p); arc(p, QRectF(7.5, 14.5, 9, 6), 20, 140); }},
        {"tongue", ":P", [](QPainter& p) {
             face(p); dotEyes(p);
             p.setPen(Qt::NoPen); p.setBrush(kPink); p.drawRoundedRect(QRectF(10.5, 14, 5, 5.5), 2.4, 2.4);
             // Drawn after the tongue so that the mouth line covers its top edge.
             line(p, {7.5, 14.5}, {16.5, 14.5});
         }},
        {"surprise", ":O", [](QPainter& p) {
             face(p); dotEyes(p, 8.5);
             arc(p, QRectF(6.8, 4.2, 3.2, 2), 20, 140, kFeature, 1.0);
             arc(p, QRectF(14, 4.2, 3.2, 2), 20, 140, kFeature, 1.0);
             p.setPen(Qt::NoPen); p.setBrush(kFeature); p.drawEllipse(QRectF(9.6, 13.2, 4.8, 5.6));
         }},
        {"cry", "T_T", [](QPainter& p) {
             face(p);
             line(p, {6.8, 9.5}, {10, 9.5}); line(p, {14, 9.5}, {17.2, 9.5});
             p.setPen(Qt::NoPen); p.setBrush(kBlue);
             // The tears start one unit below the closed eyes and run down over the cheeks.
             p.drawRoundedRect(QRectF(7.4, 10.5, 2.2, 8), 1.1, 1.1);
             p.drawRoundedRect(QRectF(14.4, 10.5, 2.2, 8), 1.1, 1.1);
             arc(p, QRectF(10, 15.5, 4, 3), 20, 140);
         }},
        {"angry", ":@", [](QPainter& p) {
             face(p, QColor(0xF2, 0x6B, 0x4F));
             line(p, {6.5, 6.8}, {10.2, 8.4}); line(p, {17.5, 6.8}, {13.8, 8.4});
             // The eyes sit lower than usual, with their tops at 8.9, to clear the brows that end
             // at 8.4.
             dotEyes(p, 10.5); arc(p, QRectF(8, 15, 8, 5), 20, 140);
         }},
        {"cool", "8-)", [](QPainter& p) {
             face(p);
             p.setPen(Qt::NoPen); p.setBrush(QColor(0x29, 0x2F, 0x33));
             p.drawRoundedRect(QRectF(5, 7.5, 6.2, 4.4), 1.6, 1.6);
             p.drawRoundedRect(QRectF(12.8, 7.5, 6.2, 4.4), 1.6, 1.6);
             line(p, {10, 8.6}, {14, 8.6}, QColor(0x29, 0x2F, 0x33), 1.2);
             p.setBrush(QColor(255, 255, 255, 110)); p.drawRect(QRectF(6, 8.3, 1.6, 1.2));
             p.drawRect(QRectF(13.8, 8.3, 1.6, 1.2));
             smileMouth(p);
         }},
        {"neutral", ":|", [](QPainter& p) { face(p); dotEyes(p); line(p, {8, 15.5}, {16, 15.5}); }},
        {"blush", ":$", [](QPainter& p) {
             face(p);
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xF5, 0x80, 0x70, 170));
             p.drawEllipse(QRectF(4, 11.5, 4.5, 3)); p.drawEllipse(QRectF(15.5, 11.5, 4.5, 3));
             arc(p, QRectF(6.8, 8, 3.4, 3), 0, 180); arc(p, QRectF(13.8, 8, 3.4, 3), 0, 180);
             arc(p, QRectF(9, 12, 6, 4.5), 200, 140);
         }},
        {"kiss", ":*", [](QPainter& p) {
             face(p);
             arc(p, QRectF(6.8, 8.5, 3.4, 3), 180, 180); arc(p, QRectF(13.8, 8.5, 3.4, 3), 180, 180);
             // Two right-hand half arcs, one above the other, form pursed lips shaped like a 3.
             arc(p, QRectF(10, 13.2, 3, 2.4), 270, 180); arc(p, QRectF(10, 15.4, 3, 2.4), 270, 180);
             p.setPen(Qt::NoPen); p.setBrush(kRed); p.drawPath(heartPath(QRectF(15.5, 13, 5, 4.6)));
         }},
        {"happy", "^_^", [](QPainter& p) {
             face(p);
             arc(p, QRectF(6.6, 8, 3.8, 3.8), 20, 140); arc(p, QRectF(13.6, 8, 3.8, 3.8), 20, 140);
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xF5, 0x80, 0x70, 120));
             p.drawEllipse(QRectF(4.5, 12, 3.5, 2.4)); p.drawEllipse(QRectF(16, 12, 3.5, 2.4));
             smileMouth(p);
         }},
        {"sleepy", "-_-", [](QPainter& p) {
             face(p);
             line(p, {6.8, 10}, {10.2, 10}); line(p, {13.8, 10}, {17.2, 10}); line(p, {10, 16}, {14, 16});
             // The pixel size is in grid units and is enlarged with the rest by the painter's
             // scale, so the letter is 24 pixels high in font size on the working image.
             QFont f; f.setPixelSize(6); f.setBold(true); p.setFont(f); p.setPen(kBlue);
             p.drawText(QPointF(16.5, 6.5), QStringLiteral("z"));
         }},
        {"confused", ":S", [](QPainter& p) {
             face(p); dotEyes(p);
             QPainterPath w; w.moveTo(7.5, 15.5);
             // The control points on both sides of (12, 15.5) lie on one straight line through it,
             // so the wave passes from crest to trough without a kink.
             w.cubicTo(9.5, 13.5, 10.5, 13.5, 12, 15.5); w.cubicTo(13.5, 17.5, 14.5, 17.5, 16.5, 15.5);
             p.setPen(stroke(kFeature)); p.setBrush(Qt::NoBrush); p.drawPath(w);
         }},
        {"angel", "O:)", [](QPainter& p) {
             // Squeezes the face to make room for the halo: its upper edge moves from 1.5 to about
             // 2.6, while the lower edge stays near 22.5. The restore is needed before the halo,
             // whose coordinates are in the plain grid.
             p.save(); p.translate(0, 1.2); p.scale(1, 0.95); face(p); dotEyes(p, 11); arc(p, QRectF(7, 9.5, 10, 9), 200, 140); p.restore();
             p.setPen(QPen(QColor(0xF5, 0xC5, 0x18), 1.5)); p.setBrush(Qt::NoBrush);
             p.drawEllipse(QRectF(6.5, 0.6, 11, 3));
         }},
        {"heart", "(heart)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kRed); p.drawPath(heartPath(QRectF(1.5, 2.5, 21, 19)));
             p.setBrush(QColor(255, 255, 255, 90)); p.drawEllipse(QRectF(6, 7, 3.5, 2.5));
         }},
        {"brokenheart", "(broken)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kRed.darker(110));
             p.drawPath(heartPath(QRectF(1.5, 2.5, 21, 19)));
             // The crack begins just below the heart's notch, which this rectangle puts at (12,
             // 7.25).
             QPainterPath crack; crack.moveTo(12, 7.6); crack.lineTo(10.5, 11); crack.lineTo(13.4, 13.2);
             crack.lineTo(11.2, 17); p.setPen(stroke(kWhite, 1.6)); p.setBrush(Qt::NoBrush); p.drawPath(crack);
         }},
        {"yes", "(yes)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kGreen); p.drawEllipse(QRectF(2, 2, 20, 20));
             QPainterPath tick; tick.moveTo(7, 12.5); tick.lineTo(10.5, 16); tick.lineTo(17, 8.5);
             p.setPen(stroke(kWhite, 2.4)); p.setBrush(Qt::NoBrush); p.drawPath(tick);
         }},
        {"no", "(no)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kRed); p.drawEllipse(QRectF(2, 2, 20, 20));
             line(p, {8, 8}, {16, 16}, kWhite, 2.4); line(p, {16, 8}, {8, 16}, kWhite, 2.4);
         }},
        {"rose", "(rose)", [](QPainter& p) {
             // The stem goes first so that the petals hide its upper end.
             line(p, {12, 12}, {12, 22}, kGreen, 1.8);
             p.setPen(Qt::NoPen); p.setBrush(kGreen);
             p.drawEllipse(QRectF(12.5, 15, 5, 2.8));
             p.setBrush(QColor(0xE0, 0x3A, 0x55));
             // Five petals, 72 degrees apart, starting at the top. With a radius of 3.2 on a
             // circle of 3.4 they overlap their neighbours but leave a small opening in the
             // middle, which the darker disc below covers.
             for (int i = 0; i < 5; ++i) {
                 const qreal a = -M_PI / 2 + i * 2 * M_PI / 5;
                 p.drawEllipse(QPointF(12 + 3.4 * std::cos(a), 8 + 3.4 * std::sin(a)), 3.2, 3.2);
             }
             p.setBrush(QColor(0xB8, 0x22, 0x3E)); p.drawEllipse(QPointF(12, 8), 2.4, 2.4);
         }},
        {"gift", "(gift)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(QColor(0x8E, 0x6C, 0xD8));
             p.drawRoundedRect(QRectF(4, 10, 16, 11), 1.5, 1.5);
             p.setBrush(QColor(0xA5, 0x86, 0xE8)); p.drawRoundedRect(QRectF(3, 7, 18, 4), 1.2, 1.2);
             p.setBrush(QColor(0xFF, 0xCC, 0x4D)); p.drawRect(QRectF(10.8, 7, 2.4, 14));
             // The loops of the bow are three-quarter arcs that mirror each other: the left one is
             // open at its lower right, the right one at its lower left.
             arc(p, QRectF(7.5, 3.5, 5, 4), 0, 270, QColor(0xFF, 0xCC, 0x4D), 1.6);
             arc(p, QRectF(11.5, 3.5, 5, 4), -90, 270, QColor(0xFF, 0xCC, 0x4D), 1.6);
         }},
        {"cake", "(cake)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xC9, 0x8B, 0x5A)); p.drawRoundedRect(QRectF(4, 12, 16, 9), 1.5, 1.5);
             p.setBrush(kPink); p.drawRoundedRect(QRectF(4, 11, 16, 4), 1.5, 1.5);
             p.setBrush(kBlue); p.drawRect(QRectF(11, 5.5, 2, 5.5));
             p.setBrush(QColor(0xFF, 0xA7, 0x26)); p.drawEllipse(QRectF(10.8, 1.8, 2.4, 3.6));
         }},
        {"coffee", "(coffee)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kWhite.darker(104));
             p.drawRoundedRect(QRectF(4, 10, 12, 10), 2.5, 2.5);
             // Starting at minus 90 with a span of 180 draws the right half only, which makes a
             // handle.
             arc(p, QRectF(13.5, 11.5, 6, 5.5), -90, 180, kWhite.darker(115), 1.8);
             p.setBrush(QColor(0x7B, 0x4A, 0x2A)); p.drawEllipse(QRectF(5, 9.2, 10, 2.4));
             arc(p, QRectF(7, 3, 3, 5), 90, 180, QColor(0xA0, 0xA8, 0xB0), 1.1);
             arc(p, QRectF(10.5, 3, 3, 5), 90, 180, QColor(0xA0, 0xA8, 0xB0), 1.1);
             line(p, {2.5, 20.5}, {17.5, 20.5}, QColor(0xB0, 0xB8, 0xC0), 1.2);
         }},
        {"beer", "(beer)", [](QPainter& p) {
             arc(p, QRectF(13.5, 9.5, 6, 7), -90, 180, QColor(0xE0, 0x9E, 0x1E), 1.8);
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xF5, 0xB7, 0x2F)); p.drawRoundedRect(QRectF(5, 7, 10, 14), 1.5, 1.5);
             QPainterPath foam;
             foam.addEllipse(QRectF(4.3, 4, 4.5, 4.5)); foam.addEllipse(QRectF(7.8, 3.2, 4.5, 4.5));
             foam.addEllipse(QRectF(11, 4, 4.5, 4.5)); foam.addRect(QRectF(5, 6, 10, 2.5));
             p.setPen(QPen(QColor(0xD9, 0xC8, 0x9E), 0.8)); p.setBrush(QColor(0xFF, 0xF7, 0xE6));
             // Merges the three bubbles and the strip into one outline. Without it, the pen would
             // trace the edges inside the foam and the overlaps would be subject to the odd-even
             // fill.
             p.drawPath(foam.simplified());
         }},
        {"sun", "(sun)", [](QPainter& p) {
             // Eight rays, 45 degrees apart, run from 7.5 to 10 units off the centre. The disc's
             // radius is 5.5, so a gap remains even after the round caps add 0.9 to each end.
             for (int i = 0; i < 8; ++i) {
                 const qreal a = i * M_PI / 4;
                 line(p, {12 + 7.5 * std::cos(a), 12 + 7.5 * std::sin(a)}, {12 + 10 * std::cos(a), 12 + 10 * std::sin(a)},
                      QColor(0xFF, 0xA7, 0x26), 1.8);
             }
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xFF, 0xC1, 0x2E)); p.drawEllipse(QPointF(12, 12), 5.5, 5.5);
         }},
        {"moon", "(moon)", [](QPainter& p) {
             QPainterPath disk; disk.addEllipse(QRectF(3, 3, 18, 18));
             QPainterPath bite; bite.addEllipse(QRectF(9, 0.5, 16, 16));
             // Cutting the second circle out of the first leaves the rest of the picture
             // transparent; painting over it would need a background colour.
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xF6, 0xD3, 0x5B)); p.drawPath(disk.subtracted(bite));
         }},
        {"star", "(star)", [](QPainter& p) {
             p.setPen(QPen(QColor(0xF0, 0xA8, 0x10), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             // The centre is below 12 because a five-pointed star reaches less far down than up:
             // its tips span about 2.8 to 20.9, which is roughly centred in the grid.
             p.setBrush(QColor(0xFF, 0xCC, 0x33)); p.drawPath(starPath({12, 12.8}, 10, 4.3));
         }},
        {"music", "(music)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(kBlue.darker(115));
             p.drawEllipse(QRectF(3.5, 15.5, 6, 4.6)); p.drawEllipse(QRectF(13.5, 13.5, 6, 4.6));
             p.drawRect(QRectF(7.8, 5, 1.8, 13)); p.drawRect(QRectF(17.8, 3, 1.8, 13));
             // The beam's ends match the left edge of the first stem and the right edge of the
             // second, 17.8 plus 1.8, so nothing sticks out.
             QPainterPath beam; beam.moveTo(7.8, 5); beam.lineTo(19.6, 3); beam.lineTo(19.6, 6.5); beam.lineTo(7.8, 8.5);
             beam.closeSubpath(); p.drawPath(beam);
         }},
        {"idea", "(idea)", [](QPainter& p) {
             p.setPen(Qt::NoPen); p.setBrush(QColor(0xFF, 0xD5, 0x4F)); p.drawEllipse(QRectF(5.5, 2, 13, 13));
             // Bridges the round bulb and its base, overlapping the bulb so that no seam shows.
             p.drawRect(QRectF(9, 12, 6, 4));
             p.setBrush(QColor(0x90, 0x9A, 0xA5)); p.drawRoundedRect(QRectF(8.8, 16, 6.4, 4.6), 1.2, 1.2);
             p.setBrush(QColor(0x70, 0x7A, 0x85)); p.drawRect(QRectF(10.2, 20.4, 3.6, 1.6));
             p.setBrush(QColor(255, 255, 255, 140)); p.drawEllipse(QRectF(8.5, 5, 3, 3));
         }},
    };
}

QImage render(const Painter& paint)
{
    QImage big(kSize * kScale, kSize * kScale, QImage::Format_ARGB32_Premultiplied);
    // The image starts with undefined pixels, and what the emoticon doesn't cover has to stay
    // transparent.
    big.fill(Qt::transparent);
    {
        // The inner block ends the painter's life before the image is read for scaling.
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(kScale, kScale);
        paint(p);
    }
    // Smooth scaling blends the enlarged pixels, about 16 for each final one, which softens the
    // edges beyond what antialiasing alone gives.
    return big.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    // Needed even without a window: the "sleepy" picture draws text, and Qt's fonts require the
    // application object.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: emoticongen <output folder>\n";
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Also succeeds when the folder already exists, so repeated runs are fine.
    if (!QDir().mkpath(out)) {
        QTextStream(stderr) << "cannot create " << out << "\n";
        return 1;
    }
    QFile xml(out + QStringLiteral("/emoticons.xml"));
    if (!xml.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream(stderr) << "cannot write " << xml.fileName() << "\n";
        return 1;
    }
    // Declared after the file, so it is destroyed first and flushes its buffered text while the
    // file is still open.
    QTextStream s(&xml);
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<emoticons>\n";
    for (const Icon& icon : icons()) {
        const QString file = icon.name + QStringLiteral(".png");
        // The first failure ends the run, by which time the XML may already hold earlier entries.
        // Only an exit code of 0 means that the list and its pictures are complete.
        if (!render(icon.paint).save(out + u'/' + file, "PNG")) {
            QTextStream(stderr) << "cannot write " << file << "\n";
            return 1;
        }
        // Only the text is escaped. The name and the file name go in as they are, so keep quotes,
        // ampersands and angle brackets out of the names in icons().
        s << "  <icon name=\"" << icon.name << "\"><text>" << icon.text.toHtmlEscaped() << "</text><object>" << file
          << "</object></icon>\n";
    }
    s << "</emoticons>\n";
    return 0;
}
