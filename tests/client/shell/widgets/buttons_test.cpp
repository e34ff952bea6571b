/*
 * Drives the shell's small widgets with mouse, key, enter and leave events and compares what they
 * show and signal with fixed expectations. Tests follow the order a user causes: enter, press,
 * release, leave, because hover and press state decide what a release does. For the picture
 * buttons and the title label, a release in the first column counts as outside: it gives no signal
 * and ends the hover. Labels are checked through their current pixmap, slice names, text or
 * palette, so no window has to be shown.
 */
#include "tests/client/shell/widgets/widgetevents.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/colorfullabel.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/widgets/noframetoolbar.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/separator.h"
#include "client/shell/widgets/titlelabel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using testinput::Mouse;

namespace {

// Prefix of the built-in pictures; tests load the expected picture from the same path they give to
// the button.
const QString kRes = QStringLiteral(":/MainFrame/Resources/");

// Converted to QImage because QPixmap has no comparison of its own, while images compare by their
// pixels.
QImage Shown(const QLabel& label)
{
    return label.pixmap().toImage();
}

QImage Picture(const QString& name)
{
    return QPixmap(kRes + name).toImage();
}

} // namespace

// For the 24 by 18 button used here, a release emits from x 1 to 23 and y 1 to 17, in the button's
// own coordinates. Pictures follow the same rule: inside ends as hovered, outside as normal.
TEST(AbstractBtn, PressReleaseTable)
{
    // The values index the pictures array below, so both must keep the same order.
    enum Shows { Normal, Hover, Pressed };
    const struct {
        Qt::MouseButton button;
        QPoint release;
        bool emits;
        Shows afterPress;
        Shows afterRelease;
    } cases[] = {
        {Qt::LeftButton, {5, 5}, true, Pressed, Hover},
        {Qt::LeftButton, {23, 17}, true, Pressed, Hover},  // last pixel inside
        {Qt::LeftButton, {0, 5}, false, Pressed, Normal},  // first column counts as outside
        {Qt::LeftButton, {5, 0}, false, Pressed, Normal},  // first row too
        {Qt::LeftButton, {24, 5}, false, Pressed, Normal}, // dragged out
        {Qt::RightButton, {5, 5}, true, Normal, Hover},    // any button emits; only left shows pressed
        {Qt::MiddleButton, {30, 30}, false, Normal, Normal},
    };
    const QImage pictures[] = {Picture("close_normal.png"), Picture("close_hover.png"), Picture("close_press.png")};
    for (const auto& c : cases) {
        QWidget parent;
        // A new button for each row, so no hover or press state carries over.
        AbstractBtn button(&parent);
        button.setGeometry(10, 10, 24, 18);
        button.SetNormalPixmap(kRes + "close_normal.png");
        button.SetHoverPixmap(kRes + "close_hover.png");
        button.SetPressPixmap(kRes + "close_press.png");
        ASSERT_EQ(Shown(button), pictures[Normal]);
        QSignalSpy released(&button, &AbstractBtn::MouseReleased);
        Mouse(&button, QEvent::MouseButtonPress, {5, 5}, c.button);
        EXPECT_EQ(Shown(button), pictures[c.afterPress]) << c.release.x();
        // The last argument is the set of buttons still held, which is empty once the button is
        // released.
        Mouse(&button, QEvent::MouseButtonRelease, c.release, c.button, Qt::NoButton);
        EXPECT_EQ(released.count(), c.emits ? 1 : 0) << c.release.x() << "," << c.release.y();
        EXPECT_EQ(Shown(button), pictures[c.afterRelease]) << c.release.x();
    }
}

TEST(AbstractBtn, HoverAndMissingHoverPicture)
{
    QWidget parent;
    AbstractBtn button(&parent);
    button.resize(24, 18);
    button.SetNormalPixmap(kRes + "min_normal.png");
    testinput::Enter(&button);
    // The normal picture is not used in place of a missing one: the label goes blank until the
    // pointer leaves.
    EXPECT_TRUE(button.pixmap().isNull()); // no hover picture given
    testinput::Leave(&button);
    EXPECT_EQ(Shown(button), Picture("min_normal.png"));

    button.SetHoverPixmap(kRes + "min_hover.png");
    testinput::Enter(&button);
    EXPECT_EQ(Shown(button), Picture("min_hover.png"));
    // A disabled button goes back to the normal picture, and entering it again does not bring the
    // hover picture.
    button.setEnabled(false);
    testinput::Enter(&button);
    EXPECT_EQ(Shown(button), Picture("min_normal.png"));
}

// CurrentSlices holds the picture names of the left, middle and right part, in that order. The
// steps share one button, so each expectation builds on the state left by the steps before.
TEST(LabelButton, ReleaseInsideAndSliceStates)
{
    QWidget parent;
    LabelButton button(&parent);
    button.setGeometry(0, 0, 60, 20);
    QSignalSpy released(&button, &LabelButton::MouseReleased);
    EXPECT_TRUE(button.CurrentSlices().at(1).endsWith("normalMid.png"));
    testinput::Enter(&button);
    EXPECT_TRUE(button.CurrentSlices().at(1).endsWith("hoverMid.png"));
    Mouse(&button, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(button.CurrentSlices().at(0).endsWith("pressLeft.png"));
    // x 0 lies within the widget's geometry but counts as outside, so this release cancels the
    // click and the hover together.
    Mouse(&button, QEvent::MouseButtonRelease, {0, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 0);
    EXPECT_FALSE(button.IsHovered());
    EXPECT_TRUE(button.CurrentSlices().at(2).endsWith("normalRight.png"));
    Mouse(&button, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton);
    // (59, 19) is the last pixel of the 60 by 20 button, and the right button clicks as well as
    // the left.
    Mouse(&button, QEvent::MouseButtonRelease, {59, 19}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 1);

    button.SetButtonEnabled(false);
    EXPECT_TRUE(button.CurrentSlices().at(1).endsWith("disableMid.png"));
    Mouse(&button, QEvent::MouseButtonPress, {10, 10});
    Mouse(&button, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    // Still the one signal from before: a disabled button ignores press and release.
    EXPECT_EQ(released.count(), 1);

    // Once enabled and left, the button is back in its normal state, where the cleared pictures
    // show as empty names.
    button.ClearNormalPictures();
    button.SetButtonEnabled(true);
    testinput::Leave(&button);
    EXPECT_TRUE(button.CurrentSlices().at(0).isEmpty());
}

// Setting a text resizes the label to the measured text, blanks included; an empty text shrinks it
// to 0.
TEST(LabelButton, WidthFollowsText)
{
    LabelButton button;
    button.SetText(QStringLiteral("    OK    "));
    EXPECT_GT(button.width(), 0);
    EXPECT_EQ(button.width(), button.GetTextWidth());
    button.SetText(QString());
    EXPECT_EQ(button.width(), 0);
}

namespace {
// A parent that notes the keys its child button hands on.
class KeyRecorder : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};
} // namespace

TEST(CommonButton, ReturnAndEnterClickOnceAndReachTheParent)
{
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        KeyRecorder parent;
        // Owned by the parent, which deletes it at the end of the round.
        auto* button = new CommonButton(&parent);
        QSignalSpy clicked(button, &QPushButton::clicked);
        testinput::Key(button, QEvent::KeyPress, key);
        ASSERT_EQ(clicked.count(), 1);
        // The signal's argument is true, so a slot that looks at it sees the button as checked.
        EXPECT_TRUE(clicked.at(0).at(0).toBool());
        EXPECT_EQ(parent.keys, QList<int>{key});
    }
}

TEST(CommonButton, DragChecksUnlessFlagged)
{
    // A move with the left button held checks the button when the flag is false and leaves it
    // unchecked when it is true.
    for (bool flag : {false, true}) {
        CommonButton button;
        button.setCheckable(true);
        button.SetFlag(flag);
        Mouse(&button, QEvent::MouseMove, {5, 5}, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(button.isChecked(), !flag);
    }
    EXPECT_TRUE(CommonButton().styleSheet().contains("border: 1px solid rgb(0,132,251)"));
}

TEST(ColorfulLabel, HoverColourAndClick)
{
    QWidget parent;
    ColorfulLabel label(&parent);
    label.resize(50, 16);
    label.SetTextColor(QColor(255, 0, 0));
    // Taken before the pointer enters, to prove that leaving restores this very colour.
    // SetTextColor thus gives the hover colour, not the resting one.
    const QColor before = label.palette().color(QPalette::WindowText);
    QSignalSpy clicked(&label, &ColorfulLabel::signal_Clicked);
    testinput::Enter(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(255, 0, 0));
    Mouse(&label, QEvent::MouseButtonRelease, {3, 3}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
    testinput::Leave(&label);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), before);
    // Outside the hover a release is no click, so the count stays at 1.
    Mouse(&label, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(OsdButton, OverlaysWhenHoveredAndPressed)
{
    // An even grey makes overlays measurable: the centre pixel starts at 100, hovering must lift
    // its red above 120 and pressing must bring it below 90. The corner pixel shows the frame.
    QPixmap grey(16, 16);
    grey.fill(QColor(100, 100, 100));
    OsdButton button;
    button.setIcon(QIcon(grey));
    button.setIconSize(QSize(16, 16));
    button.SetFrameColor(QColor(0, 0, 255));
    EXPECT_EQ(button.sizeHint(), QSize(16, 16));

    QImage idle = button.RenderedPixmap().toImage();
    EXPECT_EQ(QColor(idle.pixel(8, 8)), QColor(100, 100, 100));

    // Set by hand, as no real pointer is over the button. It stays set for the pressed picture
    // too, so that one is drawn with both states on.
    button.setAttribute(Qt::WA_UnderMouse, true);
    QImage hover = button.RenderedPixmap().toImage();
    EXPECT_GT(qRed(hover.pixel(8, 8)), 120);
    EXPECT_EQ(QColor(hover.pixel(0, 0)), QColor(0, 0, 255));

    button.setDown(true); // pressed wins, whatever the frame colour
    QImage down = button.RenderedPixmap().toImage();
    EXPECT_LT(qRed(down.pixel(8, 8)), 90);
    // The blue frame would give 255 here; a low value shows it is not drawn while pressed.
    EXPECT_LT(qBlue(down.pixel(0, 0)), 60);
}

TEST(NoFrameToolbar, MovingOntoItRestoresTheArrow)
{
    QWidget parent;
    // A resize cursor left on the parent, as when the pointer comes from a window edge.
    parent.setCursor(Qt::SizeHorCursor);
    auto* bar = new NoFrameToolbar(&parent);
    Mouse(bar, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(parent.cursor().shape(), Qt::ArrowCursor);
}

TEST(TitleLabel, ClickOnlyWhileHovered)
{
    QWidget parent;
    TitleLabel label(&parent);
    label.setGeometry(0, 0, 80, 18);
    label.SetText(QStringLiteral("<b>"));
    QSignalSpy released(&label, &TitleLabel::MouseReleased);
    testinput::Enter(&label);
    EXPECT_TRUE(label.text().contains("lightblue"));
    // The label shows rich text to colour the title, so the title must be escaped or "<b>" would
    // be taken as a tag.
    EXPECT_TRUE(label.text().contains("&lt;b&gt;"));
    Mouse(&label, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 1);
    testinput::Leave(&label);
    Mouse(&label, QEvent::MouseButtonRelease, {10, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 1);
    testinput::Enter(&label);
    // Hovered again, but released in the first column: no signal, and the hover ends.
    Mouse(&label, QEvent::MouseButtonRelease, {0, 5}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(label.IsHovered());
}

TEST(Separator, GreyRuleTenHigh)
{
    Separator rule;
    EXPECT_EQ(rule.frameShape(), QFrame::HLine);
    // Equal upper and lower limits fix the height, whatever a layout offers.
    EXPECT_EQ(rule.maximumHeight(), 10);
    EXPECT_EQ(rule.minimumHeight(), 10);
    EXPECT_EQ(rule.palette().color(QPalette::WindowText), QColor(Qt::gray));
}
