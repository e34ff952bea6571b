// The core's notifications: run in order on the owner's thread, a burst of
// them a turn at a time so that the thread's other events get in between.
#include "outside/corelogic/taskqueue.h"
#include "tests/platform/qtapp.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(TaskQueueTest, ABurstRunsInOrderAndLetsOtherEventsIn)
{
    TestApp();
    TaskQueue queue;
    std::vector<int> ran;
    constexpr int kTasks = 100;
    for (int i = 0; i < kTasks; ++i) {
        queue.Post([&ran, i] {
            // Each costs a few milliseconds, as showing a message does.
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < 3) {
            }
            ran.push_back(i);
        });
    }
    EXPECT_TRUE(ran.empty()) << "a task ran inside Post";
    // An event that comes after the burst: it is handled before the burst
    // has run whole.
    int ranBeforeTheEvent = -1;
    QMetaObject::invokeMethod(
        &queue, [&] { ranBeforeTheEvent = int(ran.size()); }, Qt::QueuedConnection);
    SpinUntil([&] { return ran.size() == kTasks; }, 10000);
    ASSERT_EQ(int(ran.size()), kTasks);
    for (int i = 0; i < kTasks; ++i)
        ASSERT_EQ(ran[size_t(i)], i);
    EXPECT_GE(ranBeforeTheEvent, 0);
    EXPECT_LT(ranBeforeTheEvent, kTasks);

    // A task posted by a task runs in the same turn; the turn set for it
    // then finds nothing to run.
    int nested = 0;
    queue.Post([&] { queue.Post([&] { ++nested; }); });
    SpinUntil([&] { return nested == 1; });
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(nested, 1);

    // A task that ends the queue: the tasks after it are dropped, nothing
    // runs on the queue that is gone.
    auto owned = std::make_unique<TaskQueue>();
    bool after = false;
    owned->Post([&owned] { owned.reset(); });
    owned->Post([&after] { after = true; });
    SpinUntil([&] { return !owned; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(owned);
    EXPECT_FALSE(after);
}
