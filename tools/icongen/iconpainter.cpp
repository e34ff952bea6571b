/*
 * Turns fixed design-grid coordinates into vector glyphs on a painter the caller supplies.
 * BeginGlyph has to run first, because the glyphs draw in grid units and know nothing of the
 * picture size. Several glyphs may then share one grid, with later shapes covering earlier ones.
 * Pen and brush are set by each glyph before it draws, and apart from Handset, which saves and
 * restores the painter, they stay changed afterwards.
 */
#include "tools/icongen/iconpainter.h"

#include <QPainterPath>

namespace icons {

// The mapping adds to the painter's current transform and is not undone here, so a second box on
// the same painter needs save and restore around the first. With a box 48 wide at x = 10, grid x
// 12 lands at 10 + 12 * 2 = 34. A box that is not square stretches the glyph.
void BeginGlyph(QPainter& p, const QRectF& box)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(box.topLeft());
    p.scale(box.width() / 24.0, box.height() / 24.0);
}

// Top and bottom are in the painter's own units, so inside a glyph they are grid units; beyond
// them the end colours continue.
QLinearGradient VerticalGradient(double top, double bottom, const QColor& from, const QColor& to)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, from);
    g.setColorAt(1.0, to);
    return g;
}

// Round caps reach half the width past each end point, which the glyphs must allow for near the
// grid's edge.
static QPen RoundPen(const QColor& c, double width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Person(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 7.5), 4.3, 4.3);
    QPainterPath body;
    body.moveTo(3.5, 21);
    body.cubicTo(3.5, 15.5, 7.5, 13.5, 12, 13.5);
    body.cubicTo(16.5, 13.5, 20.5, 15.5, 20.5, 21);
    body.closeSubpath();
    p.drawPath(body);
}

void Keypad(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(6 + col * 6, 4.5 + row * 5.5), 1.9, 1.9);
    // Continues the 5.5 row step (4.5, 10, 15.5, 21) in the middle column.
    p.drawEllipse(QPointF(12, 21), 1.9, 1.9);
}

void Clock(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, 2.2));
    p.drawEllipse(QPointF(12, 12), 8.6, 8.6);
    p.drawLine(QPointF(12, 12), QPointF(12, 6.8));
    p.drawLine(QPointF(12, 12), QPointF(15.8, 14.2));
}

void Globe(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, 2.0));
    p.drawEllipse(QPointF(12, 12), 8.8, 8.8);
    p.drawEllipse(QPointF(12, 12), 3.8, 8.8);
    p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
    // Thinner, so that the round caps of the two parallels, 0.75 past x = 5.2 and 18.8, just meet
    // the ring's centre line.
    p.setPen(RoundPen(c, 1.5));
    p.drawLine(QPointF(5.2, 7.5), QPointF(18.8, 7.5));
    p.drawLine(QPointF(5.2, 16.5), QPointF(18.8, 16.5));
}

void Handset(QPainter& p, const QColor& c)
{
    // A curved grip with an ear piece at the top left and a mouth piece at the
    // bottom right.
    p.save();
    // The shape is built lying flat around the origin, then turned as a whole about the grid's
    // centre.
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

void Check(QPainter& p, const QColor& c, double width)
{
    // Without this the painter would also fill the open path, closing it into a triangle.
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, width));
    QPainterPath path;
    path.moveTo(6.5, 12.5);
    path.lineTo(10.3, 16.2);
    path.lineTo(17.5, 8.3);
    p.drawPath(path);
}

void Cross(QPainter& p, const QColor& c, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, width));
    p.drawLine(QPointF(7.5, 7.5), QPointF(16.5, 16.5));
    p.drawLine(QPointF(16.5, 7.5), QPointF(7.5, 16.5));
}

void Bar(QPainter& p, const QColor& c, double width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, width));
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
}

void InfoMark(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 6.8), 1.8, 1.8);
    p.drawRoundedRect(QRectF(10.4, 10.0, 3.2, 8.8), 1.6, 1.6);
}

void QuestionMark(QPainter& p, const QColor& c)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(c, 3.0));
    QPainterPath hook;
    hook.moveTo(8.2, 8.6);
    hook.cubicTo(8.2, 5.6, 10.0, 4.4, 12.1, 4.4);
    hook.cubicTo(14.5, 4.4, 16.0, 5.9, 16.0, 8.1);
    hook.cubicTo(16.0, 10.6, 12.0, 11.2, 12.0, 14.0);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(12, 18.6), 1.9, 1.9);
}

void ExclamationMark(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(10.4, 4.6, 3.2, 10.0), 1.6, 1.6);
    p.drawEllipse(QPointF(12, 18.4), 1.9, 1.9);
}

void Envelope(QPainter& p, const QColor& body, const QColor& lines)
{
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 5.5, 19, 13.5), 2.2, 2.2);
    p.setBrush(Qt::NoBrush);
    p.setPen(RoundPen(lines, 1.7));
    QPainterPath flap;
    flap.moveTo(4.5, 7.8);
    flap.lineTo(12, 13.2);
    flap.lineTo(19.5, 7.8);
    p.drawPath(flap);
}

void LogoBubble(QPainter& p, const QColor& top, const QColor& bottom, const QColor& ring)
{
    QPainterPath bubble;
    bubble.addEllipse(QPointF(12.5, 11), 10, 9.4);
    QPainterPath tail;
    tail.moveTo(4.2, 15.0);
    tail.lineTo(2.2, 22.6);
    tail.lineTo(9.6, 19.0);
    tail.closeSubpath();
    // Merging gives one outline; as separate subpaths, the default odd-even rule would leave a
    // hole where tail and ellipse overlap.
    bubble = bubble.united(tail);
    p.setPen(Qt::NoPen);
    p.setBrush(VerticalGradient(1.5, 22.6, top, bottom));
    p.drawPath(bubble);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring, 2.4));
    p.drawEllipse(QPointF(12.5, 11), 4.4, 4.4);
}

} // namespace icons
