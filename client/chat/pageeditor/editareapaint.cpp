// EditArea: painting of the desk, the sheet, the rulers and the cursor.
#include "client/chat/pageeditor/editarea.h"

#include "client/chat/pageeditor/pagelog.h"
#include "client/chat/pageeditor/pdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextFrame>

namespace {

const QColor DeskColour(QStringLiteral("#999999"));
const QColor ShadowColour(QStringLiteral("#7b6868"));
const QColor BandColour(QStringLiteral("#ebe9ed"));
constexpr qreal ShadowWidth = 5.2;
// Also serves as the orientation test in paintMarginMarker, which compares a marker's width with
// it, so the rulers' own thickness must differ from this value.
constexpr qreal MarkerThickness = 6.0;

// The casts cut toward zero, so 12.9 becomes 12 and ruler lines start and end on whole
// coordinates.
QLineF truncated(qreal x1, qreal y1, qreal x2, qreal y2)
{
    return QLineF(int(x1), int(y1), int(x2), int(y2));
}

} // namespace

QColor EditArea::selectionColor()
{
    QColor colour(QStringLiteral("#82a3c8"));
    colour.setAlpha(120);
    return colour;
}

// After the first call, the picture is built from back to front: sheet, ruler bands, rulers,
// corner, cursor. The order matters because the bands hide the parts of the sheet scrolled beneath
// them. The call also stores the ruler and cursor rectangles as members.
void EditArea::paintEvent(QPaintEvent* event)
{
    ++paintCount;
    const QTextFrameFormat root = document->rootFrame()->frameFormat();

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.fillRect(event->rect(), DeskColour);

    if (paintCount == 1) {
        // The first paint only lays out and fits the sheet to the width; the
        // fit schedules the full picture.
        qCDebug(lcPageEditor) << "### maybe first run " << paintCount;
        adjustScrollbars();
        fitToLarge();
    } else {
        const int h = horizontalScrollBar()->value();
        const int v = verticalScrollBar()->value();

        // Qt applies the left factor first, so the scroll offset is taken off after scaling and
        // stays in viewport pixels. With a plain scale of 2 and h = 30, document x 100 lands at
        // 200 - 30 = 170.
        QTransform world;
        world.translate(-h, -v);
        painter.setWorldTransform(pageTransform * world);
        painter.fillRect(pageRect, Qt::white);
        paintPage(0, &painter, pageRect);
        paintPageFrame(&painter, pageRect);

        // Back to viewport pixels, so that the bands stay in place while the sheet scrolls.
        painter.resetTransform();
        paintRulerBand(&painter, QRectF(0, 0, RulerBand, viewport()->height()));
        paintRulerBand(&painter, QRectF(0, 0, viewport()->width(), RulerBand));

        // Only the sideways scroll applies here, which keeps this ruler at the top edge. The
        // stored rectangle does not contain the scroll offset.
        painter.translate(-h, 0);
        horizontalRulerRect = QRectF(originX + 1.0, RulerInset, scaledPageSize.width(), RulerThickness);
        paintRuler(&painter, horizontalRulerRect, qMakePair(root.leftMargin(), root.rightMargin()), pageTransform);
        painter.resetTransform();

        // The mirror case: this ruler follows the vertical scroll only.
        painter.translate(0, -v);
        verticalRulerRect = QRectF(RulerInset, SheetTop, RulerThickness, scaledPageSize.height());
        paintRuler(&painter, verticalRulerRect, qMakePair(root.topMargin(), root.bottomMargin()), pageTransform);
        painter.resetTransform();

        // Painted after both rulers, because a scrolled ruler can run into the corner where the
        // bands meet.
        paintRulerBand(&painter, QRectF(0, 0, RulerBand, RulerBand));

        // Uses the sheet's transform, so unlike the ruler rectangles this one includes the scroll
        // offset and is in viewport coordinates.
        cursorRect = (pageTransform * world).mapRect(rectForPosition(cursor.position()));
        paintCursor(&painter, cursorRect, selectionColor());
    }

    painter.resetTransform();
    updateRulerZones();
}

// Pages are slices of one tall layout: page n starts at n times the page height. Only the top left
// corner of rect is used, as an offset; its size has no effect.
void EditArea::paintPage(int page, QPainter* painter, const QRectF& rect)
{
    const QSizeF size = document->pageSize();
    const QRectF pageArea(0.0, page * size.height(), size.width(), size.height());
    painter->save();
    painter->translate(rect.topLeft());
    // Set after the translation, so the clip is in document coordinates. It replaces an earlier
    // clip until restore() brings that back.
    painter->setClipRect(pageArea, Qt::ReplaceClip);

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = pageArea;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.palette.setColor(QPalette::Highlight, selectionColor());
    context.palette.setColor(QPalette::HighlightedText, Qt::white);
    // With -1 the layout draws no caret. That stays so for a read-only editor and while cursorOn
    // is false.
    context.cursorPosition = -1;
    if (isEditable()) {
        if (cursorOn)
            context.cursorPosition = cursor.position();
        if (cursor.hasSelection()) {
            selectionPainted = true;
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = cursor;
            selection.format.setBackground(context.palette.brush(QPalette::Active, QPalette::Highlight));
            selection.format.setForeground(context.palette.brush(QPalette::Active, QPalette::HighlightedText));
            // Extends the highlight over the full width of the line instead of ending at the last
            // character.
            selection.format.setProperty(QTextFormat::FullWidthSelection, true);
            context.selections.append(selection);
        } else {
            selectionPainted = false;
        }
    }
    document->documentLayout()->draw(painter, context);
    painter->restore();
}

// Both shadow strips are shifted by ShadowWidth, so they start 5.2 units past the top right and
// bottom left corners and meet at the bottom right. paintEvent calls this under the page
// transform, so shadow and border scale with the zoom.
void EditArea::paintPageFrame(QPainter* painter, const QRectF& page)
{
    painter->fillRect(QRectF(page.right(), page.top() + ShadowWidth, ShadowWidth, page.height()), ShadowColour);
    painter->fillRect(QRectF(page.left() + ShadowWidth, page.bottom(), page.width(), ShadowWidth), ShadowColour);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(page);
    painter->restore();
}

void EditArea::paintRulerBand(QPainter* painter, const QRectF& rect)
{
    painter->save();
    painter->fillRect(rect, BandColour);
    painter->restore();
}

// The longer side decides the direction, and the thickness is split into fifths (t) that place the
// base line, ticks and numbers. Margins come in document units and are scaled here. Both
// directions use m11, so the transform must scale x and y alike.
void EditArea::paintRuler(QPainter* painter, const QRectF& ruler, QPair<qreal, qreal> margins,
                          const QTransform& transform)
{
    const bool horizontal = ruler.width() >= ruler.height();
    const qreal longSide = horizontal ? ruler.width() : ruler.height();
    const qreal t = (horizontal ? ruler.height() : ruler.width()) / 5.0;
    const qreal scale = transform.m11();
    const qreal mm = scale * Millimetre;
    // A scale of zero gives n = 0 instead of a division by zero.
    const int n = mm > 0.0 ? int(longSide / mm) : 0;

    qreal a = 0.0;
    qreal b = 0.0;
    if (horizontal) {
        // The second margin is measured back from the far end. With x = 30, width 600, scale 1 and
        // margins 40 and 50, a is 70 and b is 580.
        a = ruler.x() + scale * margins.first;
        b = ruler.x() + ruler.width() - scale * margins.second;
    } else {
        a = ruler.y() + scale * margins.first;
        b = ruler.y() + ruler.height() - scale * margins.second;
    }

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(ruler, Qt::white);
    painter->setFont(QFont(QStringLiteral("Arial"), 6));
    painter->setPen(QPen(Qt::black, 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (horizontal)
        painter->drawLine(truncated(ruler.x(), ruler.y() + t, ruler.x() + longSide, ruler.y() + t));
    else
        painter->drawLine(truncated(ruler.x() + t, ruler.y(), ruler.x() + t, ruler.y() + longSide));

    painter->setPen(QPen(Qt::black, 0.25, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal start = horizontal ? ruler.x() : ruler.y();
    int k = 0;
    int centimetres = 0;
    for (int i = 0; i <= n; ++i) {
        // Computed from the start each time, so the rounding errors do not add up along the ruler.
        const int p = int(start + i * mm);
        // Depth counts from the ruler's edge but ticks begin at t. At thickness 20, t is 4 and the
        // ticks run from 4 to 14, 12 or 8.
        const qreal depth = k == 0 ? t * 3.5 : (k == 5 ? t * 3.0 : t * 2.0);
        if (horizontal)
            painter->drawLine(truncated(p, ruler.y() + t, p, ruler.y() + depth));
        else
            painter->drawLine(truncated(ruler.x() + t, p, ruler.x() + depth, p));
        // The count rises after every tenth tick, so i = 10 is labelled 1; the zero tick gets no
        // number.
        if (k == 0 && centimetres > 0) {
            const QRectF box = horizontal ? QRectF(p - 6, ruler.y() + 3 * t, 12, 8)
                                          : QRectF(ruler.x() + 2 * t, p - 6, 12, 8);
            painter->drawText(box, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("%1").arg(centimetres));
        }
        if (++k > 9) {
            k = 0;
            ++centimetres;
        }
    }

    // The offset of 3 is half of MarkerThickness and centres each marker on its margin.
    if (horizontal) {
        paintMarginMarker(painter, QRectF(a - 3, ruler.y(), MarkerThickness, ruler.height()));
        paintMarginMarker(painter, QRectF(b - 3, ruler.y(), MarkerThickness, ruler.height()));
    } else {
        paintMarginMarker(painter, QRectF(ruler.x(), a - 3, ruler.width(), MarkerThickness));
        paintMarginMarker(painter, QRectF(ruler.x(), b - 3, ruler.width(), MarkerThickness));
    }

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 0.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawRect(ruler);
    painter->restore();
}

// The red line lies 3 units inside the marker, exactly on the margin position that paintRuler
// passed in. The green area is translucent, so the ticks below stay visible.
void EditArea::paintMarginMarker(QPainter* painter, const QRectF& marker)
{
    const bool onHorizontalRuler = marker.width() == MarkerThickness;
    painter->save();
    painter->setOpacity(0.4);
    painter->setPen(Qt::NoPen);
    painter->fillRect(marker, Qt::green);
    painter->setOpacity(1.0);
    painter->setPen(QPen(Qt::red, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    if (onHorizontalRuler)
        painter->drawLine(QLineF(marker.left() + 3, marker.top(), marker.left() + 3, marker.bottom()));
    else
        painter->drawLine(QLineF(marker.left(), marker.bottom() - 3, marker.left() + marker.width(), marker.bottom() - 3));
    painter->restore();
}

void EditArea::paintCursor(QPainter* painter, const QRectF& rect, const QColor& colour)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(rect, colour);
    painter->restore();
}

// Zones 0 and 5 are the strips along the top and left, and must be set first because the other
// four are derived from them. Sizes come from the unscaled page.
void EditArea::updateRulerZones()
{
    const QSizeF page = document->pageSize();
    rulerZones[0] = QRectF(0, 0, page.width(), SheetTop);
    rulerZones[5] = QRectF(0, 0, SheetTop, page.height());
    rulerZones[1] = halfRect(rulerZones[0], 1);
    rulerZones[2] = halfRect(rulerZones[0], 2);
    rulerZones[3] = halfRect(rulerZones[5], 1);
    rulerZones[4] = halfRect(rulerZones[5], 2);
}
