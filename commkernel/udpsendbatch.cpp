#include "commkernel/udpsendbatch.h"

#ifdef OXU_KERNEL_LOSS_INJECTION
#include "commkernel/datagramlossinjector.h"
#endif

#include <netinet/udp.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <mutex>

namespace commkernel {

namespace {
thread_local CUDPSendBatch* t_current = nullptr;
// Whether the kernel segments a send into datagrams (UDP_SEGMENT); off for
// good after it refused once.
std::atomic<bool> g_segmentOffload { true };
// The kernel's limits for one segmented send.
constexpr size_t MAX_SEGMENTS = 64;
constexpr uint32_t MAX_SEGMENTED_BYTES = 65000;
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
    // A run of datagrams to one address, all of one size but the last that
    // may be shorter, leaves as one segmented send: the kernel cuts it into
    // the very same datagrams, with one pass through the IP stack instead of
    // one per datagram.
    struct Run {
        size_t first;
        size_t count;
    };
    std::vector<Run> runs;
    const bool segment = g_segmentOffload.load(std::memory_order_relaxed);
    for (size_t i = 0; i < data.size();) {
        size_t n = 1;
        uint32_t bytes = lengths[i];
        while (segment && i + n < data.size() && n < MAX_SEGMENTS && lengths[i + n - 1] == lengths[i]
            && lengths[i + n] <= lengths[i] && lengths[i + n] > 0 && bytes + lengths[i + n] <= MAX_SEGMENTED_BYTES
            && to[i + n].sin_addr.s_addr == to[i].sin_addr.s_addr && to[i + n].sin_port == to[i].sin_port) {
            bytes += lengths[i + n];
            ++n;
        }
        runs.push_back(Run { i, n });
        i += n;
    }
    constexpr size_t CHUNK = 64;
    mmsghdr msgs[CHUNK];
    std::vector<iovec> iov(data.size());
    alignas(cmsghdr) char control[CHUNK][CMSG_SPACE(sizeof(uint16_t))];
    for (size_t i = 0; i < data.size(); ++i)
        iov[i] = iovec { const_cast<uint8_t*>(data[i]), lengths[i] };
    size_t done = 0;
    while (done < runs.size()) {
        const size_t n = std::min(CHUNK, runs.size() - done);
        for (size_t m = 0; m < n; ++m) {
            const Run& run = runs[done + m];
            msgs[m] = mmsghdr {};
            msgs[m].msg_hdr.msg_name = const_cast<sockaddr_in*>(&to[run.first]);
            msgs[m].msg_hdr.msg_namelen = sizeof(sockaddr_in);
            msgs[m].msg_hdr.msg_iov = &iov[run.first];
            msgs[m].msg_hdr.msg_iovlen = run.count;
            if (run.count > 1) {
                msgs[m].msg_hdr.msg_control = control[m];
                msgs[m].msg_hdr.msg_controllen = sizeof control[m];
                cmsghdr* c = CMSG_FIRSTHDR(&msgs[m].msg_hdr);
                c->cmsg_level = SOL_UDP;
                c->cmsg_type = UDP_SEGMENT;
                c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
                const uint16_t size = uint16_t(lengths[run.first]);
                std::memcpy(CMSG_DATA(c), &size, sizeof size);
            }
        }
        const int sent = ::sendmmsg(fd, msgs, unsigned(n), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && runs[done].count > 1 && (errno == EIO || errno == EINVAL || errno == ENOPROTOOPT)) {
            // No segmentation here (an interface without it): every send
            // from now on goes datagram by datagram, this run too.
            g_segmentOffload.store(false, std::memory_order_relaxed);
            const size_t from = runs[done].first;
            runs.resize(done);
            for (size_t k = from; k < data.size(); ++k)
                runs.push_back(Run { k, 1 });
            continue;
        }
        // A datagram (or run) that cannot be sent is skipped like a lost one.
        done += sent > 0 ? size_t(sent) : 1;
    }
}

} // namespace commkernel
