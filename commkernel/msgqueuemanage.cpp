#include "commkernel/msgqueuemanage.h"

#include "commkernel/bytestream.h"
#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace commkernel {

namespace {
// The queue whose pump the calling thread is inside of, if any.
thread_local const IMsgQueueManage* t_pumpingQueue = nullptr;
}

IMsgQueueManage::PumpScope::PumpScope(const IMsgQueueManage* queue)
    : m_outer(t_pumpingQueue)
{
    t_pumpingQueue = queue;
}

IMsgQueueManage::PumpScope::~PumpScope()
{
    t_pumpingQueue = m_outer;
}

IMsgQueueManage::IMsgQueueManage(IKernelClock* clock)
    : m_clock(clock ? clock : DefaultKernelClock())
{
    m_lastTick = m_clock->NowMs();
}

IMsgQueueManage::~IMsgQueueManage()
{
    // The queue thread calls virtual operations; by now the derived part is
    // gone, so it must have been stopped already. Stop it all the same rather
    // than leave it running on freed memory.
    StopAllThreads();
}

void IMsgQueueManage::SetClock(IKernelClock* clock)
{
    std::lock_guard g(m_timerLock);
    m_clock = clock ? clock : DefaultKernelClock();
    m_lastTick = m_clock->NowMs();
    for (auto& t : m_timers)
        t.nSetTick = m_lastTick;
}

int IMsgQueueManage::SetTimer(uint32_t period, uint32_t timerID, int replace)
{
    period = std::max(period, MIN_TIMER_PERIOD);
    std::lock_guard g(m_timerLock);
    const uint32_t now = m_clock->NowMs();
    for (auto& t : m_timers) {
        if (t.nTimerID != timerID)
            continue;
        if (replace != 1)
            return -1;
        t.nPeriod = period;
        t.nRemaining = period;
        t.bJustSet = true;
        t.nSetTick = now;
        NotifyWork();
        return 0;
    }
    m_timers.push_back(TimerRecord { timerID, period, int64_t(period), true, now });
    // A queue thread asleep until a later deadline looks again.
    NotifyWork();
    return 0;
}

int IMsgQueueManage::KillTimer(uint32_t timerID)
{
    std::lock_guard g(m_timerLock);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->nTimerID == timerID) {
            m_timers.erase(it);
            return 0;
        }
    }
    return 1;
}

bool IMsgQueueManage::HasTimer(uint32_t timerID) const
{
    std::lock_guard g(m_timerLock);
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const TimerRecord& t) { return t.nTimerID == timerID; });
}

uint32_t IMsgQueueManage::TimerPeriod(uint32_t timerID) const
{
    std::lock_guard g(m_timerLock);
    for (const auto& t : m_timers) {
        if (t.nTimerID == timerID)
            return t.nPeriod;
    }
    return 0;
}

int IMsgQueueManage::AddEventToMessageQueue(int32_t command, const void* data1, uint32_t length1,
    const void* data2, uint32_t length2)
{
    if (!data1)
        length1 = 0;
    if (!data2)
        length2 = 0;
    const uint64_t rest = 16ull + length1 + length2;
    if (rest > uint64_t(std::numeric_limits<int32_t>::max()))
        return -1;
    std::vector<uint8_t> record(size_t(rest) + 4);
    CByteStream s(record.data(), record.size());
    s.WriteDWORD(uint32_t(rest));
    s.WriteInt(command);
    s.WriteDWORD(0);
    s.WriteDWORD(length1);
    s.WriteBytes(data1, length1);
    s.WriteDWORD(length2);
    s.WriteBytes(data2, length2);
    bool wasEmpty = false;
    {
        std::lock_guard g(m_addLock);
        wasEmpty = m_pending.empty();
        m_pendingBytes.fetch_add(record.size(), std::memory_order_release);
        m_pendingRecords.fetch_add(1, std::memory_order_release);
        m_pending.push_back(std::move(record));
        m_hasPending.store(true, std::memory_order_release);
    }
    if (wasEmpty) {
        NotifyWork();
        platform::WakeEvent* event = m_pWakeEvent.load();
        if (event && t_pumpingQueue != this)
            event->Raise();
    }
    return 0;
}

uint32_t IMsgQueueManage::NextTimerWaitMs() const
{
    std::lock_guard g(m_timerLock);
    const uint32_t now = m_clock->NowMs();
    // A manual clock moves without the thread knowing: look at it often.
    int64_t wait = m_clock == DefaultKernelClock() ? IDLE_WAIT_MS : QUEUE_POLL_MS;
    for (const auto& t : m_timers) {
        const int64_t left = t.nRemaining - int64_t(TickElapsed(now, t.bJustSet ? t.nSetTick : m_lastTick));
        wait = std::min(wait, std::max<int64_t>(left, 0));
    }
    return uint32_t(wait);
}

std::vector<uint32_t> IMsgQueueManage::TickTimers()
{
    std::vector<uint32_t> due;
    std::lock_guard g(m_timerLock);
    const uint32_t now = m_clock->NowMs();
    // Real elapsed time, not a fixed step per poll: timers come due after
    // their period however often the queue is run.
    const int64_t elapsed = int64_t(TickElapsed(now, m_lastTick));
    m_lastTick = now;
    for (auto& t : m_timers) {
        if (t.bJustSet) {
            // Never due on the tick right after it was set; only the time
            // since it was set counts. One already overdue is due next tick.
            t.bJustSet = false;
            t.nRemaining -= int64_t(TickElapsed(now, t.nSetTick));
            if (t.nRemaining < 0)
                t.nRemaining = 0;
            continue;
        }
        t.nRemaining -= elapsed;
        if (t.nRemaining < 1) {
            due.push_back(t.nTimerID);
            t.nRemaining = t.nPeriod;
        }
    }
    return due;
}

int IMsgQueueManage::RunMessageQueueOnce()
{
    const std::vector<uint32_t> due = TickTimers();
    {
        // Two threads never deliver the same queue at once.
        std::lock_guard delivery(m_deliveryLock);
        std::deque<std::vector<uint8_t>> records;
        {
            std::lock_guard g(m_addLock);
            records.swap(m_pending);
            m_hasPending.store(false, std::memory_order_release);
            m_pendingBytes.store(0, std::memory_order_release);
            m_pendingRecords.store(0, std::memory_order_release);
        }
        for (const auto& r : records)
            OneCompleteDataCheckout(0, r.data(), r.size());
    }
    for (uint32_t id : due)
        HandleMessageOnCommand(MSGQUEUE_COMMANDID_TIMER, int32_t(id), nullptr, 0, nullptr, 0);
    return 0;
}

int IMsgQueueManage::OneCompleteDataCheckout(int result, const uint8_t* record, size_t length)
{
    if (result != 0) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Error IMsgQueueManage::OneCompleteDataCheckout---nResult=%d", result);
        return -1;
    }
    CByteStream s(record, length);
    uint32_t rest = 0, zero = 0, l1 = 0, l2 = 0;
    int32_t command = 0;
    s.ReadDWORD(rest);
    s.ReadInt(command);
    s.ReadDWORD(zero);
    s.ReadDWORD(l1);
    const size_t p1 = s.GetCurPos();
    if (s.IsFailed() || l1 > s.Remaining()) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Error IMsgQueueManage::OneCompleteDataCheckout---nResult=%d", 1000);
        return -1;
    }
    s.Skip(l1);
    s.ReadDWORD(l2);
    const size_t p2 = s.GetCurPos();
    if (s.IsFailed() || l2 > s.Remaining() || size_t(rest) + 4 != length) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "Error IMsgQueueManage::OneCompleteDataCheckout---nResult=%d", 1000);
        return -1;
    }
    HandleMessageOnCommand(command, 0, l1 ? record + p1 : nullptr, l1, l2 ? record + p2 : nullptr, l2);
    return 0;
}

ThreadHandle IMsgQueueManage::StartMessageQueueThread(int priorityCode)
{
    return CreateTheNewThread(priorityCode, [this] { MessageQueueThreadProc(); });
}

void IMsgQueueManage::MessageQueueThreadProc()
{
    if (ThreadStartHook() == 0 && ThreadLoopPermission() == 0) {
        while (!IsStopRequested()) {
            // Taken first: a timer set or work announced while this pass
            // runs ends the wait below.
            const uint64_t seen = WorkNotices();
            RunMessageQueueOnce();
            const uint32_t attached = RunAttachedWork();
            // Asleep until a command comes or a timer is due, not on a tick.
            WaitForWorkSince(seen, std::min(NextTimerWaitMs(), attached),
                [this] { return m_hasPending.load(std::memory_order_acquire); });
        }
    }
    ThreadEndHook();
}

} // namespace commkernel
