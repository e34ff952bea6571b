// The single-instance guard: the first start holds the mutex and takes show
// requests on its fixed endpoint; a later start asks it to show itself, also
// while its window carries another title.
#include "client/shell/singleinstance.h"
#include "platform/windowbus.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

namespace {

// A later start runs its blocking request off the GUI thread, so the running
// instance in this thread can take it.
SingleInstance::Role StartElsewhere(int waitMs, bool* ended = nullptr)
{
    // Both the object and its blocking Start live in the other thread; only the role comes back.
    auto later = std::async(std::launch::async, [waitMs] {
        SingleInstance second;
        return second.Start(waitMs);
    });
    // Waiting in short steps with qWait keeps this thread's event loop running. A plain get()
    // would block it, and the running instance could not take the request before waitMs is over.
    while (later.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QTest::qWait(10);
    if (ended)
        *ended = true;
    return later.get();
}

} // namespace

TEST(SingleInstance, TheFirstStartRunsAndALaterOneAsksItToShow)
{
    SingleInstance first;
    ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
    // The endpoint has to be open before the later start looks for it; the mutex alone only tells
    // that another instance exists.
    ASSERT_TRUE(first.Listen());
    QSignalSpy shown(&first, &SingleInstance::signal_ShowRequested);

    const SingleInstance::Role role = StartElsewhere(2000);
    EXPECT_EQ(role, SingleInstance::Role::AskedOther);
    EXPECT_EQ(SingleInstance::ExitCode(role), 0);
    // The later start can return before this thread has handled the message, so the signal is
    // waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, 3000));
}

TEST(SingleInstance, NobodyAnsweringEndsWithMinusOne)
{
    SingleInstance first;
    ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
    // Holds the mutex but does not listen (still starting, or hung).
    const SingleInstance::Role role = StartElsewhere(300);
    // The mutex was taken, so the later start may not run as First, and after 300 ms without an
    // endpoint it gives up.
    EXPECT_EQ(role, SingleInstance::Role::NoneFound);
    EXPECT_EQ(SingleInstance::ExitCode(role), -1);
}

TEST(SingleInstance, AClientStillStartingUpIsWaitedFor)
{
    SingleInstance first;
    ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
    // Connected before Listen, so that a request arriving as soon as the endpoint opens is
    // counted.
    QSignalSpy shown(&first, &SingleInstance::signal_ShowRequested);
    auto later = std::async(std::launch::async, [] {
        SingleInstance second;
        return second.Start(5000);
    });
    // For these 300 ms the mutex is held and nobody listens. The later start has 5000 ms, so it
    // must keep trying and not give up at its first failed attempt.
    QTest::qWait(300);
    ASSERT_TRUE(first.Listen());
    while (later.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_EQ(later.get(), SingleInstance::Role::AskedOther);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, 3000));
}

TEST(SingleInstance, AClientKnownOnlyByItsWindowTitleIsAskedThere)
{
    SingleInstance first;
    ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
    // The first instance does not call Listen here, so this endpoint, known by its title alone, is
    // the only one the test opens for the request.
    platform::WindowBusEndpoint window;
    ASSERT_TRUE(window.SetTitle(QStringLiteral("OXU")));
    QSignalSpy received(&window, &platform::WindowBusEndpoint::messageReceived);
    EXPECT_EQ(StartElsewhere(2000), SingleInstance::Role::AskedOther);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 3000));
    // The show request is message 24 with 1002 as its first parameter, the same pair the next test
    // posts by hand.
    EXPECT_EQ(received[0][0].value<quint32>(), 24u);
    EXPECT_EQ(received[0][1].value<quintptr>(), quintptr(1002));
}

TEST(SingleInstance, OnlyTheShowRequestIsTaken)
{
    SingleInstance first;
    ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy shown(&first, &SingleInstance::signal_ShowRequested);
    const QString name = QString::fromLatin1(SingleInstance::kEndpointName);
    // The real request goes last, after a quit message and a 24 with another parameter. The &&
    // chain stops at the first failed post, so true means that all three were sent.
    auto posts = std::async(std::launch::async, [name] {
        return platform::PostWindowMessage(name, platform::WM_QUIT_MSG, 0, 0)
            && platform::PostWindowMessage(name, 24, 1001, 0) && platform::PostWindowMessage(name, 24, 1002, 0);
    });
    while (posts.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QTest::qWait(10);
    EXPECT_TRUE(posts.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 1; }, 3000));
    // Leaves time for a wrong second signal to arrive before the count is checked.
    QTest::qWait(100);
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstance, ALaterStartRunsOnceTheFirstHasEnded)
{
    {
        // The inner scope ends this instance, which has to give up its mutex and endpoint for the
        // later start to become First.
        SingleInstance first;
        ASSERT_EQ(first.Start(0), SingleInstance::Role::First);
        ASSERT_TRUE(first.Listen());
    }
    EXPECT_EQ(StartElsewhere(300), SingleInstance::Role::First);
}
