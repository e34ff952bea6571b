// About box: form, placement, close on any press, retranslation.
#include "client/shell/widgets/aboutwindow.h"
#include "tests/client/shell/widgets2/testsupport.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using testinput::Mouse;

TEST(AboutWindow, FormLabelsAndWindowProperties)
{
    AboutWindow about;
    EXPECT_EQ(about.objectName(), QStringLiteral("AboutWindowClass"));
    // Qt adds the window type itself for a widget without a parent.
    EXPECT_EQ(about.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
    EXPECT_TRUE(about.isWindow());
    EXPECT_EQ(about.size(), QSize(403, 303));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(about.minimumSize(), QSize(403, 303));
    EXPECT_EQ(about.maximumSize(), QSize(403, 303));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));

    // A null text means that the wording is not pinned and only has to be non-empty. With formFont
    // false the font is left unchecked, as for the version label.
    struct Row
    {
        const char* name;
        QRect geometry;
        const char* text;
        bool formFont;
    };
    const Row table[] = {
        {"label_softwarename", {160, 170, 51, 16}, "OXU", true},
        {"label_about", {160, 190, 231, 21}, nullptr, true},
        {"label", {210, 170, 54, 13}, "1.12.0.2", false},
    };
    for (const Row& row : table) {
        auto* label = about.findChild<QLabel*>(QLatin1String(row.name));
        ASSERT_NE(label, nullptr) << row.name;
        EXPECT_EQ(label->geometry(), row.geometry) << row.name;
        if (row.text)
            EXPECT_EQ(label->text(), QLatin1String(row.text));
        else
            EXPECT_FALSE(label->text().isEmpty());
        if (row.formFont) {
            EXPECT_EQ(label->font().family(), QStringLiteral("微软雅黑"));
            EXPECT_EQ(label->font().pointSize(), 9);
            EXPECT_EQ(label->font().weight(), QFont::Normal);
            EXPECT_FALSE(label->font().italic());
            EXPECT_FALSE(label->font().underline());
            EXPECT_FALSE(label->font().strikeOut());
        }
    }
    // The picture fills the background.
    const QBrush background = about.palette().brush(about.backgroundRole());
    // The picture sits in the palette as a texture brush. A texture repeats when it is smaller
    // than the window, so its size has to match the window exactly.
    EXPECT_EQ(background.texture().size(), QSize(403, 303));
}

TEST(AboutWindow, PlacedNearTheMiddleOfTheWorkArea)
{
    struct Row
    {
        QRect area;
        QPoint topLeft;
    };
    // The corner is the area's corner plus half its size, less 202 across and 152 down, each one
    // more than the truncated half of 403 and 303. For 1280 x 1024 that gives 640 - 202 = 438 and
    // 512 - 152 = 360. The panel row gives 30 + 497 - 152 = 375, and the area starting at x 1920
    // gives 1920 + 640 - 202 = 2358.
    const Row table[] = {
        {{0, 0, 1280, 1024}, {438, 360}},
        {{0, 0, 1024, 768}, {310, 232}},
        {{0, 0, 1281, 1025}, {438, 360}}, // halves truncate
        {{0, 30, 1280, 994}, {438, 375}},  // a top panel
        {{1920, 0, 1280, 1024}, {2358, 360}},
    };
    for (const Row& row : table)
        EXPECT_EQ(AboutWindow::AboutGeometry(QSize(403, 303), row.area).topLeft(), row.topLeft) << row.area.y();

    AboutWindow about;
    about.ShowAbout();
    EXPECT_TRUE(about.isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(about.geometry(), AboutWindow::AboutGeometry(QSize(403, 303), area));
    // The same rule is written out in numbers, so an error inside AboutGeometry cannot confirm
    // itself through the check above.
    EXPECT_EQ(about.pos(), area.topLeft() + QPoint(area.width() / 2 - 202, area.height() / 2 - 152));
}

TEST(AboutWindow, FadesInOverOneSecond)
{
    AboutWindow about;
    about.ShowAbout();
    QPropertyAnimation* fade = about.FadeAnimation();
    EXPECT_EQ(fade->duration(), 1000);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->endValue().toDouble(), 1.0);
    // Jumping to the end of the animation avoids a real wait of one second. Reaching the full
    // duration stops it, which the next line relies on.
    fade->setCurrentTime(1000);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}

TEST(AboutWindow, AnyPressClosesAndReportsOnce)
{
    // Each button gets a window of its own, so the signal count starts from zero.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        AboutWindow about;
        about.ShowAbout();
        QSignalSpy spy(&about, &AboutWindow::signal_AboutWidgetClose);
        // The point is well away from the close button in the corner, so the press lands on the
        // window itself.
        Mouse(&about, QEvent::MouseButtonPress, QPoint(300, 40), button);
        EXPECT_EQ(spy.count(), 1) << button;
        EXPECT_FALSE(about.isVisible());
        // Shown again, closed again: one report per close request.
        about.ShowAbout();
        // close() returns false when the close event is refused. The window is hidden all the same
        // and stays usable, so it can be shown and closed again with one more report.
        EXPECT_FALSE(about.close());
        EXPECT_EQ(spy.count(), 2);
        EXPECT_TRUE(about.isHidden());
    }
}

TEST(AboutWindow, ItsCloseButtonAndEscapeCloseItAndReportOnce)
{
    AboutWindow about;
    auto* button = about.findChild<QLabel*>(QStringLiteral("closeBtn"));
    ASSERT_NE(button, nullptr);
    // In the top right corner, inside the outline, with a tip saying what it does.
    EXPECT_EQ(button->geometry(), QRect(378, 1, 24, 18));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Close"));
    EXPECT_FALSE(button->pixmap().isNull());

    QSignalSpy spy(&about, &AboutWindow::signal_AboutWidgetClose);
    about.ShowAbout();
    Mouse(button, QEvent::MouseButtonPress, QPoint(12, 9), Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, QPoint(12, 9), Qt::LeftButton);
    // The press and the release together must give one report, even if the window is already
    // hidden when the release arrives.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(about.isHidden());

    about.ShowAbout();
    // The count of 2 further down also shows that this key reported nothing.
    QTest::keyClick(&about, Qt::Key_A);
    EXPECT_TRUE(about.isVisible()) << "other keys leave it open";
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(about.isHidden());
}

TEST(AboutWindow, LanguageChangeRelabels)
{
    // The window is built and shown before the marking starts, so its texts can change only if it
    // sets them again while it is open.
    AboutWindow about;
    about.ShowAbout();
    {
        testsupport::ScopedMarking marking;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("[AboutWindowClass]About"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("label_softwarename"))->text(),
                  QStringLiteral("[AboutWindowClass]OXU"));
        EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("label"))->text(),
                  QStringLiteral("[AboutWindowClass]1.12.0.2"));
        // Only the prefix is compared, because the wording of this label is not pinned by these
        // tests.
        EXPECT_TRUE(about.findChild<QLabel*>(QStringLiteral("label_about"))
                        ->text()
                        .startsWith(QStringLiteral("[AboutWindowClass]")));
    }
    // Leaving the block ends the marking, and the window has to follow that change back as well.
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
}

TEST(AboutWindow, PaintsTheOutlineOverThePicture)
{
    AboutWindow about;
    about.show();
    const QImage image = testsupport::Render(&about);
    // The points are the four corners and one spot each on the top and left edges. The last column
    // and row of a 403 x 303 window are 402 and 302.
    for (QPoint p : {QPoint(0, 0), QPoint(402, 0), QPoint(0, 302), QPoint(402, 302), QPoint(200, 0), QPoint(0, 150)})
        EXPECT_TRUE(testsupport::Near(image.pixelColor(p), QColor(127, 157, 185), 2))
            << p.x() << "," << p.y() << " " << image.pixelColor(p).name().toStdString();
}
