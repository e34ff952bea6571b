/*
 * Shows a rich-text document as a zoomable sheet in a scroll area and lets the user select, edit
 * and set margins with the mouse. Mouse points are turned from viewport into document coordinates,
 * hit-tested to a text position and put into one text cursor, which the clipboard, undo and
 * repaint code share. adjustScrollbars() derives the page rectangle, the transform and the scroll
 * ranges from the zoom and the orientation, so it has to follow a change of either. Points on the
 * rulers are tried first and move the root frame's margins instead of the cursor.
 */
#include "client/chat/pageeditor/editarea.h"

#include "client/chat/pageeditor/pagelog.h"
#include "client/chat/pageeditor/pdocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QTimer>

#include <climits>
#include <cmath>

EditArea::EditArea(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    // Serves only until adjustScrollbars() further down computes the full transform, with the
    // sheet's origin in it.
    pageTransform = QTransform::fromScale(InitialZoom, InitialZoom);
    cursorRect = QRectF(0, 0, 1, 9);

    document = new PDocument();
    clipboard = QApplication::clipboard();
    // A negative start means that no selection is being dragged; extendSelectionTo() then leaves
    // the cursor as it is.
    selectionStart = -1;
    // No drag has happened yet: nothing may block a paste or a drop.
    dragRange = qMakePair(-1, -1);
    mirroredScroll = true;

    document->openFile(QStringLiteral("index.html"));

    cursor = QTextCursor(document);
    setCursorPosition(QPointF(0, 0));
    cursorOn = true;
    setBlinkingCursorEnabled(true);

    verticalBar = verticalScrollBar();
    horizontalBar = horizontalScrollBar();
    adjustScrollbars();

    connect(verticalBar, &QScrollBar::valueChanged, this, &EditArea::verticalValue);
    if (clipboard)
        connect(clipboard, &QClipboard::dataChanged, this, &EditArea::clipboard_new);
    // The document sends this signal when an edit moves a cursor, not when code merely sets a
    // cursor's position, so plain clicks do not pass through cursorPosition().
    connect(document, &QTextDocument::cursorPositionChanged, this, &EditArea::cursorPosition);
    connect(document, &QTextDocument::documentLayoutChanged, this, &EditArea::EnsureVisibleCursor);

    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    resize(700, 400);
}

EditArea::~EditArea()
{
    // The override cursor belongs to the whole application and would stay up after the editor is
    // gone.
    resetOverrideCursor();
    // The cursor refers to the document; drop it first.
    cursor = QTextCursor();
    // The document was created without a parent, so nothing else deletes it.
    delete document;
}

void EditArea::setTextCursor(const QTextCursor& c)
{
    // Positions mean nothing in another document, so a foreign cursor is ignored.
    if (c.document() != document)
        return;
    cursor = c;
    repaintCursor(true);
}

QRectF EditArea::rulerZone(int index) const
{
    if (index < 0 || index >= int(rulerZones.size()))
        return QRectF();
    return rulerZones[size_t(index)];
}

QPointF EditArea::mapFromDocument(const QPointF& documentPoint) const
{
    const QPointF scroll = pageTransform.map(documentPoint);
    return scroll - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF EditArea::mapToDocument(const QPointF& p) const
{
    // Undoes pageTransform by hand: first the scroll offset, then the sheet's origin, then the
    // zoom. With zoom 2, originX 30 and the bar at 100, view x 131 gives (131 + 100 - 30 - 1) / 2
    // = 100, and mapFromDocument() leads back to 131. A change to the transform in
    // adjustScrollbars() has to be made here too.
    const qreal h = horizontalScrollBar()->value();
    const qreal v = verticalScrollBar()->value();
    return QPointF((p.x() + h - originX - 1.0) / zoom, (p.y() + v - SheetTop) / zoom);
}

// ---------------------------------------------------------------- slots

void EditArea::triggerFormat()
{
    portrait = !portrait;
    adjustScrollbars();
    viewport()->update();
}

void EditArea::fitToLarge()
{
    // Brings pageRect up to date with the orientation before its width is used; the check below
    // keeps an empty page from dividing by zero.
    adjustScrollbars();
    if (pageRect.width() > 0.0)
        setZoom((viewport()->width() - FitMargin) / pageRect.width());
}

void EditArea::setZoom(qreal z)
{
    // Written as a negation so that NaN is refused too, since comparisons with it are false. A
    // value out of range is dropped, not clamped: a step of zoomIn() that would pass the maximum
    // leaves the zoom where it was.
    if (!(z >= MinimumZoom && z <= MaximumZoom))
        return;
    qCDebug(lcPageEditor) << "------setZoom--" << z << "------------------------";
    zoom = z;
    adjustScrollbars();
    viewport()->update();
}

void EditArea::zoomIn()
{
    setZoom(pageTransform.m11() + ZoomStep);
}

void EditArea::zoomOut()
{
    setZoom(pageTransform.m11() - ZoomStep);
}

void EditArea::update(const QRectF& rect)
{
    if (!viewport()->rect().contains(rect.toRect())) {
        viewport()->update();
        return;
    }
    const QRectF shown = pageTransform.mapRect(rect).translated(-horizontalScrollBar()->value(),
                                                              -verticalScrollBar()->value());
    // Rounded outwards and widened by two pixels, so that edges falling between pixels after
    // scaling are repainted as well.
    viewport()->update(shown.toAlignedRect().adjusted(-2, -2, 2, 2));
}

void EditArea::update()
{
    viewport()->update();
}

void EditArea::selectAll()
{
    // A second select-all changes nothing; any other state (a collapsed
    // cursor at the start included) selects the whole document.
    QTextCursor whole(document);
    whole.select(QTextCursor::Document);
    if (cursor.hasSelection() && cursor.selectionStart() == whole.selectionStart()
        && cursor.selectionEnd() == whole.selectionEnd()) {
        return;
    }
    cursor.select(QTextCursor::Document);
    selectionStart = cursor.anchor();
    update();
}

void EditArea::cut()
{
    if (!isEditable())
        return;
    if (cursor.hasSelection()) {
        // Copying comes first because the clipboard data is made from the selection that the next
        // line removes.
        copy();
        cursor.removeSelectedText();
        update();
    } else {
        beep();
    }
}

void EditArea::copy()
{
    if (!cursor.hasSelection()) {
        beep();
        return;
    }
    // The clipboard takes ownership of the new data object, so it is not deleted here.
    if (clipboard)
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Clipboard);
    update();
}

void EditArea::paste()
{
    if (!isEditable())
        return;
    if (clipboard)
        insertFromMimeData(clipboard->mimeData(QClipboard::Clipboard));
    update();
    // mousePressEvent() starts a drag only while this timer is active, so after a paste the next
    // press places the cursor.
    stopSelectionTimer();
}

void EditArea::undo()
{
    if (!isEditable())
        return;
    // Given the cursor, the document also moves it to the place where the edit was undone.
    document->undo(&cursor);
    update();
}

void EditArea::redo()
{
    if (!isEditable())
        return;
    document->redo(&cursor);
    update();
}

void EditArea::EnsureVisibleCursor()
{
    // The rectangle is in scaled sheet coordinates without the scroll offset, which is what
    // ensureVisible() compares with the scroll bar values.
    cursorRect = pageTransform.mapRect(rectForPosition(cursor.position()));
    ensureVisible(cursorRect);
}

void EditArea::ensureVisible(const QRectF& rect)
{
    const QRect r = rect.toRect();
    QScrollBar* vbar = verticalScrollBar();
    QScrollBar* hbar = horizontalScrollBar();
    // A bar cuts a value off at its maximum, so ranges that are too short for the target are
    // worked out again before scrolling.
    if ((vbar->isVisible() && r.bottom() > vbar->maximum()) || (hbar->isVisible() && r.right() > hbar->maximum()))
        adjustScrollbars();

    const int w = viewport()->width();
    const int hgt = viewport()->height();
    const int h = hbar->value();
    const int v = vbar->value();

    int newH = h;
    bool horizontalMoved = false;
    // Scrolls just far enough: in a view 400 wide at scroll 0, a caret at x 450 with width 1 moves
    // the bar to 51, which puts the caret at the right edge. The vertical part below works alike.
    if (r.x() < h) {
        newH = r.x();
        horizontalMoved = true;
    } else if (r.x() + r.width() > h + w) {
        newH = r.x() + r.width() - w;
        horizontalMoved = true;
    }
    if (horizontalMoved) {
        if (mirroredScroll && isRightToLeft())
            newH = hbar->maximum() - newH;
        hbar->setValue(newH);
    }

    if (r.y() < v)
        vbar->setValue(r.y());
    else if (r.y() + r.height() > v + hgt)
        vbar->setValue(r.y() + r.height() - hgt);

    qCDebug(lcPageEditor) << "### EnsureVisibleCursor  " << r.top();
    adjustScrollbars();
    update();
}

void EditArea::AutoReload()
{
    qCDebug(lcPageEditor) << "### AutoReload  ";
    adjustScrollbars();
    // The fit goes through the layout with another zoom, and the last call restores the old one,
    // so the user's scale is kept.
    const qreal remembered = zoom;
    fitToLarge();
    setZoom(remembered);
}

void EditArea::verticalValue(int)
{
    viewport()->update();
}

void EditArea::clipboard_new()
{
    qCDebug(lcPageEditor) << "### clipboard fill  ";
}

void EditArea::cursorPosition(const QTextCursor& changed)
{
    charFormat = changed.charFormat();
    // Cursors compare equal by document and position, without the anchor, so an edit made with the
    // editor's own cursor leaves its selection alone.
    if (!(changed == cursor)) {
        // Another cursor edited the document: follow it, without selection.
        cursor.setPosition(changed.position());
    }
    emit txtcursorChanged(QTextCursor(cursor));
}

// ---------------------------------------------------------------- layout

void EditArea::adjustScrollbars()
{
    // The sides are sorted by length because setFormat() may turn the document's page: 595 by 842
    // and 842 by 595 both give a portrait sheet 595 wide, however often this runs.
    const QSizeF page = document->pageSize();
    const qreal longSide = qMax(page.width(), page.height());
    const qreal shortSide = qMin(page.width(), page.height());
    if (portrait) {
        pageRect = QRectF(0, 0, shortSide, longSide);
        document->setFormat(PDocument::Portrait);
    } else {
        pageRect = QRectF(0, 0, longSide, shortSide);
        document->setFormat(PDocument::Landscape);
    }
    scaledPageSize = QSize(int(pageRect.width() * zoom), int(pageRect.height() * zoom));

    const int viewWidth = viewport()->width();
    const int viewHeight = viewport()->height();
    originX = RulerBand;
    // Centres a sheet narrower than the view: 400 in a view of 700 gives 200 - 350 = -150, so the
    // sheet starts at 150. The larger of this and RulerBand is taken, which keeps the sheet off
    // the vertical ruler.
    if (scaledPageSize.width() < viewWidth) {
        const int d = (scaledPageSize.width() / 2) - (viewWidth / 2);
        originX = qMax(RulerBand, qreal(std::abs(d)));
    }
    pageTransform = QTransform(zoom, 0, 0, zoom, originX + 1.0, SheetTop);

    // Bars that came and went with their range would resize the viewport, and resizeEvent() would
    // call back into this method.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QScrollBar* vbar = verticalScrollBar();
    QScrollBar* hbar = horizontalScrollBar();
    vbar->setPageStep(scaledPageSize.height());
    hbar->setPageStep(scaledPageSize.width());
    // The part of the sheet that does not fit, plus three ruler bands of room: at zoom 1 a page
    // 842 high in a view of 400 scrolls 442 and the bands. A sheet smaller than the view can give
    // a negative number, which becomes 0 below.
    const int vmax = int(pageRect.height() * zoom - viewHeight + 3 * RulerBand);
    const int hmax = int(pageRect.width() * zoom - viewWidth + 3 * RulerBand);
    vbar->setRange(0, qMax(0, vmax));
    hbar->setRange(0, qMax(0, hmax));
}

bool EditArea::isEditable() const
{
    // The blink timer doubles as the editable state: cut(), paste(), undo() and redo() do nothing
    // while it is stopped.
    return blinkTimer.isActive();
}

void EditArea::setBlinkingCursorEnabled(bool on)
{
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full cycle and each tick flips the cursor once, so 1000 ms means a
    // tick every 500 ms.
    if (on && flash > 0)
        blinkTimer.start(flash / 2, this);
    else
        blinkTimer.stop();
    update();
}

int EditArea::hitTest(const QPointF& documentPoint) const
{
    // The fuzzy hit settles for the nearest text, so a click beside or below a line still finds a
    // position.
    return document->documentLayout()->hitTest(documentPoint, Qt::FuzzyHit);
}

void EditArea::setCursorPosition(const QPointF& p)
{
    const int pos = hitTest(p);
    if (pos == -1)
        return;
    cursor = QTextCursor(document);
    cursor.setPosition(pos);
    cursorOn = true;
    repaintCursor(false);
}

// Gives the caret's rectangle in document coordinates: the block's origin plus the line's place in
// the block. Positions are counted from the block's start, so 125 in a block that begins at 120 is
// looked up as 5. An unknown position gives an empty rectangle, and a block without a usable line
// gives a caret 10 high at the block's origin.
QRectF EditArea::rectForPosition(int pos) const
{
    const QTextBlock block = document->findBlock(pos);
    if (!block.isValid())
        return QRectF();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const QPointF origin = layout->blockBoundingRect(block).topLeft();
    const int r = pos - block.position();
    const QTextLayout* textLayout = block.layout();
    bool ok = false;
    // The width is a dynamic property that a layout need not have; one unit is used then.
    int width = layout->property("cursorWidth").toInt(&ok);
    if (!ok)
        width = 1;
    if (!textLayout)
        return QRectF(origin.x(), origin.y(), width, 10.0);
    const QTextLine line = textLayout->lineForTextPosition(r);
    if (!line.isValid())
        return QRectF(origin.x(), origin.y(), width, 10.0);

    const qreal x = line.cursorToX(r);
    qreal extra = 0.0;
    if (overwriteMode) {
        // The overwrite caret covers the character it will replace.
        if (r < line.textStart() + line.textLength())
            extra = line.cursorToX(r + 1) - x;
        else
            extra = QFontMetricsF(block.charFormat().font()).horizontalAdvance(QLatin1Char(' '));
    }
    return QRectF(origin.x() + x, origin.y() + line.y(), width + extra, line.height());
}

void EditArea::repaintCursor(bool all)
{
    if (all) {
        update();
        return;
    }
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // A selection over several cells is repainted with its whole table, since the block of the
    // cursor lies in just one of them.
    if (cursor.hasSelection()) {
        QTextTable* table = cursor.currentTable();
        if (table) {
            const QTextTableCell first = table->cellAt(cursor.selectionStart());
            const QTextTableCell last = table->cellAt(cursor.selectionEnd());
            if (!(first == last)) {
                update(layout->frameBoundingRect(table));
                return;
            }
        }
    }
    const QRectF r = layout->blockBoundingRect(cursor.block());
    // A painted selection can reach beyond the cursor's block, so the block alone would leave old
    // highlighting behind.
    if (selectionPainted || !r.isValid())
        update();
    else
        update(r);
}

void EditArea::stopSelectionTimer()
{
    if (selectionTimer.isActive())
        selectionTimer.stop();
}

bool EditArea::pageContains(const QPointF& p)
{
    // The laid-out text ends after its last line; the sheet shown goes on to
    // the page's bottom, and a click there is on the page too.
    const QRectF firstPage(QPointF(0, 0), document->pageSize());
    if (document->boundingRect().united(firstPage).contains(p))
        return true;
    beep();
    return false;
}

void EditArea::toggleOverwriteMode()
{
    overwriteMode = !overwriteMode;
    beep();
}

QTextTableCell EditArea::cellAt(int pos) const
{
    if (pos < 0)
        return QTextTableCell();
    QTextCursor probe(document);
    // The count includes the final paragraph end: "abc" has 4 characters and 3 as its last valid
    // position. An invalid cell stands for "not in a table" here, as in the other early returns.
    if (pos > document->characterCount() - 1)
        return QTextTableCell();
    probe.setPosition(pos);
    QTextTable* table = probe.currentTable();
    if (!table)
        return QTextTableCell();
    return table->cellAt(pos);
}

bool EditArea::isInRulerZone(const QPointF& p) const
{
    for (const QRectF& zone : rulerZones) {
        if (zone.contains(p))
            return true;
    }
    return false;
}

QRectF EditArea::rectAtOrigin(const QRectF& r)
{
    return QRectF(0, 0, r.width(), r.height());
}

void EditArea::beep()
{
    QApplication::beep();
}

// ---------------------------------------------------------------- events

void EditArea::timerEvent(QTimerEvent* event)
{
    if (!blinkTimer.isActive())
        return;
    // Turned on at a tick, not in the constructor, so if the document comes with undo off, loading
    // the page is not a step the user can undo.
    if (!document->isUndoRedoEnabled())
        document->setUndoRedoEnabled(true);
    if (event->timerId() == blinkTimer.timerId()) {
        cursorOn = !cursorOn;
        repaintCursor(false);
    }
}

void EditArea::resizeEvent(QResizeEvent*)
{
    adjustScrollbars();
}

void EditArea::scrollContentsBy(int, int)
{
    viewport()->update();
}

void EditArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        resetOverrideCursor();
        return;
    }
    qCDebug(lcPageEditor) << "------mousePressEvent--------------------------" << selectionTimer.isActive();
    // The rulers go first, since a point that moves a margin must not place the cursor or begin a
    // selection too.
    const bool taken = handleRulerMouse(event->position());
    event->setAccepted(taken);
    if (taken)
        return;
    const QPointF point = mapToDocument(event->position());
    if (!pageContains(point))
        return;
    // The selection has to survive for the drag, so this comes before setCursorPosition(), which
    // would replace the cursor and lose it.
    if (selectionPainted && selectionTimer.isActive() && cursor.hasSelection()) {
        startDrag();
        event->accept();
        return;
    }
    setCursorPosition(point);
    // When the hit test finds nothing, the old cursor stays, possibly with its selection; the
    // start of a new one is then not set.
    if (!cursor.hasSelection()) {
        selectionStart = cursor.position();
        qCDebug(lcPageEditor) << "------set selection start --" << selectionStart;
    }
}

void EditArea::mouseMoveEvent(QMouseEvent* event)
{
    qCDebug(lcPageEditor) << "------mouseMoveEvent--------------------------";
    const bool taken = handleRulerMouse(event->position());
    event->setAccepted(taken);
    if (taken)
        return;
    const QPointF point = mapToDocument(event->position());
    if (!pageContains(point))
        return;
    extendSelectionTo(point);
}

void EditArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        resetOverrideCursor();
        return;
    }
    const bool taken = handleRulerMouse(event->position());
    event->setAccepted(taken);
    if (taken)
        return;
    const QPointF point = mapToDocument(event->position());
    if (!pageContains(point))
        return;
    selectWordAt(point);
}

void EditArea::mouseReleaseEvent(QMouseEvent*)
{
    resetOverrideCursor();
    // Ends the selection drag: later moves reach extendSelectionTo() with a negative start and
    // change nothing.
    selectionStart = -1;
}

void EditArea::extendSelectionTo(const QPointF& point)
{
    const int hit = hitTest(point);
    if (hit == -1 || hit >= INT_MAX)
        return;
    // The start stays the anchor and the cursor follows the mouse. From start 5, a hit at 9 sets 5
    // and walks forward 4; a hit at 2 sets 5, the higher one, and walks back 3.
    const int lo = qMin(selectionStart, hit);
    const int hi = qMax(selectionStart, hit);
    if (cursor.hasSelection())
        dragRange = qMakePair(cursor.position(), cursor.anchor());

    if (selectionStart >= 0 && hit >= 0 && !cursor.currentTable()) {
        if (hi == hit) {
            cursor.setPosition(lo);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, hit - lo);
        } else {
            cursor.setPosition(hi);
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, hi - hit);
        }
        if (cursor.hasSelection())
            selectionTimer.start(QApplication::doubleClickInterval(), this);
        repaintCursor(false);
    } else if (selectionStart >= 0 && cursor.currentTable()) {
        // Inside a table whole cells are selected, from the beginning of the earlier cell to the
        // end of the later one. If either end lies outside a table its cell is invalid, and the
        // selection stays as it was.
        const QTextTableCell first = cellAt(lo);
        const QTextTableCell last = cellAt(hi);
        if (first.isValid() && last.isValid()) {
            cursor.setPosition(first.firstCursorPosition().position());
            cursor.setPosition(last.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        }
        if (cursor.hasSelection())
            selectionTimer.start(QApplication::doubleClickInterval(), this);
        repaintCursor(true);
    }
    qCDebug(lcPageEditor) << "### textMoveEvent  ->" << hit << " sel-lengh -> "
                          << (cursor.selectionEnd() - cursor.selectionStart()) << cursor.hasSelection();
}

void EditArea::selectWordAt(const QPointF& point)
{
    stopSelectionTimer();
    setCursorPosition(point);
    // Without a start, a small move before the button is released cannot replace the word by a
    // dragged selection.
    selectionStart = -1;
    cursor.clearSelection();
    const QTextLayout* layout = cursor.block().layout();
    // An empty line has no word to select, so the line is looked up first; a block without a
    // layout gives an invalid line and is skipped too.
    const QTextLine line = layout ? layout->lineForTextPosition(cursor.positionInBlock()) : QTextLine();
    if (line.isValid() && line.textLength() > 0)
        cursor.select(QTextCursor::WordUnderCursor);
    selectionTimer.start(QApplication::doubleClickInterval(), this);
    if (cursor.hasSelection())
        repaintCursor(false);
}

void EditArea::wheelEvent(QWheelEvent* event)
{
    // The wheel zooms and never scrolls; a purely sideways roll does nothing.
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0)
        return;
    // A notch towards the user, usually -120, zooms in, and one away from the user, +120, zooms
    // out; 0 has already returned above.
    if (delta <= 1)
        zoomIn();
    else
        zoomOut();
}

void EditArea::contextMenuEvent(QContextMenuEvent* event)
{
    resetOverrideCursor();
    const QPointF point = mapToDocument(event->pos());
    if (!pageContains(point))
        return;
    // popup() returns at once, so the menu has to outlive this method; it deletes itself when it
    // closes.
    QMenu* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Swap page format"), this, &EditArea::triggerFormat);
    menu->addAction(tr("Fit to Window"), this, &EditArea::fitToLarge);
    menu->addAction(tr("Zoom in CTRL++"), this, &EditArea::zoomIn);
    menu->addAction(tr("Zoom out CTRL+-"), this, &EditArea::zoomOut);
    menu->popup(event->globalPos());
}

// ---------------------------------------------------------------- rulers

bool EditArea::handleRulerMouse(const QPointF& p)
{
    // The corner where the rulers meet belongs to neither, and both strips begin at its edges.
    const QRectF corner(0, 0, originX + 1.0, RulerBand);
    if (corner.contains(p))
        return false;
    const QRectF horizontalStrip(corner.topRight(), QSizeF(viewport()->width(), RulerHitDepth));
    const QRectF verticalStrip(corner.bottomLeft(), QSizeF(RulerHitDepth, viewport()->height()));

    bool changed = false;
    bool horizontal = false;
    if (horizontalStrip.contains(p)) {
        horizontal = true;
        changed = dragMargin(mapRulerToDocument(p, true), true);
    } else if (verticalStrip.contains(p)) {
        changed = dragMargin(mapRulerToDocument(p, false), false);
    }
    if (changed) {
        const QCursor shape(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        // One override is pushed and later only changed, so the single restore in
        // resetOverrideCursor() takes it down completely.
        if (overrideCursorSet) {
            QApplication::changeOverrideCursor(shape);
        } else {
            QApplication::setOverrideCursor(shape);
            overrideCursorSet = true;
        }
        update();
        update();
        EnsureVisibleCursor();
    } else {
        resetOverrideCursor();
    }
    return changed;
}

QPointF EditArea::mapRulerToDocument(const QPointF& p, bool horizontal) const
{
    const qreal h = horizontalScrollBar()->value();
    const qreal v = verticalScrollBar()->value();
    // Puts the point into document units, the ones dragMargin() compares with rulerZones and
    // writes into the margins.
    const QTransform inverse = pageTransform.inverted();
    if (horizontal)
        return inverse.map(p + QPointF(h, 27.5));
    if (h == 0.0) {
        QPointF q = inverse.map(p + QPointF(0.0, v));
        q.setX(RulerBand / 2.0);
        return q;
    }
    return inverse.map(p + QPointF(27.5, v));
}

bool EditArea::dragMargin(const QPointF& q, bool horizontal)
{
    QTextFrameFormat format = document->rootFrame()->frameFormat();
    const QSizeF page = document->pageSize();
    bool set = false;
    for (int i = 0; i < 6; ++i) {
        if (!rulerZones[size_t(i)].contains(q))
            continue;
        // Zones 1 to 4 move the left, right, top and bottom margin; the flag keeps one ruler from
        // moving a margin of the other.
        if (i == 1 && horizontal) {
            format.setLeftMargin(q.x());
            set = true;
        } else if (i == 2 && horizontal) {
            // Measured from the far edge: on a page 600 wide, a point at 550 gives a right margin
            // of 50. The bottom margin is found the same way.
            format.setRightMargin(page.width() - q.x());
            set = true;
        } else if (i == 3 && !horizontal) {
            format.setTopMargin(q.y());
            set = true;
        } else if (i == 4 && !horizontal) {
            format.setBottomMargin(page.height() - q.y());
            set = true;
        }
    }
    if (!set)
        return false;
    // The format read above is a copy, so the new margin takes effect only when it is set back.
    document->rootFrame()->setFrameFormat(format);
    // With the editor as context, a pending reload is dropped if the editor is destroyed first.
    QTimer::singleShot(AutoReloadDelay, this, &EditArea::AutoReload);
    return true;
}

void EditArea::resetOverrideCursor()
{
    // Only the cursor this editor put up is taken down; the application's
    // override stack is left as other widgets made it.
    if (!overrideCursorSet)
        return;
    QApplication::restoreOverrideCursor();
    overrideCursorSet = false;
}

QRectF EditArea::halfRect(const QRectF& r, int part)
{
    // The cut goes across the longer side, and a square counts as wide. A rectangle 100 by 20 at x
    // 0 gives 50 to 100 for part 2 and 0 to 50 for other values.
    const bool horizontal = r.width() >= r.height();
    if (horizontal) {
        const qreal half = r.width() / 2.0;
        if (part == 2)
            return QRectF(r.x() + half, r.y(), half, r.height());
        return QRectF(r.x(), r.y(), half, r.height());
    }
    const qreal half = r.height() / 2.0;
    if (part == 2)
        return QRectF(r.x(), r.y() + half, r.width(), half);
    return QRectF(r.x(), r.y(), r.width(), half);
}
