// Message queue: timer table, timers against their periods, command records,
// and commands from many threads delivered in per-thread order.
#include "commkernel/framedefs.h"
#include "tests/commkernel/manualclock.h"
#include "commkernel/msgqueuemanage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace commkernel;

namespace {

// Tests a message queue through a probe subclass that copies each delivered record, with the tick
// the test had set, into a list under a mutex. The timer tests drive the queue by hand: they
// advance a manual clock, call RunMessageQueueOnce and read the list on the same thread. The
// threaded tests start the queue's own thread, poll the probe's counters up to a deadline, and
// stop the threads before they look into the records.
struct Delivery {
    int32_t command;
    int32_t subValue;
    std::vector<uint8_t> part1;
    std::vector<uint8_t> part2;
    bool part1Null;
    bool part2Null;
    uint64_t tick;
};

class QueueProbe : public IMsgQueueManage {
public:
    explicit QueueProbe(IKernelClock* clock = nullptr)
        : IMsgQueueManage(clock)
    {
    }
    // Stops the threads while the probe's overrides and members still exist. By the time the base
    // destructor runs they are gone, and a running thread would call into them.
    ~QueueProbe() override { StopAllThreads(); }

    // Copies both parts, so a record stays readable whatever becomes of the caller's buffers. The
    // two null flags tell a null part from an empty one, since both leave an empty vector.
    int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1, uint32_t length1,
        const uint8_t* data2, uint32_t length2) override
    {
        // exchange returns the old value: the first deliverer gets false, and a second one
        // entering before inHandler is cleared gets true and sets overlapped, which is never
        // reset. Timer deliveries neither set nor check the flag.
        if (command != MSGQUEUE_COMMANDID_TIMER && inHandler.exchange(true))
            overlapped = true;
        {
            std::lock_guard g(lock);
            Delivery d { command, subValue, {}, {}, data1 == nullptr, data2 == nullptr, currentTick };
            if (data1)
                d.part1.assign(data1, data1 + length1);
            if (data2)
                d.part2.assign(data2, data2 + length2);
            deliveries.push_back(std::move(d));
        }
        if (command != MSGQUEUE_COMMANDID_TIMER) {
            // Gives up the processor while inHandler is still set, which widens the window in
            // which a second delivery would be noticed.
            std::this_thread::yield();
            inHandler = false;
        }
        return 0;
    }
    int ThreadStartHook() override
    {
        ++startHooks;
        return startAnswer;
    }
    int ThreadEndHook() override
    {
        ++endHooks;
        return 0;
    }

    size_t Count()
    {
        std::lock_guard g(lock);
        return deliveries.size();
    }

    std::mutex lock;
    std::vector<Delivery> deliveries;
    // Not atomic: the test that sets it also pumps the queue on its own thread.
    uint64_t currentTick = 0;
    std::atomic<bool> inHandler { false };
    std::atomic<bool> overlapped { false };
    std::atomic<int> startHooks { 0 };
    std::atomic<int> endHooks { 0 };
    // Not atomic either, so a test sets it before starting the queue thread.
    int startAnswer = 0;
};

} // namespace

TEST(MsgQueue, TimerTable)
{
    ManualClock clock;
    QueueProbe q(&clock);
    EXPECT_EQ(q.SetTimer(5, 7, 0), 0);
    EXPECT_EQ(q.TimerPeriod(7), 20u); // raised to the shortest period
    // With 0 as the third argument an id already in the table is refused; with 1 its period is
    // replaced, here 20 by 100.
    EXPECT_EQ(q.SetTimer(100, 7, 0), -1);
    EXPECT_EQ(q.TimerPeriod(7), 20u); // unchanged
    EXPECT_EQ(q.SetTimer(100, 7, 1), 0);
    EXPECT_EQ(q.TimerPeriod(7), 100u);
    EXPECT_EQ(q.KillTimer(7), 0);
    EXPECT_EQ(q.KillTimer(7), 1);
    EXPECT_FALSE(q.HasTimer(7));
}

TEST(MsgQueue, TimersFireAgainstTheirPeriods)
{
    ManualClock clock;
    QueueProbe q(&clock);
    // Each period doubles as the timer's id, so a delivery's subValue tells which period it must
    // keep. They are set in rising order, which the order check below relies on.
    const uint32_t periods[] = { 20, 50, 1000, 10000 };
    for (uint32_t p : periods)
        q.SetTimer(p, p, 0);

    // 20 s of 20 ms polls.
    std::map<uint32_t, std::vector<uint64_t>> fired;
    for (uint64_t tick = 1; tick <= 1000; ++tick) {
        clock.Advance(20);
        q.currentTick = tick;
        q.RunMessageQueueOnce();
    }
    std::vector<uint32_t> orderInTick;
    uint64_t lastTick = 0;
    for (const auto& d : q.deliveries) {
        ASSERT_EQ(d.command, MSGQUEUE_COMMANDID_TIMER);
        EXPECT_TRUE(d.part1Null && d.part2Null);
        fired[uint32_t(d.subValue)].push_back(d.tick);
        if (d.tick != lastTick)
            orderInTick.clear();
        // Within one tick timers come in table order.
        if (!orderInTick.empty()) {
            EXPECT_LT(orderInTick.back(), uint32_t(d.subValue));
        }
        orderInTick.push_back(uint32_t(d.subValue));
        lastTick = d.tick;
    }
    // With the gap check below this fixes every firing: 20 firings at least 50 ticks apart within
    // 1000 ticks can only be ticks 50, 100 and so on up to 1000. Likewise the 10000 ms timer must
    // fire at ticks 500 and 1000.
    EXPECT_EQ(fired[1000].size(), 20u);
    EXPECT_EQ(fired[10000].size(), 2u);
    EXPECT_EQ(fired[20].size(), 999u); // every tick but the first
    for (uint32_t p : periods) {
        ASSERT_FALSE(fired[p].empty());
        EXPECT_GE(fired[p].front(), 2u) << "never on the tick right after it was set";
        // Tick 0 is when the timers were set, so the first gap counts from there. A 50 ms timer
        // needs gaps of at least 3 ticks, as 2 are only 40 ms.
        uint64_t previous = 0;
        for (uint64_t t : fired[p]) {
            EXPECT_GE((t - previous) * 20, p) << "timer " << p << " fired early";
            previous = t;
        }
    }
}

TEST(MsgQueue, CoarsePumpFiresEachDueTimerOnce)
{
    // The session group is pumped by its caller every 50 ms or so.
    ManualClock clock;
    QueueProbe q(&clock);
    q.SetTimer(10, 201, 0);
    q.SetTimer(1000, 301, 0);
    for (int i = 0; i < 100; ++i) {
        clock.Advance(50);
        q.RunMessageQueueOnce();
    }
    size_t fast = 0, slow = 0;
    for (const auto& d : q.deliveries) {
        fast += d.subValue == 201 ? 1 : 0;
        slow += d.subValue == 301 ? 1 : 0;
    }
    // Each 50 ms step spans more than one period of this timer, yet missed periods are not made
    // up: one firing per pump, none on the first, gives 99.
    EXPECT_EQ(fast, 99u);
    EXPECT_EQ(slow, 5u);
}

TEST(MsgQueue, CommandRecordsComeBeforeTheTicksTimers)
{
    ManualClock clock;
    QueueProbe q(&clock);
    q.SetTimer(20, 401, 0);
    clock.Advance(20);
    q.RunMessageQueueOnce(); // the just-set tick
    const uint8_t a[] = { 1, 2, 3 };
    const uint8_t b[] = { 9 };
    // The payloads are 4, 0 and 1 bytes, the 5 in the byte check below; its other 60 are 20 bytes
    // for each record.
    q.AddEventToMessageQueue(2103, a, 3, b, 1);
    q.AddEventToMessageQueue(2301, nullptr, 0, nullptr, 0);
    q.AddEventToMessageQueue(2104, nullptr, 0, b, 1);
    // What waits is counted (its senders hold back past a bound) until it
    // is taken for delivery.
    EXPECT_GE(q.PendingBytes(), 3u * 20 + 5);
    EXPECT_EQ(q.PendingRecords(), 3u);
    clock.Advance(20);
    q.RunMessageQueueOnce();
    EXPECT_EQ(q.PendingBytes(), 0u);
    EXPECT_EQ(q.PendingRecords(), 0u);
    ASSERT_EQ(q.deliveries.size(), 4u);
    EXPECT_EQ(q.deliveries[0].command, 2103);
    EXPECT_EQ(q.deliveries[0].subValue, 0);
    EXPECT_EQ(q.deliveries[0].part1, std::vector<uint8_t>(a, a + 3));
    EXPECT_EQ(q.deliveries[0].part2, std::vector<uint8_t>(b, b + 1));
    EXPECT_EQ(q.deliveries[1].command, 2301);
    EXPECT_TRUE(q.deliveries[1].part1Null);
    EXPECT_TRUE(q.deliveries[1].part2Null);
    EXPECT_EQ(q.deliveries[2].command, 2104);
    // A null first part must stay null and not take the place of the second.
    EXPECT_TRUE(q.deliveries[2].part1Null);
    EXPECT_FALSE(q.deliveries[2].part2Null);
    EXPECT_EQ(q.deliveries[3].command, MSGQUEUE_COMMANDID_TIMER);
    EXPECT_EQ(q.deliveries[3].subValue, 401);
}

TEST(MsgQueue, ManyThreadsPostInPerThreadOrder)
{
    QueueProbe q;
    ASSERT_NE(q.StartMessageQueueThread(THREADPRIORITY_NORMAL), 0u);
    constexpr int kThreads = 8;
    constexpr int kEach = 400;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by copy; by reference, a thread could read the loop variable after it had
        // moved on or ended.
        posters.emplace_back([&q, t] {
            for (int i = 0; i < kEach; ++i) {
                uint8_t rec[8];
                std::memcpy(rec, &t, 4);
                std::memcpy(rec + 4, &i, 4);
                q.AddEventToMessageQueue(2107, rec, 8, nullptr, 0);
            }
        });
    }
    // A second deliverer competes with the queue thread.
    std::atomic<bool> posting { true };
    std::thread pump([&] {
        while (posting)
            q.RunMessageQueueOnce();
    });
    for (auto& p : posters)
        p.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (q.Count() < size_t(kThreads * kEach) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Must be cleared before the join, or the pump loop would never end.
    posting = false;
    pump.join();
    q.StopAllThreads();

    ASSERT_EQ(q.deliveries.size(), size_t(kThreads * kEach));
    // Holds the index expected next from each poster. After record 5 of poster 2 it is 6, so a 7
    // arriving then fails. It is then set from the record received, so one gap is not reported
    // again for every later record.
    std::vector<int> next(kThreads, 0);
    for (const auto& d : q.deliveries) {
        ASSERT_EQ(d.part1.size(), 8u);
        int t, i;
        std::memcpy(&t, d.part1.data(), 4);
        std::memcpy(&i, d.part1.data() + 4, 4);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(i, next[size_t(t)]) << "thread " << t;
        next[size_t(t)] = i + 1;
    }
    EXPECT_FALSE(q.overlapped.load()) << "two deliveries ran at once";
}

TEST(MsgQueue, QueueThreadFiresTimersAndStops)
{
    QueueProbe q;
    // Taken before the timer is set, so elapsed covers the whole of the timer's life.
    const auto start = std::chrono::steady_clock::now();
    q.SetTimer(50, 101, 0);
    ASSERT_NE(q.StartMessageQueueThread(THREADPRIORITY_HIGHEST), 0u);
    const auto deadline = start + std::chrono::seconds(5);
    while (q.Count() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    q.StopAllThreads();
    EXPECT_EQ(q.ThreadCount(), 0u);
    ASSERT_GE(q.Count(), 5u);
    // Five firings of a 50 ms timer cannot come sooner than 250 ms.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 245);
    EXPECT_EQ(q.startHooks.load(), 1);
    EXPECT_EQ(q.endHooks.load(), 1);
    EXPECT_EQ(q.StopOneThread(12345), -10);
}

TEST(MsgQueue, AnIdleQueueThreadWakesForACommandOrANewTimer)
{
    // With nothing to do the thread sleeps up to IDLE_WAIT_MS; a command or
    // a timer set meanwhile must not wait for that.
    QueueProbe q;
    ASSERT_NE(q.StartMessageQueueThread(THREADPRIORITY_NORMAL), 0u);
    // Gives the thread time to reach its idle wait; otherwise it might find the command without
    // having to be woken.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto waitFor = [&](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (q.Count() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return q.Count() >= count;
    };
    q.AddEventToMessageQueue(2101, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    q.SetTimer(20, 7, 0);
    ASSERT_TRUE(waitFor(2));
    q.KillTimer(7);
    q.StopAllThreads();
    std::lock_guard g(q.lock);
    // Only the first two records are checked, because the 20 ms timer may fire again before
    // KillTimer.
    EXPECT_EQ(q.deliveries[0].command, 2101);
    EXPECT_EQ(q.deliveries[1].command, MSGQUEUE_COMMANDID_TIMER);
    EXPECT_EQ(q.deliveries[1].subValue, 7);
    // waitFor gives up after 5 s. Were the idle wait no longer than that, a thread that missed its
    // wake could still deliver in time and the test would pass.
    static_assert(IMsgQueueManage::IDLE_WAIT_MS > 5000);
}

TEST(MsgQueue, StartHookCanSkipTheLoop)
{
    QueueProbe q;
    q.startAnswer = 1;
    // Queued before the thread starts, so a loop that did run would have a record to deliver and
    // Count would not stay 0.
    q.AddEventToMessageQueue(2101, nullptr, 0, nullptr, 0);
    ASSERT_NE(q.StartMessageQueueThread(THREADPRIORITY_NORMAL), 0u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (q.endHooks.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    q.StopAllThreads();
    EXPECT_EQ(q.endHooks.load(), 1);
    EXPECT_EQ(q.Count(), 0u);
}
