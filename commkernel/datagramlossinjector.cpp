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
    m_rng.seed(seed);
    m_dropped = 0;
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
    std::unique_lock g(m_lock);
    if (m_filter && m_filter(data, length, to)) {
        ++m_dropped;
        return 0;
    }
    if (m_drop == 0 && m_duplicate == 0 && m_reorder == 0 && m_held.empty() && !m_filter) {
        m_active.store(false);
        g.unlock();
        return RawSend(fd, data, length, to);
    }
    std::uniform_int_distribution<unsigned> permille(0, 999);
    if (permille(m_rng) < m_drop) {
        ++m_dropped;
        return 0;
    }
    // One datagram per socket may be held back and sent after the next one.
    if (permille(m_rng) < m_reorder && m_held.find(fd) == m_held.end()) {
        m_held[fd] = Held { std::vector<uint8_t>(data, data + length), to };
        return 0;
    }
    int result = RawSend(fd, data, length, to);
    if (permille(m_rng) < m_duplicate)
        RawSend(fd, data, length, to);
    auto it = m_held.find(fd);
    if (it != m_held.end()) {
        RawSend(fd, it->second.bytes.data(), it->second.bytes.size(), it->second.to);
        m_held.erase(it);
    }
    return result;
}

void CDatagramLossInjector::Forget(int fd)
{
    std::lock_guard g(m_lock);
    m_held.erase(fd);
}

} // namespace commkernel
