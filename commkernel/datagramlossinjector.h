// Test-build seam of the UDP socket: drops, duplicates and reorders a share
// of the datagrams this process sends, so loss handling can be exercised on
// loopback. Compiled only into test and benchmark programs, which define
// OXU_KERNEL_LOSS_INJECTION; the library never contains it.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <vector>

namespace commkernel {

class CDatagramLossInjector {
public:
    static CDatagramLossInjector& Instance();

    // Shares in per mille; all 0 turns the seam off.
    void Configure(unsigned dropPermille, unsigned duplicatePermille, unsigned reorderPermille, uint32_t seed);
    // Also drops every datagram the filter picks (null removes it), for a
    // test that loses chosen frames on one path.
    using DropFilter = std::function<bool(const uint8_t* data, uint32_t length, const sockaddr_in& to)>;
    void SetDropFilter(DropFilter filter);
    // Sends (or drops, doubles, holds back) one datagram; -1 on a socket error.
    int Send(int fd, const uint8_t* data, uint32_t length, const sockaddr_in& to);
    // One datagram to put on the wire.
    struct Outgoing {
        const uint8_t* data;
        uint32_t length;
        sockaddr_in to;
    };
    // Decides what goes out of `count` datagrams of one socket, in order: a
    // datagram may be dropped, doubled or held back, and one held back before
    // goes after the next one sent. The sends are appended to `out`; `keep`
    // owns the bytes of released datagrams until they are sent. The sending
    // itself is the caller's, outside the seam's lock.
    void Decide(int fd, const uint8_t* const* data, const uint32_t* lengths, const sockaddr_in* to, size_t count,
        std::vector<Outgoing>& out, std::vector<std::vector<uint8_t>>& keep);
    // A socket is closing: a datagram held back for it is dropped.
    void Forget(int fd);
    uint64_t Dropped() const;
    // Whether sends go through the seam's rules rather than straight out.
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }

private:
    struct Held {
        std::vector<uint8_t> bytes;
        sockaddr_in to {};
    };
    static int RawSend(int fd, const uint8_t* data, size_t length, const sockaddr_in& to);

    // Off (and nothing held back): a send takes no lock at all.
    std::atomic<bool> m_active { false };
    mutable std::mutex m_lock;
    unsigned m_drop = 0;
    unsigned m_duplicate = 0;
    unsigned m_reorder = 0;
    std::mt19937 m_rng { 1 };
    std::map<int, Held> m_held;
    DropFilter m_filter;
    uint64_t m_dropped = 0;
};

} // namespace commkernel
