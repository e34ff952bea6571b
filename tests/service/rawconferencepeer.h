// Test support: peers of the service's kernel ports speaking the kernel's
// frames by hand (a member announcement, application frames), and room for
// thousands of them in one test process. Loopback only.
#pragma once

#include "outside/corelogic/kernelframes.h"
#include "service/wirewriter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace servicetest {

// A plain TCP connection to a kernel port (the conference port unless
// told) from a loopback address of the test's choosing, that speaks the
// kernel's frames by hand.
class RawPeer
{
public:
    RawPeer(const QString& local, const QString& service, int port = corelink::CONFERENCE_PORT)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, local.toLatin1().constData(), &a.sin_addr);
        sockaddr_in s {};
        s.sin_family = AF_INET;
        s.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, service.toLatin1().constData(), &s.sin_addr);
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
            Close();
        }
    }
    ~RawPeer() { Close(); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // A member announcement (PDU 1301) for the conference (its 16-byte id)
    // under the member id.
    bool Announce(const QByteArray& conference, int unitId)
    {
        if (conference.size() != corelink::SESSION_ID_BYTES)
            return false;
        WireWriter pdu;
        pdu.U32(1301);
        for (int i = 0; i < 4; ++i)
            pdu.Int(int(qFromBigEndian<quint32>(conference.constData() + 4 * i)));
        pdu.Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, unitId);
        pdu.Int(-1).Int(corelink::CONF_SOCKET_TCP).Int(0).Int(0).U32(0);
        pdu.Bytes(QByteArray(20, '\0'));
        const uint32_t n = uint32_t(pdu.Size());
        WireWriter frame;
        frame.U32(MAGIC).U32(n).U32(n + MAGIC).U32(n + MAGIC - 80).U32(1).U32(1).U32(0);
        for (int w = 7; w < 19; ++w)
            frame.U32(0xFFFFFFFFu);
        frame.U32(n).Bytes(pdu.Data());
        const QByteArray& bytes = frame.Data();
        return Connected() && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

    // An application frame of the type, as a stand-alone connection sends
    // it.
    bool SendApplication(uint32_t type, const QByteArray& payload)
    {
        const uint32_t n = uint32_t(payload.size());
        WireWriter frame;
        frame.U32(MAGIC).U32(n).U32(n + MAGIC).U32(n + MAGIC - 80).U32(2).U32(1).U32(0);
        for (int w = 7; w < 19; ++w)
            frame.U32(0xFFFFFFFFu);
        frame.U32(n + 4).U32(type).Bytes(payload);
        const QByteArray& bytes = frame.Data();
        return Connected() && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // Reads what has come and splits it into frames; the application
    // frames (type, payload) in the order they came. False once the peer
    // closed.
    bool Receive(QList<QPair<uint32_t, QByteArray>>* application)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = Connected() ? ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT) : 0;
            if (n > 0) {
                m_received.append(buffer, int(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            m_closed = true;
            break;
        }
        while (m_received.size() >= 80) {
            const uint32_t length = qFromBigEndian<quint32>(m_received.constData() + 76);
            if (m_received.size() < 80 + qsizetype(length))
                break;
            if (qFromBigEndian<quint32>(m_received.constData() + 16) == 2 && length >= 4)
                application->append(
                    { qFromBigEndian<quint32>(m_received.constData() + 80), m_received.mid(84, length - 4) });
            m_received.remove(0, 80 + length);
        }
        return !m_closed;
    }
    int Descriptor() const { return m_fd; }

private:
    static constexpr uint32_t MAGIC = 750910;
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    QByteArray m_received;
    bool m_closed = false;
};

// Raises this process's open-file limit to `wanted` when the hard limit
// allows; false when it does not.
inline bool RaiseOpenFiles(rlim_t wanted)
{
    rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0)
        return false;
    if (r.rlim_cur >= wanted)
        return true;
    if (r.rlim_max < wanted)
        return false;
    r.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &r) == 0;
}

} // namespace servicetest
