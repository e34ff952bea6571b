/*
 * Runs one TCP connection through a simple-call main object and passes its data and its loss on to
 * an owner. Connect first probes the peer with a plain socket, then creates the library connection
 * and keeps its send component and two keys; Send works only while that component is held. Close
 * and a reported loss both clear it under the lock, so whichever comes first decides whether the
 * owner hears OnClosed.
 */
#include "darvic/ssnconnection.h"

#include <QString>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace darvic {

namespace {

// True when a TCP connect to the IPv4 address completes within `waitMs`.
bool TakesConnections(const std::u16string& address, int port, int waitMs)
{
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    const QByteArray text = QString::fromStdU16String(address).toLatin1();
    // The cast above has already cut the port to 16 bits, so the range is tested on the original
    // int: 65616 would otherwise be tried as port 80. inet_pton takes dotted IPv4 text only, so a
    // host name fails here.
    if (port <= 0 || port > 65535 || inet_pton(AF_INET, text.constData(), &peer.sin_addr) != 1)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p { fd, POLLOUT, 0 };
        int err = 0;
        socklen_t len = sizeof err;
        // Becoming writable only means the attempt has ended; SO_ERROR tells a completed connect
        // from a refused one. On a timeout poll returns 0, which counts as failure.
        ok = ::poll(&p, 1, waitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace

CSsnConnection::CSsnConnection(IWendmarkSimpleCall* mainObject, ISsnSink* owner)
    : m_pMainObject(mainObject)
    , m_pOwner(owner)
{
}

CSsnConnection::~CSsnConnection()
{
    Close();
}

int CSsnConnection::Connect(const std::u16string& address, int port)
{
    if (!m_pMainObject || !TakesConnections(address, port, CONNECT_CHECK_MS))
        return -1;
    if (m_pMainObject->FuncInitialize(0, 0, 0, this, 1) != 0)
        return -1;
    int key1 = -1, key2 = -1;
    IWendmarkSimpleCallConnectionAboutSendComponent* send = m_pMainObject->FuncCreateAloneConnection(
        0, SIMPLECALL_TCP, nullptr, 0, address.c_str(), port, this, &key1, &key2);
    std::lock_guard g(m_lock);
    m_pSend = send;
    m_nKey1 = key1;
    m_nKey2 = key2;
    return send ? 0 : -1;
}

int CSsnConnection::Send(const uint8_t* data, int length)
{
    std::lock_guard g(m_lock);
    if (!data || length <= 0 || !m_pSend)
        return -1;
    return m_pSend->SendData(data, uint32_t(length), 0, 0, 0);
}

void CSsnConnection::Close()
{
    bool open = false;
    int key1 = -1, key2 = -1;
    {
        std::lock_guard g(m_lock);
        open = m_pSend != nullptr;
        key1 = m_nKey1;
        key2 = m_nKey2;
        m_pSend = nullptr;
        m_pOwner = nullptr;
    }
    // Out of the lock: closing waits for a delivery in progress, which may be
    // waiting for this lock.
    if (open && m_pMainObject)
        m_pMainObject->FuncCloseConnection(key1, key2);
}

void CSsnConnection::Mute()
{
    std::lock_guard g(m_lock);
    m_pOwner = nullptr;
}

int CSsnConnection::FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int, uint32_t, uint16_t)
{
    if (m_pOwner)
        m_pOwner->OnServerMessage(pData, int(dwLength));
    return 0;
}

int CSsnConnection::FuncCommConnectionClosed(int, int, int)
{
    ISsnSink* owner = nullptr;
    {
        std::lock_guard g(m_lock);
        if (!m_pSend)
            return 0;
        // Cleared before the owner is told, so that a later Close skips FuncCloseConnection and a
        // repeated report returns early.
        m_pSend = nullptr;
        owner = m_pOwner;
    }
    if (owner)
        OnClosed(owner);
    return 0;
}

} // namespace darvic
