/*
 * Builds the list of pictures and animations the icon set consists of, each as a name, a pixel
 * size and a function that paints it. The factories here only wrap their arguments in a closure;
 * painting happens later, when somebody calls that closure with a painter and a size. Two
 * coordinate systems are in use: drawings that call BeginGlyph work in a grid centred on (12, 12),
 * while the others measure in pixels of the picture. Pictures with several states pass the state
 * as a string, which must match both the file name and the comparisons in the function that picks
 * the colours.
 */
#include "tools/icongen/catalogue.h"

#include "tools/icongen/iconpainter.h"

#include <QPainterPath>

#include <cmath>

namespace icons {
namespace {

using Draw = std::function<void(QPainter&, const QSize&)>;

// A glyph centred in a picture, occupying `fraction` of its side.
Draw Glyph(std::function<void(QPainter&)> glyph, double fraction = 1.0)
{
    // The glyph and the fraction are captured by value because the closure outlives this call.
    return [glyph, fraction](QPainter& p, const QSize& s) {
        // The square is sized from the width alone and then centred both ways. A fraction of 0.5
        // in a 16 by 16 picture gives a side of 8 and a margin of 4.
        const double side = s.width() * fraction;
        BeginGlyph(p, QRectF((s.width() - side) / 2, (s.height() - side) / 2, side, side));
        glyph(p);
    };
}

// ---- window frame --------------------------------------------------------

const int kBandHeight = 38;

// Paints one piece of the title strip. The colours change only with y, so the pieces of 12, 4 and
// 12 pixels meet without a visible joint as long as they share one height.
void TitleBand(QPainter& p, const QSize& s)
{
    p.fillRect(QRect(QPoint(0, 0), s), VerticalGradient(0, s.height(), QColor(72, 160, 246), QColor(38, 128, 228)));
    // This highlight is translucent and takes its tone from the gradient, so it has to come after
    // that fill.
    p.fillRect(QRect(0, 0, s.width(), 1), QColor(255, 255, 255, 60));
    p.fillRect(QRect(0, s.height() - 1, s.width(), 1), QColor(24, 104, 196));
}

// Title-bar button 24 by 18: a glyph on a state background.
enum class TitleGlyph { Close, Min, Max, Restore };
enum class State { Normal, Hover, Press };

// Paints in pixels, not in the glyph grid: the offsets below count from the centre, which is (12,
// 9) for a 24 by 18 button.
Draw TitleButton(TitleGlyph glyph, State state)
{
    return [glyph, state](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor bg = Qt::transparent;
        // Close turns solid red, while the other buttons lay a translucent white (hover) or dark
        // blue (press) over whatever is behind them. The normal state keeps the transparent value,
        // which the alpha test below turns into no background at all.
        if (glyph == TitleGlyph::Close)
            bg = state == State::Hover ? colour::Red : state == State::Press ? colour::RedDark : bg;
        else
            bg = state == State::Hover ? QColor(255, 255, 255, 56) : state == State::Press ? QColor(0, 40, 90, 70) : bg;
        if (bg.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 3, 3);
        }
        const QColor ink(255, 255, 255, state == State::Normal ? 235 : 255);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(s.width() / 2.0, s.height() / 2.0);
        switch (glyph) {
        case TitleGlyph::Close:
            p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
            p.drawLine(c + QPointF(4, -4), c + QPointF(-4, 4));
            break;
        case TitleGlyph::Min:
            p.drawLine(c + QPointF(-4.5, 3.5), c + QPointF(4.5, 3.5));
            break;
        case TitleGlyph::Max:
            p.drawRoundedRect(QRectF(c.x() - 4.5, c.y() - 4.5, 9, 9), 1.2, 1.2);
            break;
        case TitleGlyph::Restore:
            // The front window is an outline without a fill, so it can't hide anything behind it.
            // The back window is therefore an open line that stops short of the front one instead
            // of a second full rectangle.
            p.drawRoundedRect(QRectF(c.x() - 4.8, c.y() - 2.2, 7, 7), 1.2, 1.2);
            p.drawPolyline(QPolygonF({c + QPointF(-2.2, -2.6), c + QPointF(-2.2, -4.8), c + QPointF(4.8, -4.8),
                                      c + QPointF(4.8, 2.2), c + QPointF(2.6, 2.2)}));
            break;
        }
    };
}

// ---- button slices (20 high) ---------------------------------------------

struct SliceColours {
    QColor top;
    QColor bottom;
};

// Any name other than the three tested, "normal" included, gets the normal colours.
SliceColours ButtonColours(const QString& state)
{
    if (state == QLatin1String("hover"))
        return {QColor(104, 184, 255), QColor(56, 150, 245)};
    if (state == QLatin1String("press"))
        return {QColor(28, 118, 218), QColor(22, 100, 190)};
    if (state == QLatin1String("disable"))
        return {QColor(206, 213, 220), QColor(178, 188, 198)};
    return {QColor(78, 166, 255), QColor(32, 132, 238)};
}

// part: 0 left, 1 middle, 2 right.
Draw ButtonSlice(const QString& state, int part)
{
    return [state, part](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        const SliceColours c = ButtonColours(state);
        p.setPen(Qt::NoPen);
        p.setBrush(VerticalGradient(0, s.height(), c.top, c.bottom));
        // The middle piece has straight sides and the same gradient as the ends, so it continues
        // them at every height.
        if (part == 1) {
            p.drawRect(QRectF(0, 0, s.width(), s.height()));
            return;
        }
        // A rounded end: the rounded rectangle is twice as wide and clipped.
        const QRectF body = part == 0 ? QRectF(0, 0, s.width() * 2 + 4, s.height())
                                      : QRectF(-s.width() - 4, 0, s.width() * 2 + 4, s.height());
        // With a width of 4 the left body runs from 0 to 12 and the right one from -8 to 4. The
        // corners at the far end then lie outside the picture, and only the outer side looks
        // rounded.
        p.drawRoundedRect(body, 3.5, 3.5);
    };
}

// ---- status --------------------------------------------------------------

Draw StatusDot(const QColor& fill, std::function<void(QPainter&)> mark)
{
    // The white disc of radius 11.5 goes first, so that the coloured one of radius 10 leaves a rim
    // of 1.5 units that sets the dot off from its surroundings.
    return Glyph([fill, mark](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour::White);
        p.drawEllipse(QPointF(12, 12), 11.5, 11.5);
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // An empty std::function throws when called, and Logo's default argument is such an empty
        // mark, hence the test.
        if (mark)
            mark(p);
    });
}

// Two clock hands that share the point (12, 12.5). The presence dot and the logo badge both use
// them, so a change here alters both pictures.
void LeaveHands(QPainter& p)
{
    p.setPen(QPen(colour::White, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(12, 12.5), QPointF(12, 6.5));
    p.drawLine(QPointF(12, 12.5), QPointF(16.2, 14.5));
}

// A white disc inside StatusDot's fill of radius 10 leaves a coloured ring 5.4 units wide.
void HiddenMark(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour::White);
    p.drawEllipse(QPointF(12, 12), 4.6, 4.6);
}

// Logo with a presence badge at the bottom right.
Draw Logo(const QColor& top, const QColor& bottom, const QColor& badge = QColor(),
          std::function<void(QPainter&)> badgeMark = {})
{
    return [=](QPainter& p, const QSize& s) {
        BeginGlyph(p, QRectF(0, 0, s.width(), s.height()));
        LogoBubble(p, top, bottom, colour::White);
        // A default-constructed QColor is invalid, which is how callers ask for the plain logo.
        if (!badge.isValid())
            return;
        p.save();
        p.translate(14.2, 14.2);
        p.scale(9.6 / 24.0, 9.6 / 24.0);
        // StatusDot is drawn at 24 by 24 and shrunk by the scale above to 9.6 units, so the badge
        // covers 14.2 to 23.8 on both axes. Going through StatusDot keeps the badge the same as
        // the picture in the status menu.
        StatusDot(badge, badgeMark)(p, QSize(24, 24));
        p.restore();
    };
}

// ---- message pictures (64 by 64) -----------------------------------------

Draw Badge64(const QColor& light, const QColor& dark, std::function<void(QPainter&, const QColor&)> mark)
{
    // Paints from back to front: a faint halo of radius 11.6, the shaded disc of radius 9.6, then
    // the mark in white.
    return [=](QPainter& p, const QSize& s) {
        BeginGlyph(p, QRectF(0, 0, s.width(), s.height()));
        p.setPen(Qt::NoPen);
        QColor halo = light;
        halo.setAlpha(48);
        p.setBrush(halo);
        p.drawEllipse(QPointF(12, 12), 11.6, 11.6);
        p.setBrush(VerticalGradient(2, 22, light, dark));
        p.drawEllipse(QPointF(12, 12), 9.6, 9.6);
        p.save();
        // Shrinks the mark about the centre rather than the origin. Painter transforms act on a
        // point in reverse order, so x = 22 becomes 10, then 6.2, then 18.2, while 12 stays at 12.
        p.translate(12, 12);
        p.scale(0.62, 0.62);
        p.translate(-12, -12);
        mark(p, colour::White);
        p.restore();
    };
}

void WarningTriangle(QPainter& p, const QSize& s)
{
    BeginGlyph(p, QRectF(0, 0, s.width(), s.height()));
    QPainterPath tri;
    tri.moveTo(12, 2.4);
    tri.lineTo(22.4, 20.6);
    tri.lineTo(1.6, 20.6);
    tri.closeSubpath();
    // The outline is 2.2 units wide with round joins, which softens the three corners of a path
    // that is itself sharp.
    p.setPen(QPen(QColor(232, 140, 20), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(VerticalGradient(2, 21, QColor(255, 196, 64), QColor(245, 150, 30)));
    p.drawPath(tri);
    p.save();
    // The mark's centre moves down from 12 to 13.6, where the triangle is wide enough to hold it.
    // At a scale of 0.55 the grid's height then covers 7.0 to 20.2, inside the triangle's 2.4 to
    // 20.6.
    p.translate(12, 13.6);
    p.scale(0.55, 0.55);
    p.translate(-12, -12);
    ExclamationMark(p, colour::White);
    p.restore();
}

// ---- main bar switchers (32 by 32) ---------------------------------------

Draw Switcher(std::function<void(QPainter&, const QColor&)> glyph, const QString& state)
{
    // "normal" has no branch: it keeps the grey ink and the transparent background, as would a
    // misspelt state. The three "cur" states put white ink on a blue plate, the others put darker
    // ink on a tint or on nothing.
    return [glyph, state](QPainter& p, const QSize& s) {
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor bg = Qt::transparent;
        QColor ink = colour::GreyDark;
        if (state == QLatin1String("hover")) {
            bg = colour::BlueTint;
            ink = colour::Blue;
        } else if (state == QLatin1String("press")) {
            bg = colour::BlueTintDark;
            ink = colour::BlueDark;
        } else if (state == QLatin1String("cur")) {
            bg = colour::Blue;
            ink = colour::White;
        } else if (state == QLatin1String("cur_hover")) {
            bg = colour::BlueLight;
            ink = colour::White;
        } else if (state == QLatin1String("cur_press")) {
            bg = colour::BlueDark;
            ink = colour::White;
        }
        // The plate is measured in pixels, so it must be painted before BeginGlyph sets up the
        // grid for the glyph.
        if (bg.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 7, 7);
        }
        // For a 32 pixel picture the glyph gets a side of 19.84 and a margin of 6.08 all round.
        const double side = s.width() * 0.62;
        BeginGlyph(p, QRectF((s.width() - side) / 2, (s.height() - side) / 2, side, side));
        glyph(p, ink);
    };
}

// ---- avatars -------------------------------------------------------------

QColor AvatarColour(int index)
{
    static const QColor palette[] = {
        QColor(45, 140, 240), QColor(46, 184, 114), QColor(245, 166, 35), QColor(229, 72, 77),
        QColor(142, 100, 226), QColor(0, 172, 193), QColor(236, 98, 158), QColor(96, 125, 139),
        QColor(255, 122, 69), QColor(63, 81, 181), QColor(124, 179, 66), QColor(141, 110, 99),
    };
    // Since 7 and 12 have no common factor, twelve indices in a row from a multiple of 12 meet
    // every colour once. The second term shifts the sequence by one for each further dozen: index
    // 1 gives entry 7, index 13 gives (91 + 1) % 12 = 8. The index must not be negative, or the
    // remainder could be too.
    return palette[(index * 7 + index / 12) % 12];
}

// Every portrait is a face of its own: skin tone, hair style and colour,
// shirt and glasses follow from the index, so no two pictures of the set look
// alike. The second group stands on rounded squares; the service staff of the
// last group wear a headset.
Draw Avatar(int index)
{
    // The layers are painted from back to front and later ones cover earlier ones, so the order of
    // the blocks below matters: hair fall, shirt, neck, face, hair, eyes, glasses, headset.
    return [index](QPainter& p, const QSize& s) {
        BeginGlyph(p, QRectF(0, 0, s.width(), s.height()));
        static const QColor skins[] = {QColor(255, 220, 185), QColor(241, 194, 150), QColor(224, 172, 120),
                                       QColor(190, 130, 85),  QColor(140, 92, 60)};
        static const QColor hairs[] = {QColor(40, 32, 30),   QColor(96, 60, 38),  QColor(168, 108, 52),
                                       QColor(226, 186, 96), QColor(176, 176, 180), QColor(186, 62, 40)};
        static const QColor shirts[] = {QColor(255, 255, 255), QColor(52, 64, 84), QColor(250, 214, 90),
                                        QColor(236, 240, 244), QColor(40, 120, 90)};
        // Spreads the index over 32 bits, so that neighbours differ in several features. The
        // arithmetic is unsigned because the product is meant to wrap. Each feature starts at a
        // different bit: index 1 gives 0x9E3779B1, hence skin 4, hair 1, shirt 3, style 1 (long)
        // and no glasses. Index 0 gives 0, hence the first entry of each table, short hair and
        // glasses. The result depends on nothing but the index, so changing the factor, a shift or
        // a table's length gives existing portraits new faces.
        const unsigned mix = unsigned(index) * 2654435761u;
        const QColor skin = skins[(mix >> 8) % 5];
        const QColor hair = hairs[(mix >> 12) % 6];
        const QColor shirt = shirts[(mix >> 16) % 5];
        const int style = int((mix >> 20) % 5);
        const bool glasses = (mix >> 24) % 4 == 0;
        const QColor base = AvatarColour(index);

        QPainterPath shape;
        // This range has to agree with the one listed in Catalogue; all other indices get a
        // circle.
        if (index >= 101 && index <= 120)
            shape.addRoundedRect(QRectF(0.5, 0.5, 23, 23), 5, 5);
        else
            shape.addEllipse(QPointF(12, 12), 11.5, 11.5);
        p.setPen(Qt::NoPen);
        p.setBrush(VerticalGradient(0, 24, base.lighter(125), base));
        p.drawPath(shape);
        // From here on everything is cut to the background shape. The shirt relies on it, because
        // its path starts below the grid at y = 25.
        p.setClipPath(shape);

        // Long hair falls behind the shoulders.
        if (style == 1) {
            p.setBrush(hair);
            p.drawRoundedRect(QRectF(5.6, 5.0, 12.8, 14.5), 5.5, 5.5);
        }
        // Shoulders and neck.
        QPainterPath body;
        body.moveTo(3, 25);
        body.cubicTo(3, 19.5, 7, 17.6, 12, 17.6);
        body.cubicTo(17, 17.6, 21, 19.5, 21, 25);
        body.closeSubpath();
        p.setBrush(shirt);
        p.drawPath(body);
        // The neck is a shade darker than the face, so the chin stands out. It overlaps the shirt
        // below, and the face drawn next covers its upper end.
        p.setBrush(skin.darker(112));
        p.drawRoundedRect(QRectF(10.2, 14.5, 3.6, 4.2), 1.2, 1.2);
        // Face and ears.
        p.setBrush(skin);
        p.drawEllipse(QPointF(7.3, 11.2), 1.1, 1.5);
        p.drawEllipse(QPointF(16.7, 11.2), 1.1, 1.5);
        p.drawEllipse(QRectF(7.4, 5.6, 9.2, 11.2));
        // Hair on top.
        p.setBrush(hair);
        // Each hair outline starts at the left temple, goes over the crown and returns along the
        // hairline to its first point, so it can be filled as a closed shape.
        QPainterPath top;
        switch (style) {
        case 0: // short
        case 1: // long (its fall is drawn above)
            top.moveTo(7.2, 10.4);
            top.cubicTo(6.8, 5.0, 10.0, 4.2, 12.0, 4.3);
            top.cubicTo(14.2, 4.2, 17.3, 5.2, 16.8, 10.4);
            top.cubicTo(15.6, 8.0, 13.0, 7.4, 10.6, 7.8);
            top.cubicTo(9.0, 8.1, 7.9, 9.0, 7.2, 10.4);
            break;
        case 2: // bun
            // The bun is painted at once, while the cap waits for drawPath after the switch and so
            // covers the bun's lower edge.
            p.drawEllipse(QPointF(12, 3.9), 2.3, 2.0);
            top.moveTo(7.3, 10.0);
            top.cubicTo(7.0, 5.4, 10.0, 4.8, 12.0, 4.8);
            top.cubicTo(14.0, 4.8, 17.0, 5.4, 16.7, 10.0);
            top.cubicTo(15.0, 7.6, 9.0, 7.6, 7.3, 10.0);
            break;
        case 3: // spiky
            top.moveTo(7.2, 9.6);
            top.lineTo(7.4, 5.6);
            top.lineTo(9.0, 6.4);
            top.lineTo(10.2, 3.8);
            top.lineTo(11.8, 5.8);
            top.lineTo(13.4, 3.6);
            top.lineTo(14.6, 6.0);
            top.lineTo(16.6, 5.2);
            top.lineTo(16.8, 9.6);
            top.cubicTo(14.6, 7.6, 9.4, 7.6, 7.2, 9.6);
            break;
        default: // side parting
            top.moveTo(7.1, 11.0);
            top.cubicTo(6.6, 5.2, 10.4, 4.4, 12.6, 4.5);
            top.cubicTo(15.6, 4.6, 17.4, 6.6, 16.9, 10.0);
            top.cubicTo(15.2, 7.2, 11.6, 7.8, 9.6, 6.8);
            top.cubicTo(9.0, 8.2, 8.0, 9.4, 7.1, 11.0);
            break;
        }
        p.drawPath(top);
        // Eyes and smile.
        p.setBrush(QColor(45, 40, 40));
        p.drawEllipse(QPointF(10.3, 11.2), 0.62, 0.72);
        p.drawEllipse(QPointF(13.7, 11.2), 0.62, 0.72);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(150, 70, 60), 0.6, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc from 200 to 340 degrees passes through 270, the bottom, and so curves up at both
        // ends.
        p.drawArc(QRectF(10.4, 11.8, 3.2, 2.4), 200 * 16, 140 * 16);
        if (glasses) {
            // The brush is still off from the smile, so the lenses stay clear and the eyes show
            // through. The bridge from 11.8 to 12.2 just joins them: 10.3 + 1.5 and 13.7 - 1.5.
            p.setPen(QPen(QColor(40, 40, 48), 0.5));
            p.drawEllipse(QPointF(10.3, 11.2), 1.5, 1.3);
            p.drawEllipse(QPointF(13.7, 11.2), 1.5, 1.3);
            p.drawLine(QPointF(11.8, 11.1), QPointF(12.2, 11.1));
        }
        if (index >= 201) {
            // Service staff wear a headset.
            p.setPen(QPen(QColor(50, 56, 66), 1.1, Qt::SolidLine, Qt::RoundCap));
            // The headband runs from 10 to 170 degrees, over the top of the head.
            p.drawArc(QRectF(6.4, 3.4, 11.2, 11.0), 10 * 16, 160 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(50, 56, 66));
            p.drawRoundedRect(QRectF(5.8, 9.6, 2.2, 3.4), 0.9, 0.9);
            p.drawRoundedRect(QRectF(16.0, 9.6, 2.2, 3.4), 0.9, 0.9);
            p.setPen(QPen(QColor(50, 56, 66), 0.6, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // The microphone arm starts at 180 degrees, within the left ear piece, and follows the
            // cheek down to 260 degrees, close to the bottom of the arc.
            p.drawArc(QRectF(6.8, 9.0, 6.0, 6.8), 180 * 16, 80 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(50, 56, 66));
            p.drawEllipse(QPointF(11.3, 15.6), 0.7, 0.6);
        }
    };
}

// ---- about box background ------------------------------------------------

void AboutBackground(QPainter& p, const QSize& s)
{
    // A blue banner over a light panel: the box's labels (name, version,
    // maker, from x 160 and y 170 on, in the default dark text) sit on the
    // panel, right of the logo.
    p.setRenderHint(QPainter::Antialiasing, true);
    // A fixed height in pixels, on which the gradients, the clip and the panel below all depend.
    // It does not follow the height of the picture.
    const int bannerHeight = 140;
    QLinearGradient banner(0, 0, s.width(), bannerHeight);
    banner.setColorAt(0.0, QColor(66, 156, 246));
    banner.setColorAt(1.0, QColor(24, 98, 196));
    p.fillRect(QRect(0, 0, s.width(), bannerHeight), banner);
    p.save();
    // The largest ring has a radius of 200 around y = 20 and would run far into the panel without
    // this clip.
    p.setClipRect(QRect(0, 0, s.width(), bannerHeight));
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) {
        // The rings grow fainter outwards, with alpha from 30 down to 10 in steps of 5. More than
        // six rings would bring the alpha to zero and below.
        p.setPen(QPen(QColor(255, 255, 255, 30 - i * 5), 16));
        const double r = 40 + i * 40;
        p.drawEllipse(QPointF(s.width() - 60, 20), r, r);
    }
    p.restore();
    p.fillRect(QRect(0, bannerHeight, s.width(), s.height() - bannerHeight),
               VerticalGradient(bannerHeight, s.height(), colour::White, colour::BlueTint));
    // A faint dark line over the panel's first two rows, painted after the panel so that it reads
    // as the banner's shadow.
    p.fillRect(QRect(0, bannerHeight, s.width(), 2), QColor(0, 40, 100, 40));
    p.save();
    p.translate(72, 160);
    // The logo fills 64 by 64 pixels from (72, 160), so it ends at x = 136, left of the labels.
    // The division needs the 24.0: in whole numbers 64 / 24 would be 2 and the logo 48 pixels
    // wide.
    p.scale(64 / 24.0, 64 / 24.0);
    LogoBubble(p, colour::BlueLight, colour::BlueDark, colour::White);
    p.restore();
}

// ---- sign-in page --------------------------------------------------------

// The keyboard on the password box's button, on the pixel grid so the small
// keys stay sharp.
void KeyboardButton(QPainter& p, const QSize& s)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel offsets centre the one-pixel outline on whole pixels. In a 19 by 20 picture
    // the body spans 0.5 to 18.5 across and 3.5 to 16.5 down.
    const QRectF body(0.5, 3.5, s.width() - 1.0, s.height() - 7.0);
    p.setPen(QPen(colour::BlueDark, 1.0));
    p.setBrush(VerticalGradient(body.top(), body.bottom(), colour::White, colour::BlueTint));
    p.drawRoundedRect(body, 2.5, 2.5);
    // The keys are two pixels wide with gaps of one, so smoothing is switched off for them once
    // the rounded body is done.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::GreyDark);
    // Five keys at a step of 3 take 4 * 3 + 2 = 14 pixels. For a width of 19 the whole-number
    // division gives a left edge of 2.
    const int left = (s.width() - 14) / 2;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRect(left + col * 3, 6 + row * 3, 2, 2));
    p.drawRect(QRect(left + 2, 12, 10, 2)); // space bar
}

// Background of the sign-in page's Login and Cancel buttons, tiled over the
// whole button: near the style sheet's own colour for the state, so the
// button reads the same where the picture is not drawn.
Draw LoginButtonFill(const QColor& base)
{
    // The colour varies only from top to bottom, so copies set side by side show no seams.
    return [base](QPainter& p, const QSize& s) {
        p.fillRect(QRect(QPoint(0, 0), s), VerticalGradient(0, s.height(), base.lighter(118), base.darker(106)));
        p.fillRect(QRect(0, 0, s.width(), 1), QColor(255, 255, 255, 70));
    };
}

// Blends two colours, with t from 0 (all `from`) to 1 (all `to`). Adding 0.5 before the cut to int
// rounds to the nearest value: 10 to 20 at 0.25 is 12.5 and becomes 13. Alpha is not carried over,
// the result is opaque.
QColor Mix(const QColor& from, const QColor& to, double t)
{
    auto m = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QColor(m(from.red(), to.red()), m(from.green(), to.green()), m(from.blue(), to.blue()));
}

// The sign-in wait: twelve dots round a ring; the leading dot moves one step
// a frame and the ones behind it fade and shrink.
void WaitingSpinner(QPainter& p, const QSize& s, int frame)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const int dots = 12;
    const QPointF centre(s.width() / 2.0, s.height() / 2.0);
    const double ring = s.width() * 0.36;
    const double radius = s.width() * 0.078;
    for (int i = 0; i < dots; ++i) {
        // In C++ the remainder of a negative number is negative or zero, so 12 is added and the
        // remainder taken again. Frame 0 with dot 3 gives -3, then 9: that dot led nine steps ago.
        const int age = ((frame - i) % dots + dots) % dots; // 0: the leading dot
        const double t = 1.0 - double(age) / dots;
        // Dot 0 sits at the top because of the -90 degrees, and since y grows downwards, higher
        // numbers follow clockwise.
        const double angle = (-90.0 + i * 360.0 / dots) * M_PI / 180.0;
        // Squaring t makes the colour fade faster than the size shrinks: at t = 0.5 the colour has
        // only a quarter of the blue left, while the radius is still 77.5 percent.
        p.setBrush(Mix(colour::BlueTintDark, colour::Blue, t * t));
        const double r = radius * (0.55 + 0.45 * t);
        p.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * ring, r, r);
    }
}

} // namespace

// The spinner has twelve dots and moves one a frame, so twelve frames make one full turn and the
// last leads back to the first without a jump. At 80 ms each a turn takes 0.96 seconds.
std::vector<Animation> Animations()
{
    // Shown near the top of the sign-in page, where its background is a pale blue.
    return {
        {QStringLiteral("waitingLogin.gif"), {64, 64}, 12, 80, QColor(216, 240, 248), WaitingSpinner},
    };
}

std::vector<Picture> Catalogue()
{
    std::vector<Picture> set;
    // Appends one entry. The draw function is taken by value and moved into the list, so a
    // factory's result is not copied again here.
    auto add = [&set](const QString& name, QSize size, Draw draw) { set.push_back({name, size, std::move(draw)}); };

    // Program logo and its presence variants (window icon, title bar, tray).
    add("logo.png", {24, 24}, Logo(colour::BlueLight, colour::BlueDark));
    add("logo_gray.png", {24, 24}, Logo(QColor(190, 198, 206), QColor(140, 151, 163)));
    add("logo_busy.png", {24, 24}, Logo(colour::BlueLight, colour::BlueDark, colour::Red,
                                        [](QPainter& p) { Bar(p, colour::White, 3.4); }));
    add("logo_hide.png", {24, 24}, Logo(colour::BlueLight, colour::BlueDark, colour::Grey, HiddenMark));
    add("logo_leave.png", {24, 24}, Logo(colour::BlueLight, colour::BlueDark, colour::Amber, LeaveHands));
    add("none.png", {24, 24}, [](QPainter&, const QSize&) {});

    // Presence pictures of the status menu.
    add("state_online.png", {16, 16}, StatusDot(colour::Green, [](QPainter& p) { Check(p, colour::White, 3.0); }));
    add("state_offline.png", {16, 16}, StatusDot(colour::Grey, HiddenMark));
    add("state_busy.png", {16, 16}, StatusDot(colour::Red, [](QPainter& p) { Bar(p, colour::White, 3.4); }));
    add("state_leave.png", {16, 16}, StatusDot(colour::Amber, LeaveHands));

    // Framed window: title strip and title-bar buttons.
    add("bk_left.png", {12, kBandHeight}, TitleBand);
    add("bk_mid.png", {4, kBandHeight}, TitleBand);
    add("bk_right.png", {12, kBandHeight}, TitleBand);
    // The first column becomes the file name, the second picks the drawing. The two differ for
    // "normal", which is the restore button, so its resting picture is called normal_normal.png.
    const std::pair<const char*, TitleGlyph> titleButtons[] = {
        {"close", TitleGlyph::Close}, {"min", TitleGlyph::Min}, {"max", TitleGlyph::Max}, {"normal", TitleGlyph::Restore}};
    const std::pair<const char*, State> titleStates[] = {{"normal", State::Normal}, {"hover", State::Hover}, {"press", State::Press}};
    for (const auto& [stem, glyph] : titleButtons)
        for (const auto& [suffix, state] : titleStates)
            add(QStringLiteral("%1_%2.png").arg(QLatin1String(stem), QLatin1String(suffix)), {24, 18}, TitleButton(glyph, state));

    // Slice buttons and push-button backgrounds.
    for (const char* state : {"normal", "hover", "press", "disable"}) {
        // The same string forms the file name and selects the colours in ButtonColours, so a
        // renamed state has to be changed there too.
        const QString s = QLatin1String(state);
        add(s + "Left.png", {4, 20}, ButtonSlice(s, 0));
        add(s + "Mid.png", {4, 20}, ButtonSlice(s, 1));
        add(s + "Right.png", {4, 20}, ButtonSlice(s, 2));
    }

    // Message and notice pictures.
    auto info = [](QPainter& p, const QColor& c) { InfoMark(p, c); };
    // Two names for one drawing: both entries share the mark and the colours, and differ only in
    // the file name.
    add("Getinfo.png", {64, 64}, Badge64(colour::BlueLight, colour::BlueDark, info));
    add("information.png", {64, 64}, Badge64(colour::BlueLight, colour::BlueDark, info));
    add("Question.png", {64, 64}, Badge64(QColor(64, 190, 200), QColor(0, 140, 170),
                                          [](QPainter& p, const QColor& c) { QuestionMark(p, c); }));
    add("attention.png", {64, 64}, Badge64(QColor(255, 190, 70), QColor(240, 140, 20),
                                           [](QPainter& p, const QColor& c) { ExclamationMark(p, c); }));
    add("warning.png", {64, 64}, WarningTriangle);
    add("clear.png", {16, 16}, Glyph([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(184, 194, 204));
        p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
        Cross(p, colour::White, 2.8);
    }));
    add("default_small_sys_msg.png", {32, 32}, Glyph([](QPainter& p) {
        Envelope(p, colour::Blue, colour::White);
        p.setPen(QPen(colour::White, 1.4));
        p.setBrush(colour::Red);
        // Painted after the envelope, so that the red dot covers its corner; the white pen keeps
        // the two apart.
        p.drawEllipse(QPointF(19.2, 5.6), 4.0, 4.0);
    }));
    add("about.png", {403, 303}, AboutBackground);

    // Sign-in page: keyboard button and the Login/Cancel button backgrounds.
    add("vk.png", {19, 20}, KeyboardButton);
    const std::pair<const char*, QColor> loginStates[] = {
        {"normal", QColor(0, 132, 251)}, {"hover", QColor(40, 156, 255)},
        {"press", QColor(0, 108, 214)}, {"disable", QColor(170, 170, 170)}};
    for (const auto& [state, base] : loginStates)
        add(QStringLiteral("login_%1_mid.png").arg(QLatin1String(state)), {4, 26}, LoginButtonFill(base));

    // Main bar page switchers.
    const std::pair<const char*, std::function<void(QPainter&, const QColor&)>> switchers[] = {
        {"contact", [](QPainter& p, const QColor& c) { Person(p, c); }},
        {"dial", [](QPainter& p, const QColor& c) { Keypad(p, c); }},
        {"history", [](QPainter& p, const QColor& c) { Clock(p, c); }},
        {"OXU", [](QPainter& p, const QColor& c) { Globe(p, c); }},
        {"call", [](QPainter& p, const QColor& c) { Handset(p, c); }},
    };
    // Five glyphs in six states make 30 pictures. The state names must be spelt as Switcher
    // compares them, since an unknown one silently gets the normal look.
    for (const auto& [name, glyph] : switchers)
        for (const char* state : {"normal", "hover", "press", "cur", "cur_hover", "cur_press"})
            add(QStringLiteral("mainbar/%1_%2.png").arg(QLatin1String(name), QLatin1String(state)), {32, 32},
                Switcher(glyph, QLatin1String(state)));

    // Built-in user pictures in three sizes.
    std::vector<int> indices;
    // The three ranges hold 28, 20 and 10 indices, which at three sizes makes 174 pictures. Avatar
    // tests for 101 to 120 and for 201 upwards, so a new range has to be fitted to those limits.
    for (int i = 0; i <= 27; ++i) indices.push_back(i);
    for (int i = 101; i <= 120; ++i) indices.push_back(i);
    for (int i = 201; i <= 210; ++i) indices.push_back(i);
    for (int i : indices) {
        add(QStringLiteral("avatar/32x32/default_small_%1.png").arg(i), {32, 32}, Avatar(i));
        add(QStringLiteral("avatar/64x64/default_big_%1.png").arg(i), {64, 64}, Avatar(i));
        add(QStringLiteral("avatar/128x128/default_128x128_%1.png").arg(i), {128, 128}, Avatar(i));
    }
    return set;
}

} // namespace icons
