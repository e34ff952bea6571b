// Ending the process behind a window: asked first, killed only when it stays.
#include "tests/platform/qtapp.h"
#include "platform/processend.h"
#include "platform/windowbus.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using How = platform::EndProcessResult::How;

// The peer's two modes drive the two outcomes: in window mode it quits on the quit message, in
// stubborn mode it ignores every message and has to be killed. Both use the same title, so each
// round also depends on the previous one having released it.
TEST(EndWindowProcess, AsksFirstAndKillsOnlyAProcessThatStays)
{
    TestApp();
    UsePrivateRuntimeDir();
    struct Case
    {
        const char* mode;
        How expected;
    };
    for (const Case& c : {Case{"window", How::Quit}, Case{"stubborn", How::Killed}}) {
        SCOPED_TRACE(c.mode);
        QProcess peer;
        peer.start(QStringLiteral(PLATFORM_PEER), {QString::fromLatin1(c.mode), QStringLiteral("OxuUpdate")});
        ASSERT_TRUE(peer.waitForStarted(5000) && peer.waitForReadyRead(5000));
        ASSERT_EQ(peer.readLine().trimmed(), "ready");
        EXPECT_EQ(platform::WindowProcessId(QStringLiteral("OxuUpdate")), peer.processId());

        QElapsedTimer clock;
        clock.start();
        const platform::EndProcessResult result = platform::EndWindowProcess(QStringLiteral("OxuUpdate"), 1000, 3000);
        EXPECT_EQ(result.how, c.expected);
        EXPECT_EQ(result.pid, peer.processId());
        // The limits passed above add up to 4000 ms, which leaves 500 ms to spare.
        EXPECT_LT(clock.elapsed(), 4500);
        // The exit status is meaningful only after the process has finished; QProcess reports an
        // end by signal as CrashExit.
        ASSERT_TRUE(peer.waitForFinished(5000));
        if (c.expected == How::Quit)
            EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
        else
            EXPECT_EQ(peer.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(platform::FindWindowByTitle(QStringLiteral("OxuUpdate")));
    }
    EXPECT_EQ(platform::EndWindowProcess(QStringLiteral("OxuUpdate"), 100, 100).how, How::NotRunning);
    EXPECT_EQ(platform::WindowProcessId(QStringLiteral("OxuUpdate")), 0);
}

} // namespace
