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

#include <climits>

#include <arpa/inet.h>
#include <sys/time.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace servicetest {

// A plain TCP connection to a kernel port (the conference port unless
// told) from a loopback address of the test's choosing, that speaks the
// kernel's frames by hand; with a receive buffer of that size when given
// (a small one makes what it does not read soon wait at the service).
class RawPeer
{
public:
    RawPeer(const QString& local, const QString& service, int port = corelink::CONFERENCE_PORT, int receiveBuffer = 0)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0 && receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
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
    // under the member id, with the member data given (none by default).
    bool Announce(const QByteArray& conference, int unitId, const QByteArray& memberData = QByteArray())
    {
        return AnnounceId(conference, corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, unitId, memberData);
    }
    // The same under a whole id (unit type, cluster, unit).
    bool AnnounceId(const QByteArray& conference, int unitType, int cluster, int unitId,
        const QByteArray& memberData = QByteArray())
    {
        m_conference = conference;
        m_nUnitType = unitType;
        m_nCluster = cluster;
        m_nUnitId = unitId;
        if (conference.size() != corelink::SESSION_ID_BYTES)
            return false;
        WireWriter pdu;
        pdu.U32(1301);
        for (int i = 0; i < 4; ++i)
            pdu.Int(int(qFromBigEndian<quint32>(conference.constData() + 4 * i)));
        pdu.Id(unitType, cluster, unitId);
        pdu.Int(-1).Int(corelink::CONF_SOCKET_TCP).Int(0).Int(0).U32(0);
        pdu.Bytes(QByteArray(20, '\0')).Bytes(memberData);
        const uint32_t n = uint32_t(pdu.Size());
        WireWriter frame;
        frame.U32(MAGIC).U32(n).U32(n + MAGIC).U32(n + MAGIC - 80).U32(1).U32(1).U32(0);
        for (int w = 7; w < 19; ++w)
            frame.U32(0xFFFFFFFFu);
        frame.U32(n).Bytes(pdu.Data());
        return SendBytes(frame.Data());
    }
    // Reads frames until the answer to the announcement (PDU 1302) comes,
    // within `ms`; its result, INT_MIN when none came. A member index on
    // success is kept for the frames that follow.
    int AnnounceAnswer(int ms = 5000)
    {
        timeval wait { ms / 1000, (ms % 1000) * 1000 };
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray header, payload;
        for (int i = 0; i < 64 && Connected(); ++i) {
            if (!ReadExactly(80, header))
                return INT_MIN;
            const uint32_t n = Word(header, 19);
            if (n > 65536 || !ReadExactly(int(n), payload))
                return INT_MIN;
            if (Word(header, 4) == 1 && payload.size() >= 8 && Word(payload, 0) == 1302) {
                const int result = int(Word(payload, 1));
                if (result == 0 && payload.size() >= 28)
                    m_nIndex = int(Word(payload, 6));
                return result;
            }
        }
        return INT_MIN;
    }
    // Session data (type and payload) to the service, as the announced
    // member, but written as sent by `from` (another member's id, or the
    // member's own; the service's for a negative one), numbered `counter`
    // in the sender's stream; to `toMember` instead (passed on by the
    // service to that member) when it is above 0, to every other member
    // (no receiver named) for TO_EVERYONE.
    static constexpr int TO_EVERYONE = -1;
    bool SendAs(int from, uint32_t type, const QByteArray& payload, int counter, int toMember = 0)
    {
        WireWriter body;
        for (int i = 0; i < 4; ++i)
            body.Int(int(qFromBigEndian<quint32>(m_conference.constData() + 4 * i)));
        body.U32(toMember == TO_EVERYONE ? 0 : 1);
        if (toMember > 0)
            body.Id(corelink::USER_UNIT_TYPE, corelink::USER_CLUSTER, toMember).Int(-1);
        else if (toMember == 0)
            body.Id(corelink::SERVICE_UNIT_TYPE, corelink::SERVICE_CLUSTER, corelink::SERVICE_UNIT_ID).Int(-1);
        body.U32(0);
        body.Id(from < 0 ? corelink::SERVICE_UNIT_TYPE : corelink::USER_UNIT_TYPE,
            from < 0 ? corelink::SERVICE_CLUSTER : corelink::USER_CLUSTER,
            from < 0 ? corelink::SERVICE_UNIT_ID : from);
        body.Int(corelink::CONF_SESSION_CHANNEL).U32(1);
        // One message of the stream: its length, then the type and payload.
        const uint32_t message = uint32_t(4 + payload.size());
        body.U32(1).Int(counter).U32(message + 4);
        body.U32(message).U32(type).Bytes(payload);
        WireWriter frame;
        frame.U32(MAGIC).U32(66).U32(66 + MAGIC).U32(66 + MAGIC - 80).U32(3).U32(1).U32(0);
        frame.U32(0xFFFFFFFFu).U32(0xFFFFFFFFu);
        for (int i = 0; i < 4; ++i)
            frame.Int(int(qFromBigEndian<quint32>(m_conference.constData() + 4 * i)));
        frame.Int(corelink::CONF_SESSION_CHANNEL).Int(counter);
        frame.Id(m_nUnitType, m_nCluster, m_nUnitId).Int(m_nIndex);
        frame.U32(uint32_t(body.Size())).Bytes(body.Data());
        return SendBytes(frame.Data());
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
        return SendBytes(frame.Data());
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
    bool SendBytes(const QByteArray& bytes)
    {
        return Connected() && ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    bool ReadExactly(int n, QByteArray& out)
    {
        out.resize(n);
        for (int got = 0; got < n;) {
            const ssize_t r = ::recv(m_fd, out.data() + got, size_t(n - got), 0);
            if (r <= 0)
                return false;
            got += int(r);
        }
        return true;
    }
    static uint32_t Word(const QByteArray& b, int i) { return qFromBigEndian<quint32>(b.constData() + 4 * i); }

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    QByteArray m_received;
    bool m_closed = false;
    QByteArray m_conference;
    int m_nUnitType = corelink::USER_UNIT_TYPE;
    int m_nCluster = corelink::USER_CLUSTER;
    int m_nUnitId = 0;
    int m_nIndex = -1;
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
