/*
 * Exercises a window whose handler receives timer ticks and posted messages through the event loop
 * of the thread that made it. Handlers only count or record, and SpinUntil runs the loop so that
 * they get called. Killed timers and deleted windows are then given extra loop time to show that
 * nothing more arrives.
 */
#include "platform/messagewindow.h"
#include "tests/platform/qtapp.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(MessageWindow, TimerFiresOnTheOwningThreadUntilKilled)
{
    TestApp();
    int ticks = 0;
    bool wrongThread = false;
    QThread* owner = QThread::currentThread();
    platform::MessageWindow window([&](uint32_t msg, WPARAM id, LPARAM) {
        if (msg == platform::WM_TIMER_MSG && id == 7)
            ++ticks;
        wrongThread |= QThread::currentThread() != owner;
    });
    ASSERT_TRUE(window.SetTimer(7, 20));
    EXPECT_TRUE(window.HasTimer(7));
    ASSERT_TRUE(SpinUntil([&] { return ticks >= 3; }));
    EXPECT_TRUE(window.KillTimer(7));
    EXPECT_FALSE(window.KillTimer(7));
    const int after = ticks;
    // The predicate is never true, so the loop runs the full 100 ms: five periods of the 20 ms
    // timer, enough for a surviving one to show.
    SpinUntil([] { return false; }, 100);
    EXPECT_EQ(ticks, after);
    EXPECT_FALSE(wrongThread);
}

TEST(MessageWindow, MessagesPostedFromOtherThreadsArriveOnTheOwnerInPerThreadOrder)
{
    TestApp();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::vector<int>> seen(kThreads);
    bool wrongThread = false;
    QThread* owner = QThread::currentThread();
    platform::MessageWindow window([&](uint32_t msg, WPARAM w, LPARAM l) {
        wrongThread |= QThread::currentThread() != owner;
        // The vectors have no lock; this relies on the handler running on the owner thread alone,
        // which wrongThread checks.
        if (msg == platform::WM_USER_MSG + 1)
            seen[size_t(w)].push_back(int(l));
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&window, t] {
            for (int i = 0; i < kPerThread; ++i)
                window.PostMessage(platform::WM_USER_MSG + 1, WPARAM(t), LPARAM(i));
        });
    for (auto& th : threads)
        th.join();
    ASSERT_TRUE(SpinUntil([&] {
        for (auto& s : seen)
            if (s.size() < kPerThread)
                return false;
        return true;
    }));
    EXPECT_FALSE(wrongThread);
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(s[size_t(i)], i);
    }
}

TEST(MessageWindow, PostsToADestroyedWindowAreDropped)
{
    TestApp();
    int calls = 0;
    auto* window = new platform::MessageWindow([&](uint32_t, WPARAM, LPARAM) { ++calls; });
    window->PostMessage(platform::WM_USER_MSG, 0, 0);
    // The loop has not run since the post, so the message is still waiting when its window goes.
    delete window;
    SpinUntil([] { return false; }, 50);
    EXPECT_EQ(calls, 0);
}
