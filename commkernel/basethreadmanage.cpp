#include "commkernel/basethreadmanage.h"

#include "commkernel/framedefs.h"
#include "commkernel/kernellog.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace commkernel {

namespace {

// Raising a thread's priority needs privileges on Linux; it is a wish, and a
// refusal is not an error. Real-time classes are avoided on purpose: a busy
// loop at real-time priority could starve the machine.
void ApplyPriority(int priorityCode)
{
    int nice = 0;
    switch (priorityCode) {
    case THREADPRIORITY_ABOVENORMAL: nice = -2; break;
    case THREADPRIORITY_HIGHEST: nice = -5; break;
    case THREADPRIORITY_TIMECRITICAL: nice = -10; break;
    default: return;
    }
    setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), nice);
}

} // namespace

IBaseThreadManage::~IBaseThreadManage()
{
    // Derived objects stop their threads before they go; anything left here
    // would otherwise terminate the process.
    bool left = false;
    {
        std::lock_guard g(m_listLock);
        left = !m_threads.empty();
    }
    if (left) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage threads left at destruction");
        StopAllThreads();
    }
}

ThreadHandle IBaseThreadManage::CreateTheNewThread(int priorityCode, std::function<void()> proc)
{
    std::lock_guard g(m_listLock);
    m_stopFlag.store(0, std::memory_order_release);
    m_stopEvent.Clear();
    ThreadEntry entry;
    try {
        entry.thread = std::thread([priorityCode, proc = std::move(proc)] {
            ApplyPriority(priorityCode);
            proc();
        });
    } catch (...) {
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage::CreateTheNewThread");
        return 0;
    }
    entry.handle = m_nextHandle++;
    m_threads.push_back(std::move(entry));
    return m_threads.back().handle;
}

void IBaseThreadManage::JoinOrRelease(ThreadEntry& entry)
{
    if (!entry.thread.joinable())
        return;
    if (entry.thread.get_id() == std::this_thread::get_id()) {
        // A thread cannot wait for itself; it ends on its own once its loop
        // sees the stop flag.
        WriteCommonLog(LOGFILE_FINALERROR, 10000, "FinalError--------IBaseThreadManage thread stopped from itself");
        entry.thread.detach();
        return;
    }
    entry.thread.join();
}

int IBaseThreadManage::StopAllThreads()
{
    m_stopFlag.store(1, std::memory_order_release);
    m_stopEvent.Raise();
    {
        std::lock_guard g(m_sleepLock);
    }
    m_sleepWake.notify_all();
    // Threads are waited for outside the list lock, so a thread that is
    // ending may still start or stop another one without a deadlock.
    std::vector<ThreadEntry> threads;
    {
        std::lock_guard g(m_listLock);
        threads.swap(m_threads);
    }
    for (auto it = threads.rbegin(); it != threads.rend(); ++it)
        JoinOrRelease(*it);
    return 0;
}

int IBaseThreadManage::StopOneThread(ThreadHandle handle)
{
    ThreadEntry entry;
    {
        std::lock_guard g(m_listLock);
        auto it = m_threads.begin();
        for (; it != m_threads.end(); ++it) {
            if (it->handle == handle)
                break;
        }
        if (it == m_threads.end())
            return -10;
        entry = std::move(*it);
        m_threads.erase(it);
    }
    JoinOrRelease(entry);
    return 0;
}

void IBaseThreadManage::SleepUnlessStopped(uint32_t ms)
{
    std::unique_lock lock(m_sleepLock);
    m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsStopRequested(); });
}

void IBaseThreadManage::WaitForWork(uint32_t ms, const std::function<bool()>& ready)
{
    std::unique_lock lock(m_sleepLock);
    // A notice (a new timer, say) ends the wait even when `ready` does not
    // hold, so the waiter can work out its next deadline again.
    const uint64_t notices = m_nWorkNotices;
    m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms),
        [&] { return IsStopRequested() || notices != m_nWorkNotices || ready(); });
}

void IBaseThreadManage::WaitForWorkSince(uint64_t seen, uint32_t ms, const std::function<bool()>& ready)
{
    std::unique_lock lock(m_sleepLock);
    m_sleepWake.wait_for(lock, std::chrono::milliseconds(ms),
        [&] { return IsStopRequested() || seen != m_nWorkNotices || ready(); });
}

uint64_t IBaseThreadManage::WorkNotices()
{
    std::lock_guard g(m_sleepLock);
    return m_nWorkNotices;
}

void IBaseThreadManage::ForwardWorkTo(IBaseThreadManage* target)
{
    std::lock_guard g(m_forwardLock);
    m_pForwardWork = target;
}

void IBaseThreadManage::NotifyWork()
{
    {
        std::lock_guard g(m_sleepLock);
        ++m_nWorkNotices;
    }
    m_sleepWake.notify_all();
    std::lock_guard g(m_forwardLock);
    if (m_pForwardWork)
        m_pForwardWork->NotifyWork();
}

size_t IBaseThreadManage::ThreadCount() const
{
    std::lock_guard g(m_listLock);
    return m_threads.size();
}

} // namespace commkernel
