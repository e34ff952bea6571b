#include "commkernel/udpsendbatch.h"

#ifdef OXU_KERNEL_LOSS_INJECTION
#include "commkernel/datagramlossinjector.h"
#endif

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace commkernel {

namespace {
thread_local CUDPSendBatch* t_current = nullptr;
}

CUDPSendBatch::CUDPSendBatch()
    : m_outer(t_current)
{
    if (!m_outer)
        t_current = this;
}

CUDPSendBatch::~CUDPSendBatch()
{
    if (m_outer)
        return;
    t_current = nullptr;
    Flush();
}

CUDPSendBatch* CUDPSendBatch::Current()
{
    return t_current;
}

void CUDPSendBatch::FlushCurrent()
{
    if (t_current)
        t_current->Flush();
}

void CUDPSendBatch::Add(const std::shared_ptr<UDPSocketGuard>& socket, const uint8_t* data, uint32_t length,
    const sockaddr_in& to)
{
    if (m_bytes.capacity() == 0)
        m_bytes.reserve(MAX_DATAGRAMS * 1700);
    m_datagrams.push_back(Datagram { socket, m_bytes.size(), length, to });
    m_bytes.insert(m_bytes.end(), data, data + length);
    if (m_datagrams.size() >= MAX_DATAGRAMS)
        Flush();
}

void CUDPSendBatch::Flush()
{
    std::vector<Datagram> datagrams;
    datagrams.swap(m_datagrams);
    std::vector<uint8_t> bytes;
    bytes.swap(m_bytes);
    // Each socket's datagrams in the order they were added.
    std::vector<const uint8_t*> data;
    std::vector<uint32_t> lengths;
    std::vector<sockaddr_in> to;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        if (!datagrams[i].socket)
            continue;
        const std::shared_ptr<UDPSocketGuard> socket = datagrams[i].socket;
        data.clear();
        lengths.clear();
        to.clear();
        for (size_t j = i; j < datagrams.size(); ++j) {
            if (datagrams[j].socket != socket)
                continue;
            data.push_back(bytes.data() + datagrams[j].nOffset);
            lengths.push_back(datagrams[j].nLength);
            to.push_back(datagrams[j].to);
            datagrams[j].socket.reset();
        }
        std::shared_lock g(socket->lock);
        if (socket->fd >= 0)
            SendAll(socket->fd, data, lengths, to);
    }
    // The room is kept for the next datagrams.
    bytes.clear();
    if (m_bytes.empty())
        m_bytes.swap(bytes);
}

void CUDPSendBatch::SendAll(int fd, const std::vector<const uint8_t*>& data, const std::vector<uint32_t>& lengths,
    const std::vector<sockaddr_in>& to)
{
#ifdef OXU_KERNEL_LOSS_INJECTION
    // The seam decides which datagrams go; they still leave in one batch.
    if (CDatagramLossInjector::Instance().IsActive()) {
        std::vector<CDatagramLossInjector::Outgoing> out;
        std::vector<std::vector<uint8_t>> keep;
        CDatagramLossInjector::Instance().Decide(fd, data.data(), lengths.data(), to.data(), data.size(), out, keep);
        std::vector<const uint8_t*> keptData;
        std::vector<uint32_t> keptLengths;
        std::vector<sockaddr_in> keptTo;
        for (const auto& o : out) {
            keptData.push_back(o.data);
            keptLengths.push_back(o.length);
            keptTo.push_back(o.to);
        }
        SendEach(fd, keptData, keptLengths, keptTo);
        return;
    }
#endif
    SendEach(fd, data, lengths, to);
}

void CUDPSendBatch::SendEach(int fd, const std::vector<const uint8_t*>& data, const std::vector<uint32_t>& lengths,
    const std::vector<sockaddr_in>& to)
{
    constexpr size_t CHUNK = 64;
    mmsghdr msgs[CHUNK];
    iovec iov[CHUNK];
    size_t done = 0;
    while (done < data.size()) {
        const size_t n = std::min(CHUNK, data.size() - done);
        for (size_t i = 0; i < n; ++i) {
            iov[i] = iovec { const_cast<uint8_t*>(data[done + i]), lengths[done + i] };
            msgs[i] = mmsghdr {};
            msgs[i].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to[done + i]);
            msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int sent = ::sendmmsg(fd, msgs, unsigned(n), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        // A datagram that cannot be sent is skipped like a lost one.
        done += sent > 0 ? size_t(sent) : 1;
    }
}

} // namespace commkernel
