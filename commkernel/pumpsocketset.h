// The UDP sockets of one session group that the caller's pump reads itself.
// Its handle (an epoll descriptor holding the group's wake event and these
// sockets) becomes readable as soon as a datagram arrives, so a caller that
// watches it and pumps then takes the datagram on its own thread, without a
// hand-off from the socket's worker thread. A socket's frames are handled by
// one thread at a time: the pump, or the socket's worker whenever the pump
// has not read for PUMP_GRACE_MS (the caller busy, or blocked in a send that
// waits for acknowledgements), so frames are acknowledged in time however
// the caller pumps.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace commkernel {

class CHighSocketUDP;

// One registered socket. Its lock is held while its frames are handled;
// the socket is null once the socket was taken out.
struct PumpSocketEntry {
    std::recursive_mutex lock;
    CHighSocketUDP* socket = nullptr;
    uint64_t key = 0;
};

class CPumpSocketSet {
public:
    // A worker leaves its socket to a pump that read this recently.
    static constexpr uint32_t PUMP_GRACE_MS = 30;

    // `wakeFd`: the group's wake event, readable while callbacks wait.
    explicit CPumpSocketSet(int wakeFd);
    ~CPumpSocketSet();
    CPumpSocketSet(const CPumpSocketSet&) = delete;
    CPumpSocketSet& operator=(const CPumpSocketSet&) = delete;

    // Readable while callbacks wait or a socket holds a datagram (the wake
    // event alone when no epoll descriptor could be made).
    int Handle() const { return m_epoll >= 0 ? m_epoll : m_wakeFd; }
    // The caller watches the handle: from now on the pump reads the sockets.
    void SetWatched() { m_watched.store(true, std::memory_order_relaxed); }
    bool IsWatched() const { return m_watched.load(std::memory_order_relaxed); }

    // Null when the socket could not be added (it is then read by its worker
    // alone).
    std::shared_ptr<PumpSocketEntry> Add(CHighSocketUDP* socket, int fd);
    // Waits while the entry's frames are handled; afterwards neither the
    // pump nor the set touches the socket again.
    void Remove(const std::shared_ptr<PumpSocketEntry>& entry, int fd);

    // The pump: reads and handles what waits on the sockets. Answers the
    // datagrams handled.
    int ReadReadySockets();

    // How long a socket's worker leaves a readable socket to the pump:
    // what is left of the grace period since the pump last read, 0 when
    // the pump is late or the caller does not watch the handle.
    uint32_t PumpGraceLeftMs() const;
    // Non-zero while traffic flows through the pump (it read datagrams within
    // the grace period and is not late): a worker then need not even watch
    // its socket for that long, so the datagrams wake the pump alone.
    uint32_t PumpTakesTrafficMs() const;

    // The calling thread is about to wait inside the kernel (for window
    // room, say): the sockets of every set it pumps go to their workers at
    // once rather than after the grace period.
    static void ReleaseForBlockingWait();

    // For tests: datagrams the pump has handled so far.
    uint64_t PumpedDatagrams() const { return m_pumped.load(std::memory_order_relaxed); }

private:
    static uint32_t NowMs();
    void WakeWorkers();

    int m_wakeFd;
    int m_epoll = -1;
    std::atomic<bool> m_watched { false };
    // When the pump last read (steady clock ms; 0: never, or it handed the
    // sockets to their workers) and on which thread.
    std::atomic<uint32_t> m_lastPump { 0 };
    // When the pump last found datagrams.
    std::atomic<uint32_t> m_lastPumpRead { 0 };
    std::atomic<std::thread::id> m_pumpThread {};
    std::mutex m_lock;
    std::vector<std::shared_ptr<PumpSocketEntry>> m_entries;
    uint64_t m_nextKey = 1;
    // Room for one burst, used by the pump thread only.
    std::unique_ptr<uint8_t[]> m_buffer;
    bool m_reading = false;
    std::atomic<uint64_t> m_pumped { 0 };
};

} // namespace commkernel
