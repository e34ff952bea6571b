/*
 * Passes outgoing datagrams through random and filtered loss before they reach sendto. Decide
 * works out under the lock what goes out and in which order, and Send then does the socket calls
 * with the lock released. While no rule is set and nothing is held back, an atomic flag lets Send
 * skip all of this.
 */
#include "commkernel/datagramlossinjector.h"

#include <sys/socket.h>

namespace commkernel {

CDatagramLossInjector& CDatagramLossInjector::Instance()
{
    static CDatagramLossInjector injector;
    return injector;
}

void CDatagramLossInjector::Configure(unsigned dropPermille, unsigned duplicatePermille, unsigned reorderPermille,
    uint32_t seed)
{
    std::lock_guard g(m_lock);
    m_drop = dropPermille;
    m_duplicate = duplicatePermille;
    m_reorder = reorderPermille;
    // The same seed and the same sequence of sends give the same random decisions again.
    m_rng.seed(seed);
    m_dropped = 0;
    // A datagram still held back keeps the seam active even with all shares at 0, since only a
    // later pass through Decide releases it.
    m_active.store(m_drop != 0 || m_duplicate != 0 || m_reorder != 0 || !m_held.empty() || m_filter);
}

void CDatagramLossInjector::SetDropFilter(DropFilter filter)
{
    std::lock_guard g(m_lock);
    m_filter = std::move(filter);
    m_active.store(m_drop != 0 || m_duplicate != 0 || m_reorder != 0 || !m_held.empty() || m_filter);
}

uint64_t CDatagramLossInjector::Dropped() const
{
    std::lock_guard g(m_lock);
    return m_dropped;
}

int CDatagramLossInjector::RawSend(int fd, const uint8_t* data, size_t length, const sockaddr_in& to)
{
    const ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return n < 0 ? -1 : 0;
}

int CDatagramLossInjector::Send(int fd, const uint8_t* data, uint32_t length, const sockaddr_in& to)
{
    if (!m_active.load(std::memory_order_acquire))
        return RawSend(fd, data, length, to);
    std::vector<Outgoing> out;
    std::vector<std::vector<uint8_t>> keep;
    Decide(fd, &data, &length, &to, 1, out, keep);
    // The datagram's own result: a copy or a released one does not count.
    int result = 0;
    for (const Outgoing& o : out) {
        const int r = RawSend(fd, o.data, o.length, o.to);
        if (o.data == data)
            result = r;
    }
    // A datagram dropped or held back reports 0, as if it had been sent.
    return result;
}

void CDatagramLossInjector::Decide(int fd, const uint8_t* const* data, const uint32_t* lengths, const sockaddr_in* to,
    size_t count, std::vector<Outgoing>& out, std::vector<std::vector<uint8_t>>& keep)
{
    std::lock_guard g(m_lock);
    // Reached after the last held datagram has gone out: this call passes everything on and turns
    // the flag off for the next ones.
    if (m_drop == 0 && m_duplicate == 0 && m_reorder == 0 && m_held.empty() && !m_filter) {
        m_active.store(false);
        for (size_t i = 0; i < count; ++i)
            out.push_back(Outgoing { data[i], lengths[i], to[i] });
        return;
    }
    // Draws 0 to 999, so a share of 50 hits on 0 to 49, which is 5 percent; 0 never hits and 1000
    // always does.
    std::uniform_int_distribution<unsigned> permille(0, 999);
    for (size_t i = 0; i < count; ++i) {
        // The filter runs with m_lock held, so it must not call back into the injector's locking
        // methods.
        if (m_filter && m_filter(data[i], lengths[i], to[i])) {
            ++m_dropped;
            continue;
        }
        if (permille(m_rng) < m_drop) {
            ++m_dropped;
            continue;
        }
        // One datagram per socket may be held back and sent after the next one.
        if (permille(m_rng) < m_reorder && m_held.find(fd) == m_held.end()) {
            // Copies the bytes, because the caller's buffer need not outlive this call.
            m_held[fd] = Held { std::vector<uint8_t>(data[i], data[i] + lengths[i]), to[i] };
            continue;
        }
        out.push_back(Outgoing { data[i], lengths[i], to[i] });
        if (permille(m_rng) < m_duplicate)
            out.push_back(Outgoing { data[i], lengths[i], to[i] });
        // Releases the held datagram behind the current one: if A was held and B goes out now, the
        // order is B, A.
        auto it = m_held.find(fd);
        if (it != m_held.end()) {
            // The vector's buffer moves with it: the pointer stays good.
            keep.push_back(std::move(it->second.bytes));
            out.push_back(Outgoing { keep.back().data(), uint32_t(keep.back().size()), it->second.to });
            m_held.erase(it);
        }
    }
}

void CDatagramLossInjector::Forget(int fd)
{
    std::lock_guard g(m_lock);
    // The system reuses descriptor numbers, so a leftover entry would go out through an unrelated
    // later socket.
    m_held.erase(fd);
}

} // namespace commkernel
