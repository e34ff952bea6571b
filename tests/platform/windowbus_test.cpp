/*
 * Tests windows that are found by title across processes. A peer process registers a title and
 * prints each message it gets, so its output shows what was delivered; in the other direction an
 * endpoint here collects messages through its signal while the peer posts. All of them must share
 * the runtime folder, so it is set before any child starts and is inherited through the
 * environment.
 */
#include "tests/platform/qtapp.h"
#include "platform/windowbus.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Peer
{
    QProcess process;
    // The peer prints its line only after its title is registered, so once this returns true the
    // title can be looked up without waiting.
    bool Start(const QString& title)
    {
        process.start(QStringLiteral(PLATFORM_PEER), {QStringLiteral("window"), title});
        return process.waitForStarted(5000) && process.waitForReadyRead(5000)
            && process.readLine().trimmed() == "ready";
    }
    // A failed ASSERT returns from the test early; killing the peer here keeps it from outliving
    // the test and holding its title.
    ~Peer()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

TEST(WindowBus, FindsAWindowOfAnotherProcessByExactTitleAndPostsToIt)
{
    TestApp();
    UsePrivateRuntimeDir();
    Peer peer;
    ASSERT_TRUE(peer.Start(QStringLiteral("OXU")));

    EXPECT_TRUE(platform::FindWindowByTitle(QStringLiteral("OXU")));
    // A trailing blank or a different case is enough to miss.
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("OXU ")));
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("oxu")));

    ASSERT_TRUE(platform::PostWindowMessage(QStringLiteral("OXU"), platform::WM_SHOWWINDOW_MSG, 1002, 0));
    ASSERT_TRUE(peer.process.waitForReadyRead(5000));
    EXPECT_EQ(peer.process.readLine().trimmed(), "msg 24 1002 0");

    ASSERT_TRUE(platform::PostWindowMessage(QStringLiteral("OXU"), platform::WM_QUIT_MSG, 0, 0));
    ASSERT_TRUE(peer.process.waitForFinished(5000));
    EXPECT_EQ(peer.process.exitCode(), 0);
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("OXU")));
    EXPECT_FALSE(platform::PostWindowMessage(QStringLiteral("OXU"), 24, 1002, 0));
}

TEST(WindowBus, TitleChangesTakeEffectAtOnceAndMessagesArriveInThisProcess)
{
    TestApp();
    UsePrivateRuntimeDir();
    platform::WindowBusEndpoint endpoint;
    QList<QList<qint64>> received;
    QObject::connect(&endpoint, &platform::WindowBusEndpoint::messageReceived,
                     [&](quint32 m, quintptr w, qintptr l) { received.append({qint64(m), qint64(w), qint64(l)}); });

    ASSERT_TRUE(endpoint.SetTitle(QStringLiteral("OXU")));
    ASSERT_TRUE(endpoint.SetTitle(QStringLiteral("OXU - alice(1001)")));
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("OXU")));

    // Another process posts to the new title.
    QProcess poster;
    poster.start(QStringLiteral(PLATFORM_PEER),
                 {QStringLiteral("post"), QStringLiteral("OXU - alice(1001)"), QStringLiteral("24"), QStringLiteral("1002")});
    ASSERT_TRUE(poster.waitForStarted(5000));
    // The endpoint's signal needs this thread's event loop, so the wait spins instead of blocking
    // on the process. The exit and the message may come in either order, hence both conditions.
    ASSERT_TRUE(SpinUntil([&] { return poster.state() == QProcess::NotRunning && !received.isEmpty(); }));
    EXPECT_EQ(poster.exitCode(), 0);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), (QList<qint64> {24, 1002, 0}));
}

TEST(WindowBus, ALiveTitleCannotBeTakenButAStaleOneCan)
{
    TestApp();
    UsePrivateRuntimeDir();
    {
        Peer peer;
        ASSERT_TRUE(peer.Start(QStringLiteral("OxuUpdate")));
        platform::WindowBusEndpoint second;
        EXPECT_FALSE(second.SetTitle(QStringLiteral("OxuUpdate")));
        peer.process.kill(); // leaves its socket file behind
        ASSERT_TRUE(peer.process.waitForFinished(5000));
    }
    platform::WindowBusEndpoint endpoint;
    // The killed peer had no chance to withdraw its title, so this succeeds only if a dead
    // holder's registration is replaced.
    EXPECT_TRUE(endpoint.SetTitle(QStringLiteral("OxuUpdate")));
    EXPECT_TRUE(platform::FindWindowByTitle(QStringLiteral("OxuUpdate")));
    // A null title withdraws the registration while the endpoint itself lives on.
    endpoint.SetTitle(QString());
    EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("OxuUpdate")));
}
