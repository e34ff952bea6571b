// Every active object of the kernel: a table of periodic timers and a queue
// of commands, served by a thread of its own or run once by its owner.
// Objects hand work to each other only by queueing commands, so an object's
// logic runs in the one thread that serves its queue.
#pragma once

#include "commkernel/basethreadmanage.h"
#include "commkernel/kernelclock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace commkernel {

struct TimerRecord {
    uint32_t nTimerID = 0;
    uint32_t nPeriod = 0;   // ms, at least 20
    int64_t nRemaining = 0; // ms
    bool bJustSet = false;
    uint32_t nSetTick = 0;
};

class IMsgQueueManage : public IBaseThreadManage {
public:
    static constexpr uint32_t MIN_TIMER_PERIOD = 20;
    // How often the queue's thread looks at a clock it cannot wait on (a
    // test's manual clock); on the real clock it sleeps until a command is
    // queued or its next timer is due.
    static constexpr uint32_t QUEUE_POLL_MS = 20;
    // The longest a queue thread with no timers sleeps between looks.
    static constexpr uint32_t IDLE_WAIT_MS = 60000;

    explicit IMsgQueueManage(IKernelClock* clock = nullptr);
    ~IMsgQueueManage() override;

    // Hooks of the queue thread; a non-zero start or permission answer skips
    // the loop.
    virtual int ThreadStartHook() { return 0; }
    virtual int ThreadEndHook() { return 0; }
    virtual int ThreadLoopPermission() { return 0; }
    // Command 2002 carries the timer id as sub-value and no data; a queued
    // command has sub-value 0 and a null pointer for an empty part.
    virtual int HandleMessageOnCommand(int32_t command, int32_t subValue, const uint8_t* data1,
        uint32_t length1, const uint8_t* data2, uint32_t length2) = 0;

    // Period below 20 becomes 20. An existing id: replace 1 restarts it with
    // the new period, replace 0 answers -1.
    int SetTimer(uint32_t period, uint32_t timerID, int replace);
    // 0, or 1 when no such timer.
    int KillTimer(uint32_t timerID);
    bool HasTimer(uint32_t timerID) const;
    // The stored period, 0 when no such timer.
    uint32_t TimerPeriod(uint32_t timerID) const;

    // Any thread. Records are delivered in the order they were added.
    int AddEventToMessageQueue(int32_t command, const void* data1, uint32_t length1, const void* data2,
        uint32_t length2);

    // Bytes of the commands queued and not yet taken for delivery.
    size_t PendingBytes() const { return m_pendingBytes.load(std::memory_order_acquire); }
    // Commands queued and not yet taken for delivery.
    size_t PendingRecords() const { return m_pendingRecords.load(std::memory_order_acquire); }

    // One tick: queued commands, then each timer that came due (as 2002).
    int RunMessageQueueOnce();
    // Raised whenever a command is queued while none was waiting, so that a
    // caller who runs the queue itself can run it at once (borrowed; null
    // detaches).
    void AttachWakeEvent(platform::WakeEvent* event) { m_pWakeEvent.store(event); }
    // While it lives, commands the calling thread queues here raise no wake
    // event: that thread's pump runs the queue right after.
    class PumpScope {
    public:
        explicit PumpScope(const IMsgQueueManage* queue);
        ~PumpScope();
        PumpScope(const PumpScope&) = delete;
        PumpScope& operator=(const PumpScope&) = delete;

    private:
        const IMsgQueueManage* m_outer;
    };
    // Milliseconds until the next timer comes due (0 when one is due),
    // IDLE_WAIT_MS when there is none; at most QUEUE_POLL_MS on a clock
    // other than the real one.
    uint32_t NextTimerWaitMs() const;

    // Starts the thread that ticks every 20 ms until the stop flag is set.
    ThreadHandle StartMessageQueueThread(int priorityCode);

    void SetClock(IKernelClock* clock);
    IKernelClock* Clock() const { return m_clock; }

protected:
    // Called by the queue thread after each run of the queue: work of other
    // objects that this queue's thread does. Answers the milliseconds until
    // that work is due again (IDLE_WAIT_MS when it waits for a notice).
    virtual uint32_t RunAttachedWork() { return IDLE_WAIT_MS; }
    void MessageQueueThreadProc();
    // One complete command record: length word, command, 0, L1, part 1, L2, part 2.
    int OneCompleteDataCheckout(int result, const uint8_t* record, size_t length);

private:
    std::vector<uint32_t> TickTimers();

    IKernelClock* m_clock;
    mutable std::recursive_mutex m_timerLock;
    std::vector<TimerRecord> m_timers;
    uint32_t m_lastTick = 0;

    std::mutex m_addLock;
    std::deque<std::vector<uint8_t>> m_pending;
    std::atomic<bool> m_hasPending { false };
    std::atomic<size_t> m_pendingBytes { 0 };
    std::atomic<size_t> m_pendingRecords { 0 };
    std::atomic<platform::WakeEvent*> m_pWakeEvent { nullptr };
    std::recursive_mutex m_deliveryLock;
};

} // namespace commkernel
