// Flat tool button: click rule, hover and press shading, label styles.
#include "client/shell/widgets/customtoolbutton.h"
#include "tests/client/shell/widgets2/testsupport.h"

#include <QBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testinput::Enter;
using testinput::Mouse;

namespace {

struct Release
{
    // In the button's own coordinates, so it may be negative or lie beyond the button's size.
    QPoint pos;
    Qt::MouseButton button;
    bool emits;
};

// A button of 60 by 50 at (20, 20) on a mid-grey parent.
struct Fixture
{
    // The parent owns the button and deletes it at the end of each fixture, so the pointer below
    // needs no clean-up.
    QWidget parent;
    CustomToolButton* button;
    Fixture()
    {
        parent.resize(120, 100);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(128, 128, 128));
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        button = new CustomToolButton(&parent);
        button->setGeometry(20, 20, 60, 50);
        parent.show();
    }
    // Renders the parent rather than the button, so the translucent shading is blended over the
    // grey background. Adding (20, 20) turns a button position into a parent position.
    QColor Pixel(QPoint local) { return testsupport::Render(&parent).pixelColor(local + QPoint(20, 20)); }
};

} // namespace

TEST(CustomToolButton, AnyButtonReleasedStrictlyInsideClicks)
{
    // A position is inside when x is from 1 to 59 and y from 1 to 49. So (59, 49) still clicks on
    // the 60 by 50 button, while x = 0, y = 0 and x = 60 don't.
    const Release table[] = {
        {{30, 25}, Qt::LeftButton, true},
        {{30, 25}, Qt::RightButton, true},
        {{59, 49}, Qt::LeftButton, true},
        {{0, 25}, Qt::LeftButton, false},  // left column counts as outside
        {{30, 0}, Qt::RightButton, false}, // top row too
        {{60, 25}, Qt::LeftButton, false},
        {{-5, -5}, Qt::LeftButton, false},
    };
    for (const Release& row : table) {
        // A new fixture for each row keeps the hover and press state of one row out of the next.
        Fixture f;
        QSignalSpy spy(f.button, &CustomToolButton::signal_clicked);
        Enter(f.button);
        Mouse(f.button, QEvent::MouseButtonPress, QPoint(30, 25), row.button);
        Mouse(f.button, QEvent::MouseButtonRelease, row.pos, row.button);
        EXPECT_EQ(spy.count(), row.emits ? 1 : 0) << row.pos.x() << "," << row.pos.y();
        // A release outside also ends the hover state, while one inside keeps it, so the expected
        // value is the same as for the click.
        EXPECT_EQ(f.button->IsHovered(), row.emits);
        EXPECT_FALSE(f.button->IsPressed());
    }
}

// The same press and release click in the table above; the only difference is the absent Enter, so
// a click depends on the hover state as well as the position.
TEST(CustomToolButton, ReleaseWithoutHoverDoesNotClick)
{
    Fixture f;
    QSignalSpy spy(f.button, &CustomToolButton::signal_clicked);
    Mouse(f.button, QEvent::MouseButtonPress, QPoint(30, 25));
    Mouse(f.button, QEvent::MouseButtonRelease, QPoint(30, 25));
    EXPECT_EQ(spy.count(), 0);
}

TEST(CustomToolButton, OnlyTheLeftButtonPressesAndThePressTravelsOn)
{
    Fixture f;
    Enter(f.button);
    Mouse(f.button, QEvent::MouseButtonPress, QPoint(30, 25), Qt::RightButton);
    EXPECT_FALSE(f.button->IsPressed());
    // The event is built by hand so that its accepted flag can be read after delivery.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 25), f.button->mapToGlobal(QPointF(30, 25)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.button, &press);
    EXPECT_TRUE(f.button->IsPressed());
    // Although the button reacts to the press, it leaves it unaccepted, and Qt then offers it to
    // the parent. A plain QWidget ignores it too, so the flag is still false at the end.
    EXPECT_FALSE(press.isAccepted());
}

// The button paints only translucent layers, so each expected colour follows from the grey 128
// below it.
TEST(CustomToolButton, ShadingFollowsHoverAndPress)
{
    Fixture f;
    const QPoint inside(30, 25);
    const QPoint corner(0, 0);
    EXPECT_TRUE(testsupport::Near(f.Pixel(inside), QColor(128, 128, 128)));

    Enter(f.button);
    // White at alpha 64 over grey inside, white at alpha 192 on the outline
    // over that.
    EXPECT_TRUE(testsupport::Near(f.Pixel(inside), QColor(160, 160, 160), 4)) << f.Pixel(inside).name().toStdString();
    EXPECT_TRUE(testsupport::Near(f.Pixel(corner), QColor(232, 232, 232), 4)) << f.Pixel(corner).name().toStdString();

    Mouse(f.button, QEvent::MouseButtonPress, inside);
    // Black at alpha 64 and 192: pressed wins over hovered.
    EXPECT_TRUE(testsupport::Near(f.Pixel(inside), QColor(96, 96, 96), 4)) << f.Pixel(inside).name().toStdString();
    EXPECT_TRUE(testsupport::Near(f.Pixel(corner), QColor(24, 24, 24), 4)) << f.Pixel(corner).name().toStdString();

    // Leaving ends the hover and the release ends the press. With both gone, nothing is painted
    // over the background.
    testinput::Leave(f.button);
    Mouse(f.button, QEvent::MouseButtonRelease, QPoint(-3, 25));
    EXPECT_TRUE(testsupport::Near(f.Pixel(inside), QColor(128, 128, 128)));
}

TEST(CustomToolButton, StylesShowHideAndLayOutTheLabels)
{
    CustomToolButton button;
    button.SetPixmap(QStringLiteral(":/MainFrame/Resources/information.png"));
    button.SetText(QStringLiteral("Balance"));
    button.show();
    EXPECT_EQ(button.IconLabel()->size(), QSize(64, 64));
    // The minimum width follows the text, so a layout cannot squeeze the label until the word is
    // cut off.
    EXPECT_EQ(button.TextLabel()->minimumWidth(),
              button.TextLabel()->fontMetrics().horizontalAdvance(QStringLiteral("Balance")));

    // Constructed as text under icon.
    auto* under = qobject_cast<QVBoxLayout*>(button.layout());
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->contentsMargins(), QMargins(10, 2, 10, 3));
    EXPECT_EQ(under->spacing(), 0);
    EXPECT_EQ(under->indexOf(button.IconLabel()), 0);
    EXPECT_EQ(under->indexOf(button.TextLabel()), 1);

    // Styles 0 and 1 only hide a label and keep the current layout object; style 2 below shows
    // both labels and brings in another layout.
    button.SetToolButtonStyle(0);
    EXPECT_FALSE(button.TextLabel()->isVisible());
    EXPECT_TRUE(button.IconLabel()->isVisible());
    button.SetToolButtonStyle(1); // hides the icon, does not bring the text back
    EXPECT_FALSE(button.TextLabel()->isVisible());
    EXPECT_FALSE(button.IconLabel()->isVisible());
    EXPECT_EQ(button.layout(), under);

    // A widget can have only one layout, so the vertical one is replaced here and its pointer must
    // not be used from this point on.
    button.SetToolButtonStyle(2);
    auto* beside = qobject_cast<QHBoxLayout*>(button.layout());
    ASSERT_NE(beside, nullptr);
    EXPECT_EQ(beside->contentsMargins(), QMargins(5, 2, 5, 2));
    EXPECT_TRUE(button.TextLabel()->isVisible());
    EXPECT_TRUE(button.IconLabel()->isVisible());

    // An unknown style leaves the layout as it is.
    button.SetToolButtonStyle(7);
    EXPECT_EQ(button.layout(), beside);
    // Uses the other setter, which must lead to the same kind of vertical layout the button was
    // constructed with.
    button.SetButtonStyle(3);
    EXPECT_NE(qobject_cast<QVBoxLayout*>(button.layout()), nullptr);
}
