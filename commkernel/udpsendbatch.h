// Gathers the datagrams one thread sends on UDP sockets while a batch is open
// on that thread and sends them with one system call per socket when the
// outermost batch closes, when it holds MAX_DATAGRAMS, or when the thread is
// about to wait for its peer. Every datagram stays as it was; only the number
// of calls changes, so a burst of frames also reaches the peer as a burst
// that it reads (and acknowledges) in one go.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace commkernel {

// A UDP socket's descriptor as batches see it: closing takes the lock
// exclusively, so a batch never sends on a descriptor closed (and perhaps
// reused) meanwhile.
struct UDPSocketGuard {
    std::shared_mutex lock;
    int fd = -1;
};

class CUDPSendBatch {
public:
    static constexpr size_t MAX_DATAGRAMS = 32;

    CUDPSendBatch();
    ~CUDPSendBatch();
    CUDPSendBatch(const CUDPSendBatch&) = delete;
    CUDPSendBatch& operator=(const CUDPSendBatch&) = delete;

    // The batch open on the calling thread, or null.
    static CUDPSendBatch* Current();
    // Keeps a copy of one datagram for the socket.
    void Add(const std::shared_ptr<UDPSocketGuard>& socket, const uint8_t* data, uint32_t length, const sockaddr_in& to);
    // Sends what the calling thread's batch holds so far.
    static void FlushCurrent();
    // Sends a list of datagrams on one descriptor with sendmmsg (what the
    // test builds' loss seam lets through, while it is on).
    static void SendAll(int fd, const std::vector<const uint8_t*>& data, const std::vector<uint32_t>& lengths,
        const std::vector<sockaddr_in>& to);

private:
    static void SendEach(int fd, const std::vector<const uint8_t*>& data, const std::vector<uint32_t>& lengths,
        const std::vector<sockaddr_in>& to);
    void Flush();

    struct Datagram {
        std::shared_ptr<UDPSocketGuard> socket;
        size_t nOffset = 0;
        uint32_t nLength = 0;
        sockaddr_in to {};
    };
    CUDPSendBatch* m_outer;
    std::vector<Datagram> m_datagrams;
    // The bytes of every datagram held, one after another.
    std::vector<uint8_t> m_bytes;
};

} // namespace commkernel
