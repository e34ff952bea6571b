/*
 * Reads a group's UDP sockets on the caller's thread through one epoll descriptor, and works out
 * how long their workers should stay off them. Add gives a socket a key that epoll hands back;
 * ReadReadySockets looks it up in m_entries and handles the frames under the entry's lock. Its
 * time stamps are what the two grace queries count from. ReleaseForBlockingWait finds the calling
 * thread's sets through g_sets, clears their stamps and wakes the workers.
 */
#include "commkernel/pumpsocketset.h"

#include "commkernel/highsocketudp.h"
#include "commkernel/udpsendbatch.h"

#include <algorithm>
#include <chrono>
#include <sys/epoll.h>
#include <unistd.h>

namespace commkernel {

namespace {

// Every set, for the thread that is about to wait inside the kernel.
std::mutex g_setsLock;
std::vector<CPumpSocketSet*> g_sets;

constexpr int MAX_EVENTS = 64;

} // namespace

CPumpSocketSet::CPumpSocketSet(int wakeFd)
    : m_wakeFd(wakeFd)
{
    m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll >= 0 && wakeFd >= 0) {
        epoll_event e {};
        e.events = EPOLLIN;
        // Key 0 marks the wake event; m_nextKey starts at 1, so no socket gets it.
        e.data.u64 = 0;
        if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, wakeFd, &e) != 0) {
            ::close(m_epoll);
            // Without the descriptor Handle answers the wake event itself and Add refuses sockets.
            m_epoll = -1;
        }
    }
    std::lock_guard g(g_setsLock);
    g_sets.push_back(this);
}

CPumpSocketSet::~CPumpSocketSet()
{
    {
        std::lock_guard g(g_setsLock);
        g_sets.erase(std::remove(g_sets.begin(), g_sets.end(), this), g_sets.end());
    }
    if (m_epoll >= 0)
        ::close(m_epoll);
}

uint32_t CPumpSocketSet::NowMs()
{
    // Cut to 32 bits the count wraps after some 49 days, but unsigned subtraction still gives the
    // age: from 4294967290 to 10 is 16 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // 0 stands for "never".
    return std::max<uint32_t>(uint32_t(ms), 1);
}

std::shared_ptr<PumpSocketEntry> CPumpSocketSet::Add(CHighSocketUDP* socket, int fd)
{
    if (m_epoll < 0 || !socket || fd < 0)
        return nullptr;
    auto entry = std::make_shared<PumpSocketEntry>();
    entry->socket = socket;
    std::lock_guard g(m_lock);
    entry->key = m_nextKey++;
    epoll_event e {};
    e.events = EPOLLIN;
    e.data.u64 = entry->key;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &e) != 0)
        return nullptr;
    m_entries.push_back(entry);
    return entry;
}

void CPumpSocketSet::Remove(const std::shared_ptr<PumpSocketEntry>& entry, int fd)
{
    if (!entry)
        return;
    {
        // m_lock is let go before waiting for the entry's lock: a thread handling frames holds
        // that one, and would deadlock with us if it came to WakeWorkers, which takes m_lock.
        std::lock_guard g(m_lock);
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), entry), m_entries.end());
        if (fd >= 0 && m_epoll >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    }
    // A pump handling the socket's frames right now finishes first.
    std::lock_guard g(entry->lock);
    entry->socket = nullptr;
}

int CPumpSocketSet::ReadReadySockets()
{
    // m_reading turns away a call made while frames are being handled: the recursive entry lock
    // would let the same thread in again, with m_buffer still in use.
    if (m_epoll < 0 || !IsWatched() || m_reading)
        return 0;
    m_pumpThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Stamped before reading: a worker that sees it leaves its socket alone.
    m_lastPump.store(NowMs(), std::memory_order_release);
    epoll_event events[MAX_EVENTS];
    const int n = ::epoll_wait(m_epoll, events, MAX_EVENTS, 0);
    if (n <= 0)
        return 0;
    m_reading = true;
    int handled = 0;
    // The acknowledgements of everything read leave together.
    CUDPSendBatch batch;
    for (int i = 0; i < n; ++i) {
        if (events[i].data.u64 == 0)
            continue;
        // This shared copy keeps the entry alive should Remove erase it once m_lock is released.
        std::shared_ptr<PumpSocketEntry> entry;
        {
            std::lock_guard g(m_lock);
            for (const auto& e : m_entries) {
                if (e->key == events[i].data.u64) {
                    entry = e;
                    break;
                }
            }
        }
        // Gone, or its worker is reading it right now.
        if (!entry || !entry->lock.try_lock())
            continue;
        std::lock_guard g(entry->lock, std::adopt_lock);
        if (!entry->socket)
            continue;
        if (!m_buffer)
            m_buffer = CHighSocketUDP::MakeBurstBuffer();
        handled += entry->socket->ReadBurst(m_buffer.get());
    }
    m_reading = false;
    m_pumped.fetch_add(uint64_t(handled), std::memory_order_relaxed);
    if (handled > 0)
        m_lastPumpRead.store(NowMs(), std::memory_order_release);
    return handled;
}

uint32_t CPumpSocketSet::PumpGraceLeftMs() const
{
    if (!IsWatched())
        return 0;
    // Loaded before the clock is read, so a stamp set meanwhile cannot lie ahead of it and wrap
    // the age. A read 12 ms ago leaves 18 of the 30.
    const uint32_t last = m_lastPump.load(std::memory_order_acquire);
    if (last == 0)
        return 0;
    const uint32_t age = NowMs() - last;
    return age >= PUMP_GRACE_MS ? 0 : PUMP_GRACE_MS - age;
}

uint32_t CPumpSocketSet::PumpTakesTrafficMs() const
{
    const uint32_t left = PumpGraceLeftMs();
    const uint32_t lastRead = m_lastPumpRead.load(std::memory_order_acquire);
    if (left == 0 || lastRead == 0)
        return 0;
    const uint32_t age = NowMs() - lastRead;
    // Pumped 5 ms ago but datagrams last found 20 ms ago: the smaller of 25 and 10, so 10.
    return age >= PUMP_GRACE_MS ? 0 : std::min(left, PUMP_GRACE_MS - age);
}

void CPumpSocketSet::WakeWorkers()
{
    std::lock_guard g(m_lock);
    for (const auto& e : m_entries) {
        // Taken out of the list before the socket goes: still alive here.
        if (CHighSocketUDP* socket = e->socket)
            socket->WakeForPumpRelease();
    }
}

void CPumpSocketSet::ReleaseForBlockingWait()
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard g(g_setsLock);
    for (CPumpSocketSet* set : g_sets) {
        if (set->m_pumpThread.load(std::memory_order_relaxed) != self
            || set->m_lastPump.load(std::memory_order_relaxed) == 0)
            continue;
        // Cleared before the wake-up, so that a woken worker asking PumpGraceLeftMs gets 0 and
        // does not leave its socket to a thread about to wait.
        set->m_lastPump.store(0, std::memory_order_release);
        set->WakeWorkers();
    }
}

} // namespace commkernel
