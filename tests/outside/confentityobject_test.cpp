// The voice face of a conference: packets from the sound engine's thread wait
// in its queue, and the first one into an empty queue wakes the owner.
#include "outside/corelogic/confentityobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const BYTE kPacket[4] = {1, 2, 3, 4};
const CLogicGlobalIDArray kEverybody;

int Send(ConfEntityObject& entity)
{
    return entity.SendConfData(kPacket, int(sizeof kPacket), 2, kEverybody, 2, 0);
}

} // namespace

TEST(ConfEntityObjectTest, WakesOnceForEachEmptyToWaitingAndNeverAfterClose)
{
    ConfEntityObject entity;
    std::atomic<int> wakes {0};
    entity.SetWake([&] { ++wakes; });
    ASSERT_EQ(Send(entity), 0);
    ASSERT_EQ(Send(entity), 0);
    EXPECT_EQ(wakes, 1); // the second found the owner already woken
    EXPECT_EQ(entity.Take().size(), 2u);
    ASSERT_EQ(Send(entity), 0);
    EXPECT_EQ(wakes, 2);
    entity.Close();
    EXPECT_EQ(Send(entity), -10);
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(entity.Take().empty());
}

// The engine's thread sends while the owner drains: every packet comes out
// once, and every packet left waiting had a wake after it went in.
TEST(ConfEntityObjectTest, PacketsFromAnotherThreadAllComeOutAndNoneWaitsUnwoken)
{
    ConfEntityObject entity;
    std::atomic<int> wakes {0};
    entity.SetWake([&] { ++wakes; });
    // No more than the queue keeps, so none is dropped as stale.
    constexpr int kPackets = 100;
    std::thread engine([&] {
        for (int i = 0; i < kPackets; ++i) {
            Send(entity);
            std::this_thread::yield();
        }
    });
    // The owner takes only when woken, as the core library does; a packet
    // left waiting without a wake would never come out.
    size_t taken = 0;
    int drainedAt = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < size_t(kPackets) && std::chrono::steady_clock::now() < deadline) {
        const int now = wakes.load();
        if (now == drainedAt) {
            std::this_thread::yield();
            continue;
        }
        drainedAt = now;
        taken += entity.Take().size();
    }
    engine.join();
    EXPECT_EQ(taken, size_t(kPackets));
}
