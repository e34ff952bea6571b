/*
 * Checks a frameless window with its own title bar. The first tests run its static functions for
 * hit testing, cursor shape and resize geometry over tables of points and numbers. The others
 * build a window, send it mouse events at screen positions and read back its geometry, its flags
 * and the hidden state of title bar parts looked up by object name. Since the points are screen
 * coordinates, tests with mouse input place the window first and work out each later point from
 * where it then stands.
 */
#include "tests/client/shell/widgets/widgetevents.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTranslator>

#include <gtest/gtest.h>

using testinput::MouseAt;
using R = PictureBkWndModel::ResizeRegion;

namespace {

// Counts the calls that reach the window's overridable hooks. The overrides do not call the base
// versions, so a counter is the only thing a hook changes here.
class CountingWindow : public PictureBkWndModel
{
public:
    // Calls made while the base constructor runs are not counted, because virtual dispatch does
    // not yet reach this class at that point.
    int retranslated = 0;
    int closed = 0;
    // Showing the window can raise this as well as an edge drag, so a test should not expect an
    // exact number.
    int resized = 0;
    int rightPresses = 0;

protected:
    void retranslateUi() override { ++retranslated; }
    void OnClosed() override { ++closed; }
    void OnResized() override { ++resized; }
    void OnRightButtonPress() override { ++rightPresses; }
};

// Marks every text with its context, so tests see what went through tr().
class MarkingTranslator : public QTranslator
{
public:
    // A translator with no file loaded reports itself as empty, and installTranslator then returns
    // false without sending a language change. Answering false here makes the installation count.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        // Context "PictureBkWndModel" and source "Close" give "[PictureBkWndModel]Close". Both
        // values go in through one arg call, so a place marker inside a source text would not be
        // expanded.
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
};

// Searches all descendants of w and returns null unless both the type and the object name match.
// The callers use the result unchecked, so renaming a title bar part breaks these tests.
template <typename T>
T* Part(QWidget* w, const char* name)
{
    return w->findChild<T*>(QLatin1String(name));
}

// Asked from the screen on each call, so the expected values hold for whatever screen size the
// tests run on.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// Pins the width of the sensitive border. The left band covers x 100 to 105, six pixels, and the
// right band mirrors it at 394 to 399. Corners reach further, to an offset of 10 on both axes:
// (110, 110) is top left but (111, 111) is nothing. A corner wins over an edge, as (105, 110) lies
// in the left band and still gives top left.
TEST(FramedWindow, HitTestTable)
{
    const QRect g(100, 100, 300, 200); // right 399, bottom 299
    const struct {
        QPoint p;
        R region;
    } cases[] = {
        {{100, 200}, R::RegionLeft},        {{105, 200}, R::RegionLeft},        {{106, 200}, R::RegionNone},
        {{399, 200}, R::RegionRight},       {{394, 200}, R::RegionRight},       {{393, 200}, R::RegionNone},
        {{250, 100}, R::RegionTop},         {{250, 105}, R::RegionTop},         {{250, 106}, R::RegionNone},
        {{250, 299}, R::RegionBottom},      {{250, 294}, R::RegionBottom},      {{250, 293}, R::RegionNone},
        {{100, 100}, R::RegionTopLeft},     {{110, 110}, R::RegionTopLeft},     {{105, 110}, R::RegionTopLeft},
        {{399, 100}, R::RegionTopRight},    {{389, 110}, R::RegionTopRight},    {{100, 299}, R::RegionBottomLeft},
        {{110, 289}, R::RegionBottomLeft},  {{399, 299}, R::RegionBottomRight}, {{389, 289}, R::RegionBottomRight},
        {{120, 110}, R::RegionNone},        {{110, 120}, R::RegionNone},        {{250, 200}, R::RegionNone},
        {{111, 111}, R::RegionNone},        {{388, 288}, R::RegionNone},
    };
    // The point is added to the failure message because all rows share this one check.
    for (const auto& c : cases)
        EXPECT_EQ(PictureBkWndModel::HitTest(g, c.p), c.region) << c.p.x() << "," << c.p.y();
}

TEST(FramedWindow, CursorTable)
{
    const struct {
        // An int rather than the enum, so that the table can also hold raw numbers. The rows for
        // -1 and 3 must fall back to the arrow.
        int region;
        Qt::CursorShape cursor;
    } cases[] = {
        {R::RegionTop, Qt::SizeVerCursor},          {R::RegionBottom, Qt::SizeVerCursor},
        {R::RegionLeft, Qt::SizeHorCursor},         {R::RegionRight, Qt::SizeHorCursor},
        {R::RegionTopLeft, Qt::SizeFDiagCursor},    {R::RegionBottomRight, Qt::SizeFDiagCursor},
        {R::RegionTopRight, Qt::SizeBDiagCursor},   {R::RegionBottomLeft, Qt::SizeBDiagCursor},
        {R::RegionNone, Qt::ArrowCursor},           {-1, Qt::ArrowCursor},
        {3, Qt::ArrowCursor},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureBkWndModel::CursorForRegion(c.region), c.cursor) << c.region;
}

// The new rectangle comes from the start geometry plus the distance between press and current
// point, applied only to the edges the region names. For the top edge, y goes from 100 to 90, so
// the top moves up 10 and the height grows to 210, while the 10 pixels moved in x are ignored.
// Region -1 returns the start geometry unchanged.
TEST(FramedWindow, ResizeGeometryTable)
{
    const QRect g(100, 100, 300, 200);
    const struct {
        int region;
        QPoint press;
        QPoint now;
        QRect expected;
    } cases[] = {
        {R::RegionTop, {250, 100}, {260, 90}, {100, 90, 300, 210}},
        {R::RegionBottom, {250, 299}, {250, 320}, {100, 100, 300, 221}},
        {R::RegionLeft, {100, 200}, {80, 210}, {80, 100, 320, 200}},
        {R::RegionRight, {399, 200}, {380, 200}, {100, 100, 281, 200}},
        {R::RegionTopLeft, {100, 100}, {90, 95}, {90, 95, 310, 205}},
        {R::RegionTopRight, {399, 100}, {410, 95}, {100, 95, 311, 205}},
        {R::RegionBottomLeft, {100, 299}, {90, 310}, {90, 100, 310, 211}},
        {R::RegionBottomRight, {399, 299}, {420, 330}, {100, 100, 321, 231}},
        {-1, {0, 0}, {50, 50}, {100, 100, 300, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureBkWndModel::ResizedGeometry(c.region, g, c.press, c.now), c.expected) << c.region;
}

TEST(FramedWindow, ResizeStopsAtMinimumWithoutMovingTheOtherEdge)
{
    const QRect g(100, 100, 300, 200);
    // Moving 250 to the right would leave a width of 50. The width stops at 100, and the left edge
    // therefore at 300, so that the right edge stays at 399 and the window is not pushed along.
    const QRect left = PictureBkWndModel::ResizedGeometry(R::RegionLeft, g, {100, 200}, {350, 200}, QSize(100, 50));
    EXPECT_EQ(left, QRect(300, 100, 100, 200));
    EXPECT_EQ(left.right(), g.right());
    // The pull of 300 is more than the whole height. With the bottom fixed at 299 and a least
    // height of 50, the top stops at 250.
    const QRect top = PictureBkWndModel::ResizedGeometry(R::RegionTop, g, {250, 100}, {250, 400}, QSize(100, 50));
    EXPECT_EQ(top, QRect(100, 250, 300, 50));
    EXPECT_EQ(top.bottom(), g.bottom());
}

TEST(FramedWindow, StyleTable)
{
    // logo, title, min, max, restore, close shown; resizable
    const struct {
        // The numbers 7 and -1 expect the same as 0: a style without a meaning of its own hides
        // nothing and leaves the window resizable.
        int style;
        bool logo, title, min, max, restore, close, resizable;
    } cases[] = {
        {0, true, true, true, true, false, true, true},     {1, true, true, true, false, false, true, false},
        {2, false, false, false, false, false, false, false}, {3, true, true, true, false, false, true, false},
        {4, false, true, false, false, false, true, false}, {5, true, true, false, false, false, true, false},
        {7, true, true, true, true, false, true, true},     {-1, true, true, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        PictureBkWndModel w;
        w.SetWindowStyle(c.style);
        // These windows are never shown, so isVisible would be false for every part. isHidden
        // tells only whether the part itself was hidden, which is what a style changes. Restore is
        // hidden in each row because no window here is maximised.
        EXPECT_EQ(!Part<QLabel>(&w, "logoLabel")->isHidden(), c.logo) << c.style;
        EXPECT_EQ(!Part<QLabel>(&w, "titleLabel")->isHidden(), c.title) << c.style;
        EXPECT_EQ(!Part<AbstractBtn>(&w, "minBtn")->isHidden(), c.min) << c.style;
        EXPECT_EQ(!Part<AbstractBtn>(&w, "maxBtn")->isHidden(), c.max) << c.style;
        EXPECT_EQ(!Part<AbstractBtn>(&w, "normalBtn")->isHidden(), c.restore) << c.style;
        EXPECT_EQ(!Part<AbstractBtn>(&w, "closeBtn")->isHidden(), c.close) << c.style;
        EXPECT_EQ(w.IsResizable(), c.resizable) << c.style;
    }
    // A style only hides: 0 afterwards brings nothing back.
    PictureBkWndModel w;
    w.SetWindowStyle(4);
    w.SetWindowStyle(0);
    EXPECT_TRUE(Part<QLabel>(&w, "logoLabel")->isHidden());
    // Style 0 leaves a new window resizable, as the first row shows, but it does not switch
    // resizing on again after style 4 has switched it off.
    EXPECT_FALSE(w.IsResizable());
}

TEST(FramedWindow, IsFramelessWithRoundedMask)
{
    PictureBkWndModel w;
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.resize(300, 200);
    w.show(); // a hidden window gets its resize event when shown
    const QRegion mask = w.mask();
    // In a 300 by 200 window the last pixel is (299, 199). The point (1, 0) shows that more than
    // the single corner pixel is cut away.
    for (QPoint outside : {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199), QPoint(1, 0)})
        EXPECT_FALSE(mask.contains(outside)) << outside.x() << "," << outside.y();
    // The curve ends within five pixels along each side: (5, 0) is inside, and so is its mirror
    // (294, 199). The point (3, 3) lies on the diagonal, already past the curve.
    for (QPoint inside : {QPoint(5, 0), QPoint(0, 5), QPoint(150, 100), QPoint(294, 199), QPoint(299, 5), QPoint(3, 3)})
        EXPECT_TRUE(mask.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(FramedWindow, CloseOnlyHides)
{
    CountingWindow w;
    w.show();
    // QWidget::close returns false when the close event is not accepted. The window still
    // disappears and reports OnClosed, and it can be shown again afterwards.
    EXPECT_FALSE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.closed, 1);

    // The Close button acts on the left button only.
    w.show();
    auto* close = Part<AbstractBtn>(&w, "closeBtn");
    testinput::Mouse(close, QEvent::MouseButtonPress, {5, 5}, Qt::RightButton);
    testinput::Mouse(close, QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton);
    EXPECT_TRUE(w.isVisible());
    testinput::Mouse(close, QEvent::MouseButtonPress, {5, 5});
    testinput::Mouse(close, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_FALSE(w.isVisible());
    // The count goes from 1 to 2, so the title button reaches the same OnClosed hook as a call to
    // close().
    EXPECT_EQ(w.closed, 2);
}

TEST(FramedWindow, DoubleClickInTitleBandMaximisesAndRestores)
{
    CountingWindow w;
    w.setGeometry(100, 100, 300, 200);
    w.show();
    auto* max = Part<AbstractBtn>(&w, "maxBtn");
    auto* restore = Part<AbstractBtn>(&w, "normalBtn");

    // The window's top is at y 100, so this point is 60 pixels down, while the point at y 120 used
    // below is 20 pixels down and inside the band.
    MouseAt(&w, QEvent::MouseButtonDblClick, {150, 160}); // below the band
    EXPECT_FALSE(w.IsMaximized());
    MouseAt(&w, QEvent::MouseButtonDblClick, {150, 120}, Qt::RightButton);
    EXPECT_FALSE(w.IsMaximized());

    MouseAt(&w, QEvent::MouseButtonDblClick, {150, 120});
    EXPECT_TRUE(w.IsMaximized());
    EXPECT_EQ(w.geometry(), WorkArea());
    EXPECT_TRUE(max->isHidden());
    EXPECT_FALSE(restore->isHidden());

    // While maximised the mouse neither moves nor resizes.
    MouseAt(&w, QEvent::MouseButtonPress, {200, 200});
    // A move has no button that caused it, hence NoButton, and the held left button is passed as
    // the state. On a normal window this pull would shift the position by 60 in both directions.
    MouseAt(&w, QEvent::MouseMove, {260, 260}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.geometry(), WorkArea());

    // The title band has moved with the window to the top of the work area, so the point is taken
    // from there and not from the old geometry.
    MouseAt(&w, QEvent::MouseButtonDblClick, WorkArea().topLeft() + QPoint(50, 5));
    EXPECT_FALSE(w.IsMaximized());
    EXPECT_EQ(w.geometry(), QRect(100, 100, 300, 200));
    EXPECT_FALSE(max->isHidden());
    EXPECT_TRUE(restore->isHidden());
}

TEST(FramedWindow, TitleButtonsSwapMaximizeAndRestore)
{
    PictureBkWndModel w;
    w.setGeometry(120, 90, 320, 240);
    w.show();
    // Restoring needs a geometry saved by an earlier maximise. Without one the call must leave the
    // window alone instead of applying an empty rectangle.
    w.RestoreNormalGeometry(); // never maximised: nothing
    EXPECT_EQ(w.geometry(), QRect(120, 90, 320, 240));

    auto* max = Part<AbstractBtn>(&w, "maxBtn");
    auto* restore = Part<AbstractBtn>(&w, "normalBtn");
    // Press and release are both sent, since together they make up the click.
    testinput::Mouse(max, QEvent::MouseButtonPress, {5, 5});
    testinput::Mouse(max, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_TRUE(w.IsMaximized());
    EXPECT_TRUE(max->isHidden());
    testinput::Mouse(restore, QEvent::MouseButtonPress, {5, 5});
    testinput::Mouse(restore, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_FALSE(w.IsMaximized());
    // The position and size from before the maximise come back exactly, so they have to be saved
    // before the window takes the work area.
    EXPECT_EQ(w.geometry(), QRect(120, 90, 320, 240));
    EXPECT_TRUE(restore->isHidden());
}

TEST(FramedWindow, DragMovesAndEdgesResize)
{
    CountingWindow w;
    w.setGeometry(100, 100, 300, 200);
    w.show();
    MouseAt(&w, QEvent::MouseButtonPress, {200, 150});
    MouseAt(&w, QEvent::MouseMove, {230, 170}, Qt::NoButton, Qt::LeftButton);
    // The pointer went 30 right and 20 down, and the window follows by the same amount from (100,
    // 100) to (130, 120) with its size unchanged.
    EXPECT_EQ(w.geometry(), QRect(130, 120, 300, 200));
    // Ends the drag. Without it the next move would carry the window along instead of just
    // choosing a cursor for the edge.
    MouseAt(&w, QEvent::MouseButtonRelease, {230, 170});

    // Right edge of the window now at x = 429.
    MouseAt(&w, QEvent::MouseMove, {429, 220});
    EXPECT_EQ(w.cursor().shape(), Qt::SizeHorCursor);
    MouseAt(&w, QEvent::MouseButtonPress, {429, 220});
    MouseAt(&w, QEvent::MouseMove, {459, 220}, Qt::NoButton, Qt::LeftButton);
    // Only the right edge follows the pull of 30, from 429 to 459, so the width becomes 330 and
    // the position stays.
    EXPECT_EQ(w.geometry(), QRect(130, 120, 330, 200));
    EXPECT_GE(w.resized, 1);

    MouseAt(&w, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
    EXPECT_EQ(w.rightPresses, 1);
}

// Style 1 switches off resizing and maximising but not moving. A press on the edge, which would
// start a resize in style 0, starts a move instead: 10 left and 10 down takes (100, 100) to (90,
// 110) with the size kept.
TEST(FramedWindow, FixedStyleDragsButNeverResizes)
{
    PictureBkWndModel w;
    w.SetWindowStyle(1);
    w.setGeometry(100, 100, 300, 200);
    w.show();
    MouseAt(&w, QEvent::MouseMove, {100, 200});
    EXPECT_EQ(w.cursor().shape(), Qt::ArrowCursor);
    MouseAt(&w, QEvent::MouseButtonPress, {100, 200}); // on the left edge
    MouseAt(&w, QEvent::MouseMove, {90, 210}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.geometry(), QRect(90, 110, 300, 200));
    // This is 5 pixels below the window's new top at y 110, so it is in the title band and only
    // the style stops the maximise.
    MouseAt(&w, QEvent::MouseButtonDblClick, {150, 115});
    EXPECT_FALSE(w.IsMaximized());
}

TEST(FramedWindow, ReleaseAboveTheScreenComesBackToTen)
{
    PictureBkWndModel w;
    w.setGeometry(70, 100, 300, 200);
    w.show();
    w.move(70, -40);
    // No press comes before this, so the correction hangs on the release event alone. It changes
    // only y, from -40 to 10, and keeps x at 70.
    MouseAt(&w, QEvent::MouseButtonRelease, {100, -30});
    EXPECT_EQ(w.pos(), QPoint(70, 10));
    w.move(70, -20); // not far enough up: stays
    MouseAt(&w, QEvent::MouseButtonRelease, {100, -10});
    EXPECT_EQ(w.pos(), QPoint(70, -20));
}

TEST(FramedWindow, LanguageChangeRetranslatesTitleButtons)
{
    CountingWindow w;
    auto* close = Part<AbstractBtn>(&w, "closeBtn");
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    // The count is compared with its earlier value, not with zero, so calls made before the
    // language change do not matter.
    const int before = w.retranslated;
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    // QApplication posts the language change to the windows, so the new texts appear only after
    // the event queue has run.
    QCoreApplication::processEvents();
    EXPECT_EQ(close->toolTip(), QStringLiteral("[PictureBkWndModel]Close"));
    EXPECT_EQ(Part<AbstractBtn>(&w, "normalBtn")->toolTip(), QStringLiteral("[PictureBkWndModel]Restore"));
    EXPECT_GT(w.retranslated, before);
    // Removing the translator sends a language change too, which brings the untranslated texts
    // back once events are processed.
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
}

TEST(FramedWindow, RelayoutReplacesTheTitleBar)
{
    PictureBkWndModel w;
    auto* content = new QLabel(QStringLiteral("content"), &w);
    w.GetGridLayout()->addWidget(content, 1, 0);
    // Taken after the content is added, so the count covers both the title bar and a foreign item
    // in row 1. Two more layouts must neither add a second title bar nor drop the content.
    const int items = w.GetGridLayout()->count();
    w.LayoutTitleBar();
    w.LayoutTitleBar();
    EXPECT_EQ(w.GetGridLayout()->count(), items);
    // One row of seven cells: logo, gap, title, stretch, Minimize, Maximize/Restore, Close.
    auto* title = qobject_cast<QGridLayout*>(w.GetGridLayout()->itemAtPosition(0, 0)->layout());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->rowCount(), 1);
    EXPECT_EQ(title->columnCount(), 7);
    w.resize(300, 200);
    w.show();
    QCoreApplication::processEvents();
    auto* close = Part<AbstractBtn>(&w, "closeBtn");
    // In a window 300 wide, an x above 250 means that the stretch cell took the spare width and
    // pushed the button to the right end.
    EXPECT_GT(close->geometry().x(), 250);
    EXPECT_LT(close->geometry().y(), content->geometry().y());
}

TEST(FramedWindow, MoveToScreenCenterUsesWorkAreaSize)
{
    PictureBkWndModel w;
    w.MoveToScreenCenter(300, 201);
    // Halves are whole numbers, so a height of 201 counts as 100. Only the work area's width and
    // height enter, not its top left corner.
    EXPECT_EQ(w.pos(), QPoint(WorkArea().width() / 2 - 150, WorkArea().height() / 2 - 100));
}

TEST(FramedWindow, ATitleGetsTheWidthItNeedsAsFarAsTheCaptionAllows)
{
    CountingWindow w;
    w.resize(300, 200);
    auto* label = Part<QLabel>(&w, "titleLabel");
    // Longer than the strip's least width, shorter than the caption.
    for (const QString& title : {QStringLiteral("Modify Phone Number"), QStringLiteral("Modify fixed phone number"),
                                 QStringLiteral("Select head portrait")}) {
        w.SetTitle(title);
        EXPECT_EQ(label->text(), title);
        // No event loop runs between SetTitle and this check, so SetTitle itself has to give the
        // label its new width.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(title));
        EXPECT_TRUE(label->toolTip().isEmpty());
    }
    // A short title keeps the strip's least width.
    w.SetTitle(QStringLiteral("Ann"));
    // The label held longer titles just before, so it must shrink back as well as grow, but not
    // below 120.
    EXPECT_EQ(label->width(), 120);
}

TEST(FramedWindow, LongTitleEndsInAnEllipsisWithTheWholeTitleInTheToolTip)
{
    CountingWindow w;
    // Too narrow a caption for the whole title.
    w.resize(250, 200);
    auto* label = Part<QLabel>(&w, "titleLabel");
    w.SetTitle(QStringLiteral("Ann"));
    EXPECT_EQ(label->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(label->toolTip().isEmpty());

    const QString longTitle = QStringLiteral("Somebody with a long name - is typing a message");
    w.SetTitle(longTitle);
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    // The tool tip is filled only while the label shows a shortened title, and the short title set
    // next must clear it again.
    EXPECT_EQ(label->toolTip(), longTitle);

    w.SetTitle(QStringLiteral("Ann"));
    EXPECT_EQ(label->text(), QStringLiteral("Ann"));
    EXPECT_TRUE(label->toolTip().isEmpty());
}
