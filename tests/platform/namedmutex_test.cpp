/*
 * Tests the mutex between two processes: a peer takes the name, this process fails to get it, and
 * the peer's exit or death frees it.
 */
#include "platform/namedmutex.h"
#include "tests/platform/qtapp.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// True only once the peer has printed its line, which it does after taking the mutex, so callers
// can rely on the name being held.
bool StartHolder(QProcess& peer, const QString& name)
{
    peer.start(QStringLiteral(PLATFORM_PEER), {QStringLiteral("lock"), name});
    return peer.waitForStarted(5000) && peer.waitForReadyRead(5000)
        && peer.readLine().trimmed() == "locked";
}

} // namespace

TEST(NamedMutex, HeldByAnotherProcessUntilItReleases)
{
    TestApp();
    UsePrivateRuntimeDir();
    QProcess peer;
    ASSERT_TRUE(StartHolder(peer, QStringLiteral("OXU")));

    platform::NamedMutex mine("OXU");
    EXPECT_TRUE(platform::NamedMutex::IsHeldElsewhere("OXU"));
    EXPECT_FALSE(mine.TryLock());

    peer.closeWriteChannel(); // the holder exits and releases
    ASSERT_TRUE(peer.waitForFinished(5000));
    EXPECT_TRUE(mine.TryLock());
    EXPECT_FALSE(platform::NamedMutex::IsHeldElsewhere("Other"));
}

TEST(NamedMutex, ReleasedWhenTheHolderIsKilled)
{
    TestApp();
    UsePrivateRuntimeDir();
    QProcess peer;
    ASSERT_TRUE(StartHolder(peer, QStringLiteral("OxuUpdate")));
    platform::NamedMutex mine("OxuUpdate");
    EXPECT_FALSE(mine.TryLock());
    peer.kill();
    ASSERT_TRUE(peer.waitForFinished(5000));
    // A killed process runs no destructors, so the release cannot depend on the holder's own code.
    EXPECT_TRUE(mine.Lock(2000));
    mine.Unlock();
    EXPECT_FALSE(mine.IsLocked());
}
