// Owner of an object's threads: a stop flag every thread loop of the object
// reads, and the list of the threads it started.
#pragma once

#include "platform/wakeevent.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace commkernel {

using ThreadHandle = uint64_t; // 0: no thread

class IBaseThreadManage {
public:
    IBaseThreadManage() = default;
    virtual ~IBaseThreadManage();

    IBaseThreadManage(const IBaseThreadManage&) = delete;
    IBaseThreadManage& operator=(const IBaseThreadManage&) = delete;

    // Starts `proc` on a new thread at the priority code (1 above normal,
    // 2 highest, 3 time-critical; best effort), clears the stop flag and
    // lists the thread. 0 when the thread cannot be started.
    ThreadHandle CreateTheNewThread(int priorityCode, std::function<void()> proc);

    // Sets the stop flag and waits for every listed thread, last first.
    int StopAllThreads();
    // Waits for one thread; the caller has made its loop end. -10 when the
    // handle is not listed.
    int StopOneThread(ThreadHandle handle);

    bool IsStopRequested() const { return m_stopFlag.load(std::memory_order_acquire) == 1; }
    // Sleeps up to `ms`, ending early when the stop flag is set.
    void SleepUnlessStopped(uint32_t ms);
    // Sleeps up to `ms`, ending early when the stop flag is set, when
    // NotifyWork is called, or when `ready` holds (checked under the sleep
    // lock).
    void WaitForWork(uint32_t ms, const std::function<bool()>& ready);
    // The same, but a NotifyWork made since WorkNotices() answered `seen`
    // also ends it: a loop that takes the count before it looks for work
    // misses no notice given while it worked.
    void WaitForWorkSince(uint64_t seen, uint32_t ms, const std::function<bool()>& ready);
    uint64_t WorkNotices();
    // Also wakes `target` (borrowed; null detaches), for an object whose
    // work another object's thread does. Once this returns with null, no
    // notice reaches the old target any more.
    void ForwardWorkTo(IBaseThreadManage* target);
    void NotifyWork();
    // Readable from the moment the stop flag is set until a thread is
    // started again: loops that wait on descriptors watch it too.
    int StopEventHandle() const { return m_stopEvent.Handle(); }
    size_t ThreadCount() const;

private:
    struct ThreadEntry {
        ThreadHandle handle = 0;
        std::thread thread;
    };
    static void JoinOrRelease(ThreadEntry& entry);

    std::atomic<int> m_stopFlag { 0 };
    mutable std::mutex m_listLock;
    std::vector<ThreadEntry> m_threads;
    ThreadHandle m_nextHandle = 1;
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
    uint64_t m_nWorkNotices = 0; // under the sleep lock
    std::mutex m_forwardLock;
    IBaseThreadManage* m_pForwardWork = nullptr; // under the forward lock
    platform::WakeEvent m_stopEvent;
};

} // namespace commkernel
