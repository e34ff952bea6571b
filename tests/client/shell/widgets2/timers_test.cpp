// Value timer, self-reporting action and the invisible splitter.
#include "client/shell/widgets/customaction.h"
#include "client/shell/widgets/customsplitter.h"
#include "client/shell/widgets/customsplitterhandle.h"
#include "client/shell/widgets/customtablewidgetitem.h"
#include "client/shell/widgets/customtimer.h"
#include "client/shell/widgets/osdbutton.h"
#include "tests/client/shell/widgets2/testsupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the event loop until `done` holds, for at most five seconds.
template <typename Pred>
bool WaitFor(Pred done)
{
    // qWait processes events while it waits, so timers and queued calls can fire between two
    // checks of the condition.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QTest::qWait(5);
    // The condition is checked once more after the loop, so success during the last wait still
    // counts even when the time is up.
    return done();
}

// Needs no Q_OBJECT because Take is connected through a member function pointer. Taking only the
// value, it cannot tell which timer called except by that value.
class ValueCollector : public QObject
{
public:
    QList<QVariant> values;
    void Take(const QVariant& v) { values.append(v); }
};

} // namespace

TEST(CustomTimer, RepeatsWithItsOwnValueUntilStopped)
{
    CustomTimer timer(QVariant(4711));
    QSignalSpy spy(&timer, &CustomTimer::signal_Timeout);
    EXPECT_FALSE(timer.isActive());
    timer.StartTimer(5);
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(timer.isSingleShot());
    // Three timeouts from one StartTimer show that the timer repeats. The limit in WaitFor keeps a
    // dead timer from hanging the test.
    ASSERT_TRUE(WaitFor([&] { return spy.count() >= 3; }));
    timer.StopTimer();
    EXPECT_FALSE(timer.isActive());
    for (const QList<QVariant>& args : spy)
        EXPECT_EQ(args.at(0).value<QVariant>().toInt(), 4711);
    const qsizetype stoppedAt = spy.count();
    // 30 ms are six intervals of 5 ms, enough for a timer that was still running to give itself
    // away.
    QTest::qWait(30);
    EXPECT_EQ(spy.count(), stoppedAt);
}

TEST(CustomTimer, TwoTimersOnOneSlotDeliverTheirOwnValues)
{
    ValueCollector collector;
    CustomTimer chat(QVariant(17));
    CustomTimer call(QVariant(QStringLiteral("ring-2")));
    for (CustomTimer* t : {&chat, &call})
        QObject::connect(t, &CustomTimer::signal_Timeout, &collector, &ValueCollector::Take);
    // The close intervals make the two timers overlap, so a value shared between them would soon
    // show up under the wrong timer.
    chat.StartTimer(3);
    call.StartTimer(4);
    // Waits until each value has arrived at least twice; a count of all timeouts could be met by
    // one timer alone.
    ASSERT_TRUE(WaitFor([&] {
        return collector.values.count(QVariant(17)) >= 2 && collector.values.count(QVariant(QStringLiteral("ring-2"))) >= 2;
    }));
    chat.StopTimer();
    call.StopTimer();
    for (const QVariant& v : collector.values)
        EXPECT_TRUE(v == QVariant(17) || v == QVariant(QStringLiteral("ring-2"))) << v.toString().toStdString();
    // Firing and stopping leave the stored value unchanged.
    EXPECT_EQ(chat.Value(), QVariant(17));
}

TEST(CustomAction, ReportsItselfOncePerTrigger)
{
    QMenu menu;
    // The menu is the parent of both actions and deletes them, so the test doesn't.
    auto* groupA = new CustomAction(&menu);
    groupA->setText(QStringLiteral("Friends"));
    groupA->setData(3);
    auto* groupB = new CustomAction(QStringLiteral("Colleagues"), &menu);
    groupB->setData(5);
    menu.addAction(groupA);
    menu.addAction(groupB);
    QSignalSpy spyA(groupA, &CustomAction::signal_Triggered);
    QSignalSpy spyB(groupB, &CustomAction::signal_Triggered);

    groupB->trigger();
    ASSERT_EQ(spyB.count(), 1);
    // The signal passes the action's own pointer, which lets one receiver serve many entries and
    // read the entry's data from it.
    EXPECT_EQ(spyB.at(0).at(0).value<CustomAction*>(), groupB);
    EXPECT_EQ(spyB.at(0).at(0).value<CustomAction*>()->data().toInt(), 5);
    EXPECT_EQ(spyA.count(), 0);

    // Through the menu, as a user picks it: the first entry.
    menu.popup(QPoint(10, 10));
    // The popup has to be on the screen before it can take the key press below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(groupA);
    // Return triggers the active entry, which the line before has set.
    QTest::keyClick(&menu, Qt::Key_Return);
    ASSERT_EQ(spyA.count(), 1);
    EXPECT_EQ(spyB.count(), 1);
    EXPECT_EQ(spyA.at(0).at(0).value<CustomAction*>(), groupA);
}

TEST(CustomSplitter, HandlesAreInvisibleButStillDrag)
{
    QWidget window;
    window.resize(300, 200);
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(200, 30, 30));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    auto* splitter = new CustomSplitter(Qt::Horizontal, &window);
    splitter->setGeometry(0, 0, 300, 200);
    splitter->setHandleWidth(8);
    auto* left = new QLabel(QStringLiteral("left"));
    auto* right = new QLabel(QStringLiteral("right"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    // 150 + 142 plus the 8 pixel handle make exactly 300, so the splitter has no need to scale the
    // sizes.
    splitter->setSizes({150, 142});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each pane has a handle in front of it and the one at index 0 stays hidden, so index 1 is the
    // handle between the two panes.
    QSplitterHandle* handle = splitter->handle(1);
    ASSERT_NE(qobject_cast<CustomSplitterHandle*>(handle), nullptr);
    EXPECT_FALSE(handle->autoFillBackground());
    EXPECT_EQ(handle->orientation(), Qt::Horizontal);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);

    // Nothing is drawn over the window's background where the handle is.
    const QImage image = testsupport::Render(&window);
    // The handle's geometry is relative to the splitter. It fits the window's image directly
    // because the splitter sits at (0, 0).
    const QPoint middle = handle->geometry().center();
    EXPECT_TRUE(testsupport::Near(image.pixelColor(middle), QColor(200, 30, 30)))
        << image.pixelColor(middle).name().toStdString();

    // Dragging the handle 40 pixels to the right widens the left pane.
    const int before = splitter->sizes().at(0);
    const QPoint grab(handle->width() / 2, 100);
    testinput::Mouse(handle, QEvent::MouseButtonPress, grab);
    // A move has no button of its own; the left button is passed as held down, without which the
    // handle would not see a drag.
    testinput::Mouse(handle, QEvent::MouseMove, grab + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    testinput::Mouse(handle, QEvent::MouseButtonRelease, grab + QPoint(40, 0));
    EXPECT_EQ(splitter->sizes().at(0), before + 40);
}

// A handle is created when its pane is added. Handle 1 belongs to the second pane, added after the
// switch, so it must not keep the orientation given to the constructor.
TEST(CustomSplitter, NewHandlesFollowTheCurrentOrientation)
{
    CustomSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QLabel(QStringLiteral("a")));
    splitter.setOrientation(Qt::Vertical);
    splitter.addWidget(new QLabel(QStringLiteral("b")));
    EXPECT_EQ(splitter.handle(1)->orientation(), Qt::Vertical);
}

// The button inside the item does the clicking, and the item passes on what SetItem stored: first
// the path, then the value.
TEST(CustomTableWidgetItem, ClickReportsPathAndValue)
{
    CustomTableWidgetItem item;
    const QString path = QStringLiteral(":/MainFrame/Resources/information.png");
    item.SetItem(path, 42);
    item.SetIconSize(QSize(32, 32));
    EXPECT_EQ(item.Button()->iconSize(), QSize(32, 32));
    EXPECT_FALSE(item.Button()->icon().isNull());
    // Blue is the frame colour the item's button has without any call to set one.
    EXPECT_EQ(item.Button()->FrameColor(), QColor(0, 0, 255));
    QSignalSpy spy(&item, &CustomTableWidgetItem::signal_Clicked);
    item.Button()->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), path);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 42);
}
