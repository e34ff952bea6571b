// The view: layout and zoom rules, rulers and margin dragging, mouse
// selection, wheel, context menu and painting.
#include "tests/client/chat/pageeditor/pageeditortesting.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPaintEngine>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Checks where the editor puts its sheet, rulers and cursor on the viewport, and how mouse, wheel
// and painting use that geometry. Tests that need exact places first give the viewport a fixed
// size, then set the zoom, and only then derive points through pageOriginX, mapFromDocument or
// viewportPointOf, because a later resize or zoom would move the sheet. Beeps tell clicks beside
// the sheet from clicks on it. Painting is checked twice, through a paint engine that records
// lines and texts, and through the colours of a grabbed picture.
class EditAreaView : public ::testing::Test
{
protected:
    void SetUp() override { TestApp(); }
};

// Fills the document with enough plain paragraphs to reach the given position.
void FillText(EditArea& editor, const QString& text)
{
    editor.pageDocument()->setPlainText(text);
    // A new cursor stands at 0 without a selection, which gives the tests a known start.
    QTextCursor c(editor.pageDocument());
    editor.setTextCursor(c);
}

TEST_F(EditAreaView, ConstructionLoadsIndexAndSizesTheWindow)
{
    ScratchFolder folder("<html><body><p>hello from the index</p></body></html>");
    TestEditArea editor;
    EXPECT_EQ(editor.size(), QSize(700, 400));
    // The text proves that the page in the scratch folder was read by the constructor, without a
    // separate load call.
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("hello from the index"));
    EXPECT_EQ(editor.textCursor().position(), 0);
    EXPECT_TRUE(editor.isCursorOn());
    EXPECT_TRUE(editor.isEditable());
    EXPECT_DOUBLE_EQ(editor.zoomFactor(), 1.3);
    EXPECT_TRUE(editor.isPortrait());
    EXPECT_EQ(editor.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(editor.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // A parent, when given, owns the editor.
    QWidget host;
    // Created with new because host deletes its children when it goes out of scope.
    auto* embedded = new EditArea(&host);
    EXPECT_EQ(embedded->parentWidget(), &host);
}

TEST_F(EditAreaView, SheetIsCentredButNeverOverTheRulerBand)
{
    ScratchFolder folder;
    TestEditArea editor;
    ShowWithViewport(editor, 1000, 600);
    ASSERT_EQ(editor.viewport()->width(), 1000);
    editor.setZoom(1.3);
    // The scaled size is cut to whole pixels: 595.28 * 1.3 = 773.86 becomes 773, and 841.89 * 1.3
    // = 1094.46 becomes 1094.
    EXPECT_EQ(editor.scaledPageSizeValue(), QSize(773, 1094));
    EXPECT_DOUBLE_EQ(editor.pageOriginX(), 114.0);
    // The page starts one pixel right of the origin, 114 + 1, and 26 pixels down, below the
    // horizontal ruler. Other tests add the same 1 and 26 when they compute points.
    EXPECT_EQ(editor.pageTransformValue(), QTransform(1.3, 0, 0, 1.3, 115.0, 26.0));
    // A sheet of 773 pixels fits into the 1000 of the viewport, so there is nothing to scroll
    // sideways.
    EXPECT_EQ(editor.horizontalScrollBar()->maximum(), 0);
    // Uses the unrounded page height: 1094.46 - 600 + 75 = 569.46, cut to 569.
    EXPECT_EQ(editor.verticalScrollBar()->maximum(), int(841.89122226 * 1.3 - 600 + 75.0));
    EXPECT_EQ(editor.verticalScrollBar()->pageStep(), 1094);

    editor.setZoom(2.0);
    // At zoom 2 the sheet is 1190 pixels wide, and centring would put its edge at -95. The origin
    // stays at 25 instead, so the sheet doesn't slide under the ruler, and the horizontal range
    // becomes 1190.55 - 1000 + 75, cut to 265.
    EXPECT_DOUBLE_EQ(editor.pageOriginX(), 25.0);
    EXPECT_EQ(editor.horizontalScrollBar()->maximum(), int(595.2766218 * 2.0 - 1000 + 75.0));

    // Mapping to the document is the exact inverse of the page transform.
    const QPointF doc(100.25, 333.5);
    const QPointF view = editor.mapFromDocument(doc);
    // The fractions in the point and the narrow tolerance would reveal a rounding to whole pixels
    // in either direction.
    EXPECT_NEAR(editor.mapToDocument(view).x(), doc.x(), 1e-9);
    EXPECT_NEAR(editor.mapToDocument(view).y(), doc.y(), 1e-9);
}

TEST_F(EditAreaView, ZoomLimitsAndSteps)
{
    ScratchFolder folder;
    TestEditArea editor;
    struct Case
    {
        qreal z;
        bool taken;
    } cases[] = {{0.45, true}, {10.0, true}, {0.44, false}, {10.01, false}, {1.0, true}, {-1.0, false}};
    for (const Case& c : cases) {
        // Sets a value that is in no row, so a refused zoom can be recognised. The limits 0.45 and
        // 10 themselves are allowed, and a value beyond them is ignored rather than clamped: 0.44
        // leaves 1.5, not 0.45.
        editor.setZoom(1.5);
        editor.setZoom(c.z);
        EXPECT_DOUBLE_EQ(editor.zoomFactor(), c.taken ? c.z : 1.5) << c.z;
    }
    editor.setZoom(2.0);
    editor.zoomIn();
    EXPECT_NEAR(editor.zoomFactor(), 2.0 + 0.05555555555, 1e-12);
    editor.zoomOut();
    editor.zoomOut();
    // Two steps out from one step above 2 end one step below it, so both directions use the same
    // step.
    EXPECT_NEAR(editor.zoomFactor(), 2.0 - 0.05555555555, 1e-12);
    // At the ends the steps stop silently.
    editor.setZoom(10.0);
    // A full step from 10 would pass the limit, and it is dropped as a whole. The same holds below
    // for a step down from 0.45.
    editor.zoomIn();
    EXPECT_DOUBLE_EQ(editor.zoomFactor(), 10.0);
    editor.setZoom(0.45);
    editor.zoomOut();
    EXPECT_DOUBLE_EQ(editor.zoomFactor(), 0.45);
}

TEST_F(EditAreaView, FitLeavesTheMarginBesideTheSheetAndSwapTurnsIt)
{
    ScratchFolder folder;
    TestEditArea editor;
    ShowWithViewport(editor, 800, 500);
    editor.fitToLarge();
    // The sheet takes the viewport's width less the 25-pixel margin.
    EXPECT_NEAR(editor.zoomFactor(), (800 - 25.0) / 595.2766218, 1e-9);
    // The scaled size is cut to whole pixels, hence the tolerance of one.
    EXPECT_NEAR(editor.scaledPageSizeValue().width(), 800 - 25.0, 1.0);

    // Kept so that two swaps can be shown to restore the original size.
    const QSizeF portrait = editor.pageDocument()->pageSize();
    editor.triggerFormat();
    EXPECT_FALSE(editor.isPortrait());
    EXPECT_EQ(editor.pageDocument()->format(), PDocument::Landscape);
    EXPECT_GT(editor.pageRectangle().width(), editor.pageRectangle().height());
    // A swap leaves the fit to the caller. The long side is now the width, so the factor drops
    // from about 1.302 to 775 / 841.89, about 0.921.
    editor.fitToLarge();
    EXPECT_NEAR(editor.zoomFactor(), (800 - 25.0) / 841.89122226, 1e-6);
    editor.triggerFormat();
    EXPECT_EQ(editor.pageDocument()->format(), PDocument::Portrait);
    EXPECT_NEAR(editor.pageDocument()->pageSize().width(), portrait.width(), 1e-6);
    EXPECT_NEAR(editor.pageDocument()->pageSize().height(), portrait.height(), 1e-6);
}

TEST_F(EditAreaView, DraggingOnEachRulerHalfSetsThatMarginAndKeepsTheZoom)
{
    ScratchFolder folder;
    TestEditArea editor;
    ShowWithViewport(editor, 1000, 600);
    // Small enough for the whole sheet to be in view, about 357 by 505 pixels, so all the ruler
    // points used below can be reached without scrolling.
    editor.setZoom(0.6);
    editor.viewport()->repaint(); // ruler zones come from painting
    ASSERT_TRUE(editor.rulerZone(1).isValid());

    const qreal zoom = editor.zoomFactor();
    const qreal originX = editor.pageOriginX();
    const QSizeF page = editor.pageDocument()->pageSize();
    // A function rather than a stored format, because each press changes the frame format and a
    // copy would be out of date.
    auto root = [&] { return editor.pageDocument()->rootFrame()->frameFormat(); };

    // Left half of the horizontal ruler: the left margin.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(int(originX + 1 + 100 * zoom), 10));
    // The pointer has whole pixels, and cutting the fraction off can cost up to one. At zoom 0.6
    // that is 1 / 0.6, about 1.67 page units, which is the tolerance.
    EXPECT_NEAR(root().leftMargin(), 100.0, 1.0 / zoom + 1e-9);
    // With no override cursor the arrow is compared instead, so the check fails cleanly rather
    // than reading through a null pointer.
    EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
              Qt::SizeHorCursor);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(int(originX + 1 + 100 * zoom), 10));
    // Override cursors form a stack for the whole application; one left there would show outside
    // the editor too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Right half: page width minus the pointer's x.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(int(originX + 1 + 450 * zoom), 10));
    // The margin is counted from the right edge: 595.28 - 450 is about 145.28.
    EXPECT_NEAR(root().rightMargin(), page.width() - 450.0, 1.0 / zoom + 1e-9);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(int(originX + 1 + 450 * zoom), 10));

    // Upper half of the vertical ruler: the top margin; lower half: the bottom one.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(10, int(26 + 80 * zoom)));
    // Vertical points start at 26, the top of the sheet, so 26 + 80 * 0.6 stands for 80 units down
    // the page.
    EXPECT_NEAR(root().topMargin(), 80.0, 1.0 / zoom + 1e-9);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(10, int(26 + 80 * zoom)));
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(10, int(26 + 600 * zoom)));
    // Counted from the lower edge, as on the right: 841.89 - 600 is about 241.89.
    EXPECT_NEAR(root().bottomMargin(), page.height() - 600.0, 1.0 / zoom + 1e-9);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(10, int(26 + 600 * zoom)));

    // 15 ms later the view lays out again, at the zoom the user had.
    QTest::qWait(60);
    // The delayed layout must restore exactly the zoom from before the drags.
    EXPECT_DOUBLE_EQ(editor.zoomFactor(), zoom);
    EXPECT_EQ(editor.beeps, 0);

    // The corner left of the horizontal ruler changes nothing and is off the page.
    const QTextFrameFormat before = root();
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    // Compares the whole frame format, so a change to any of the four margins would show.
    EXPECT_EQ(root(), before);
    EXPECT_EQ(editor.beeps, 1);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EditAreaView, ClicksOnTheSheetPlaceTheCursorAndOffItBeep)
{
    ScratchFolder folder;
    TestEditArea editor;
    FillText(editor, QStringLiteral("first line\nsecond line"));
    ShowWithViewport(editor, 1000, 600);
    editor.setZoom(1.0);

    // The first line has 10 characters and its break, so the second starts at 11 and 14 is three
    // characters into it.
    const QPoint onSecondLine = editor.viewportPointOf(14);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, onSecondLine);
    EXPECT_EQ(editor.textCursor().position(), 14);
    EXPECT_EQ(editor.beeps, 0);

    // Below the last line but still on the sheet: the cursor goes to the text's end.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.mapFromDocument(QPointF(200, 700)).toPoint());
    EXPECT_EQ(editor.beeps, 0);
    // characterCount includes the final paragraph separator, behind which no cursor can stand. For
    // this text it is 23, and the last position is 22.
    EXPECT_EQ(editor.textCursor().position(), editor.pageDocument()->characterCount() - 1);

    // The desk right of the sheet.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.mapFromDocument(QPointF(620, 100)).toPoint());
    EXPECT_EQ(editor.beeps, 1);
}

TEST_F(EditAreaView, MouseSelectionArmsTheDragAndDoubleClickSelectsAWord)
{
    ScratchFolder folder;
    TestEditArea editor;
    FillText(editor, QStringLiteral("alpha beta gamma\n\nlast"));
    ShowWithViewport(editor, 1000, 600);
    editor.setZoom(1.0);

    // In this text beta covers 6 to 10, gamma 11 to 16, and 17 is the empty line.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(6));
    EXPECT_EQ(editor.selectionStartPosition(), 6);
    QTest::mouseMove(editor.viewport(), editor.viewportPointOf(8));
    // mouseMove without a held button is no move event for the widget; send one.
    QMouseEvent move(QEvent::MouseMove, editor.viewportPointOf(10), editor.viewport()->mapToGlobal(editor.viewportPointOf(10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &move);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("beta"));
    EXPECT_TRUE(editor.isSelectionTimerActive());
    QMouseEvent again(QEvent::MouseMove, editor.viewportPointOf(9), editor.viewport()->mapToGlobal(editor.viewportPointOf(9)),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &again);
    // The range as it was before this move is kept for a drag.
    EXPECT_EQ(editor.draggedRange(), qMakePair(10, 6));
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("bet"));
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(9));
    // The value -1 says that no mouse selection is in progress.
    EXPECT_EQ(editor.selectionStartPosition(), -1);

    // A key press between selecting and pressing on the selection prevents a drag.
    QTest::keyClick(&editor, Qt::Key_Shift);
    // Even Shift alone, which changes no text, stops the timer.
    EXPECT_FALSE(editor.isSelectionTimerActive());

    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(12));
    // The click was at 12, one character into the word, and the selection grows to both of its
    // ends.
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("gamma"));
    EXPECT_TRUE(editor.isSelectionTimerActive());

    // On an empty line nothing is selected, but the timer still runs; a
    // press then just moves the cursor.
    QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(17));
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_TRUE(editor.isSelectionTimerActive());
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(2));
    EXPECT_EQ(editor.textCursor().position(), 2);
    // A running timer alone doesn't start a drag; there has to be a selection too.
    EXPECT_EQ(editor.drags, 0);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(2));
}

TEST_F(EditAreaView, MouseSelectionInATableTakesWholeCells)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setHtml(QStringLiteral(
        "<table border=1><tr><td>one</td><td>two</td></tr><tr><td>three</td><td>four</td></tr></table>"));
    ShowWithViewport(editor, 1000, 600);
    editor.setZoom(1.0);
    const QTextTableCell first = editor.cellAt(2);
    ASSERT_TRUE(first.isValid());
    // Two positions behind the end of the first cell's text is inside its neighbour, and from
    // there the cell's own start is looked up. Adding 1 puts the pointer behind the first letter
    // of two.
    const int inTwo = editor.cellAt(first.lastCursorPosition().position() + 2).firstCursorPosition().position() + 1;
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(2));
    QMouseEvent move(QEvent::MouseMove, editor.viewportPointOf(inTwo), editor.viewport()->mapToGlobal(editor.viewportPointOf(inTwo)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &move);
    const QTextCursor c = editor.textCursor();
    // Qt calls a selection complex when it covers table cells rather than a run of text. Without
    // this the cell counts below would have no meaning.
    ASSERT_TRUE(c.hasComplexSelection());
    int firstRow = -1, rows = -1, firstColumn = -1, columns = -1;
    c.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
    // One row and both columns are taken, although the mouse went from the middle of one cell to
    // the middle of the next.
    EXPECT_EQ(firstRow, 0);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(firstColumn, 0);
    EXPECT_EQ(columns, 2);
    EXPECT_TRUE(editor.isSelectionTimerActive());
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(inTwo));
}

TEST_F(EditAreaView, SelectAllTwiceChangesNothingTheSecondTime)
{
    ScratchFolder folder;
    TestEditArea editor;
    FillText(editor, QStringLiteral("some words here"));
    editor.selectAll();
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("some words here"));
    // The repeat must keep the selection and not toggle it off.
    editor.selectAll();
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("some words here"));
    // After going back to the start, select-all works again.
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(editor.textCursor().hasSelection());
    EXPECT_EQ(editor.textCursor().position(), 0);
    editor.selectAll();
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("some words here"));
}

TEST_F(EditAreaView, WheelZoomsAndNeverScrolls)
{
    ScratchFolder folder;
    TestEditArea editor;
    ShowWithViewport(editor, 600, 400);
    struct Case
    {
        QPoint angle;
        // Turning the wheel up, a positive angle, makes the page smaller, and turning it down
        // makes it larger. A sideways turn changes nothing.
        qreal change;
    } cases[] = {{QPoint(0, 120), -0.05555555555}, {QPoint(0, -120), +0.05555555555}, {QPoint(120, 0), 0.0}};
    for (const Case& c : cases) {
        editor.setZoom(2.0);
        // Set after the zoom, which decides the scroll range. A value other than 0 is needed to
        // notice scrolling in both directions.
        editor.verticalScrollBar()->setValue(10);
        const QPointF at(100, 100);
        QWheelEvent wheel(at, editor.viewport()->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(editor.viewport(), &wheel);
        EXPECT_NEAR(editor.zoomFactor(), 2.0 + c.change, 1e-12) << c.angle.x() << "," << c.angle.y();
        EXPECT_EQ(editor.verticalScrollBar()->value(), 10);
    }
}

TEST_F(EditAreaView, EnsureVisibleScrollsTowardsTheCursor)
{
    ScratchFolder folder;
    TestEditArea editor;
    FillText(editor, QString(40, QLatin1Char('w')) + QStringLiteral("\nend"));
    ShowWithViewport(editor, 500, 400);
    // At this zoom the row of forty letters is wider than the 500-pixel viewport, so its end is
    // out of view until the editor scrolls.
    editor.setZoom(3.0);
    QTextCursor c(editor.pageDocument());
    c.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(c);
    editor.EnsureVisibleCursor();
    const QRectF r = editor.cursorRectangle();
    const int h = editor.horizontalScrollBar()->value();
    // Rules out that the cursor was in view from the start, in which case the checks below would
    // pass without any scrolling.
    EXPECT_GT(h, 0);
    // The rectangle is compared in scrolled coordinates: what is visible runs from h to h plus the
    // viewport's width, with one pixel allowed at the right.
    EXPECT_GE(r.left(), h);
    EXPECT_LE(r.right(), h + editor.viewport()->width() + 1);
}

TEST_F(EditAreaView, ContextMenuOnThePageOnly)
{
    ScratchFolder folder;
    TestEditArea editor;
    ShowWithViewport(editor, 800, 500);
    const QPoint onPage = editor.mapFromDocument(QPointF(100, 100)).toPoint();
    QContextMenuEvent on(QContextMenuEvent::Mouse, onPage, editor.viewport()->mapToGlobal(onPage));
    QCoreApplication::sendEvent(editor.viewport(), &on);
    // The menu is still there when the event returns, so it is shown without blocking, and it can
    // be found as a child of the editor.
    const QList<QMenu*> menus = editor.findChildren<QMenu*>();
    ASSERT_EQ(menus.size(), 1);
    QStringList texts;
    for (QAction* action : menus.first()->actions())
        texts << action->text();
    // The order counts, since the test picks the first entry by its index.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Swap page format"), QStringLiteral("Fit to Window"),
                                  QStringLiteral("Zoom in CTRL++"), QStringLiteral("Zoom out CTRL+-")}));
    menus.first()->actions().at(0)->trigger();
    EXPECT_FALSE(editor.isPortrait());
    menus.first()->close();
    QCoreApplication::processEvents();

    // The corner of the ruler band is off the page, so it gives a beep where the sheet gives a
    // menu.
    QContextMenuEvent off(QContextMenuEvent::Mouse, QPoint(3, 3), editor.viewport()->mapToGlobal(QPoint(3, 3)));
    const int beeps = editor.beeps;
    QCoreApplication::sendEvent(editor.viewport(), &off);
    EXPECT_EQ(editor.beeps, beeps + 1);
}

// ------------------------------------------------------------------ painting

// Records the lines and texts a painter draws.
class RecordingEngine : public QPaintEngine
{
public:
    struct Line
    {
        // Already mapped through the painter's transform, so these are device coordinates.
        QLineF line;
        QColor colour;
        qreal width;
    };
    QList<Line> lines;
    // The point is kept as it was passed in, without the transform.
    QList<QPair<QPointF, QString>> texts;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Can stay empty because drawLines asks the painter itself for its pen and transform at the
    // moment of drawing.
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    // Lines with integer ends arrive here as well, since the base class converts them to QLineF
    // first.
    void drawLines(const QLineF* l, int count) override
    {
        for (int i = 0; i < count; ++i)
            lines.append({painter()->transform().map(l[i]), painter()->pen().color(), painter()->pen().widthF()});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override { texts.append({p, item.text()}); }
    Type type() const override { return QPaintEngine::User; }
};

class RecordingDevice : public QPaintDevice
{
public:
    // A member of the device, so the records are still there after the painter has ended.
    RecordingEngine engine;
    // paintEngine is const by Qt's interface but has to return an engine that can be changed.
    QPaintEngine* paintEngine() const override { return const_cast<RecordingEngine*>(&engine); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            // Larger than the 773 pixels of the ruler under test, so the device leaves room for
            // the whole of it.
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // This metric is the ratio times Qt's fixed scale, so returning the scale itself means a
        // ratio of 1.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

TEST_F(EditAreaView, RulerHasMillimetreTicksCentimetreNumbersAndMarginMarkers)
{
    ScratchFolder folder;
    TestEditArea editor;
    RecordingDevice device;
    {
        // The inner block ends the painter before the records are read.
        QPainter painter(&device);
        // A margin of 42.5197587 points is 15 mm and lies 55.2757 pixels from the edge at zoom
        // 1.3, which is where the markers are expected.
        editor.paintRuler(&painter, QRectF(0, 0, 773, 20), qMakePair(42.5197587, 42.5197587),
                          QTransform::fromScale(1.3, 1.3));
    }
    const auto& lines = device.engine.lines;
    int ticks = 0;
    QList<qreal> red;
    for (const auto& l : lines) {
        // Colour tells the margin markers from the scale, and the pen width of 0.25 picks out the
        // ticks. Other lines are left out of both counts.
        if (l.colour == QColor(Qt::red))
            red << l.line.x1();
        else if (qFuzzyCompare(l.width, 0.25))
            ++ticks;
    }
    // 1 mm = 3.6850457 px at zoom 1.3: ticks i = 0 .. 209.
    EXPECT_EQ(ticks, 210);
    ASSERT_EQ(red.size(), 2);
    EXPECT_NEAR(red[0], 55.2757, 1e-3);
    EXPECT_NEAR(red[1], 773 - 55.2757, 1e-3);

    const auto& texts = device.engine.texts;
    // A number stands at every tenth tick from 10 to 200, which makes 20; tick 0 has none.
    ASSERT_EQ(texts.size(), 20);
    EXPECT_EQ(texts.first().second, QStringLiteral("1"));
    EXPECT_EQ(texts.last().second, QStringLiteral("20"));
    // "1" stands centred on tick 10.
    EXPECT_NEAR(texts.first().first.x(), 36.0, 6.0);
}

TEST_F(EditAreaView, PictureShowsDeskSheetBandsAndRulers)
{
    ScratchFolder folder;
    TestEditArea editor;
    FillText(editor, QStringLiteral("painted"));
    ShowWithViewport(editor, 900, 600);
    editor.setZoom(1.0);
    const QImage picture = editor.viewport()->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // Returns the colour's name, so a failed check prints a readable value.
    auto at = [&](QPointF p) { return picture.pixelColor(p.toPoint()).name(); };
    const qreal originX = editor.pageOriginX();
    EXPECT_EQ(at(QPointF(1, 300)), QStringLiteral("#ebe9ed"));          // left band
    EXPECT_EQ(at(QPointF(1, 1)), QStringLiteral("#ebe9ed"));            // corner
    EXPECT_EQ(at(QPointF(originX + 400, 120)), QStringLiteral("#ffffff")); // sheet
    // The sheet ends at originX + 1 + 595. Twenty pixels further is open desk, while two pixels
    // further is still in the shadow.
    EXPECT_EQ(at(QPointF(originX + 1 + 595 + 20, 300)), QStringLiteral("#999999")); // desk
    EXPECT_EQ(at(QPointF(originX + 1 + 595 + 2, 300)), QStringLiteral("#7b6868"));  // shadow
    EXPECT_EQ(at(QPointF(originX + 300, 4)), QStringLiteral("#ffffff"));  // horizontal ruler body
    // The ruler starts at originX + 1 like the sheet, so its zero lines up with the edge of the
    // page. The vertical one starts at 26 for the same reason.
    EXPECT_EQ(editor.horizontalRulerRectangle(), QRectF(originX + 1, 2.5, 595, 20));
    EXPECT_EQ(editor.verticalRulerRectangle(), QRectF(2.5, 26, 20, 841));
    EXPECT_GE(editor.paintEvents(), 2);
    EXPECT_EQ(editor.rulerZone(0), QRectF(0, 0, editor.pageDocument()->pageSize().width(), 26));
    // The vertical ruler is split in two zones of half the page height, one for the top margin and
    // one for the bottom.
    EXPECT_EQ(editor.rulerZone(3).height(), editor.pageDocument()->pageSize().height() / 2);
}

TEST_F(EditAreaView, WithoutCursorFlashTheEditorIsNotEditable)
{
    ScratchFolder folder;
    const int flash = QApplication::cursorFlashTime();
    // The setting belongs to the whole application and matters while the editor is constructed. It
    // is put back right after that, so later tests get a blinking cursor again.
    QApplication::setCursorFlashTime(0);
    TestEditArea editor;
    QApplication::setCursorFlashTime(flash);
    EXPECT_FALSE(editor.isEditable());
    FillText(editor, QStringLiteral("abc"));
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    editor.paste();
    QTest::keyClick(&editor, Qt::Key_X);
    // The paste was refused but the typed x went in, so this state blocks the clipboard commands
    // and not the keyboard.
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("xabc"));
    QTextCursor all(editor.pageDocument());
    all.select(QTextCursor::Document);
    editor.setTextCursor(all);
    // Everything is selected, so the unchanged text below comes from the editor's state and not
    // from a lack of selection.
    editor.cut();
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("xabc"));
}

} // namespace
