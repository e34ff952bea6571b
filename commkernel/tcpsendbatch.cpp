/*
 * Keeps one batch pointer per thread: the first batch constructed claims it, nested ones leave it
 * alone, and the claiming batch flushes on destruction.
 */
#include "commkernel/tcpsendbatch.h"

#include "commkernel/highsockettcp.h"

namespace commkernel {

namespace {
thread_local CTCPSendBatch* t_current = nullptr;
}

CTCPSendBatch::CTCPSendBatch()
    : m_outer(t_current)
{
    if (!m_outer)
        t_current = this;
}

CTCPSendBatch::~CTCPSendBatch()
{
    if (m_outer)
        return;
    // Cleared before the flush, so Current() already answers null while the connections write.
    t_current = nullptr;
    Flush();
}

void CTCPSendBatch::Flush()
{
    std::vector<std::shared_ptr<TCPPeerConnection>> connections;
    connections.swap(m_connections);
    for (auto& connection : connections)
        connection->Flush();
}

void CTCPSendBatch::FlushCurrent()
{
    if (t_current)
        t_current->Flush();
}

CTCPSendBatch* CTCPSendBatch::Current()
{
    return t_current;
}

void CTCPSendBatch::Enlist(std::shared_ptr<TCPPeerConnection> connection)
{
    m_connections.push_back(std::move(connection));
}

} // namespace commkernel
