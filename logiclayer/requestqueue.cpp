#include "logiclayer/requestqueue.h"

namespace logiclayer {

CRequestQueue::CRequestQueue(CLogicContext& context)
    : m_Context(context)
{
}

void CRequestQueue::RequestServerChannel()
{
    if (m_Context.pCore)
        m_Context.pCore->CorvelLogicCreateMiscellaneousProcessObject(m_Context.szServerAddr, m_Context.nServerPort,
                                                                     m_Context.faces.pChannel);
}

void CRequestQueue::ReleaseServerChannel()
{
    if (m_Context.pCore)
        m_Context.pCore->CorvelLogicReleaseMiscellaneousProcessObject();
    m_pServerChannel = nullptr;
    m_nChannelUseCount = 0;
}

int CRequestQueue::Submit(int nKind, const CByteStream& message)
{
    // A message that did not fit its buffer is refused whole.
    if (!message.IsGood())
        return LOGIC_REFUSED_INPUT;
    if (m_pServerChannel) {
        m_pServerChannel->SendData(message.GetBuffer(), message.GetLength());
    } else {
        QueuedRequest entry;
        entry.nKind = nKind;
        entry.message.assign(message.GetBuffer(), message.GetBuffer() + message.GetLength());
        m_RequestQueue.push_back(std::move(entry));
        // Asked again for every queued request: a request that the core
        // could not take is retried by the next one.
        RequestServerChannel();
    }
    ++m_nChannelUseCount;
    return LOGIC_OK;
}

void CRequestQueue::Replay()
{
    // In the order the requests were made: a service handles them one after
    // another, and a later request may depend on an earlier one.
    while (!m_RequestQueue.empty() && m_pServerChannel) {
        QueuedRequest entry = std::move(m_RequestQueue.front());
        m_RequestQueue.pop_front();
        m_pServerChannel->SendData(entry.message.data(), DWORD(entry.message.size()));
    }
}

void CRequestQueue::ReleaseChannelUse()
{
    // Only an answer to a request still outstanding in the signed-in session
    // counts; a stray or repeated one must not take away a channel that
    // other requests (or a login) still wait on.
    if (!m_Context.IsSignedIn() || m_nChannelUseCount <= 0)
        return;
    if (--m_nChannelUseCount == 0 && m_pServerChannel)
        ReleaseServerChannel();
}

} // namespace logiclayer
