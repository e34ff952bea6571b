#include "outside/corelogic/confentityobject.h"

#include "outside/audiokit/voicetrace.h"
#include "outside/corelogic/kernelframes.h"

namespace {
// About two seconds of 20 ms packets; beyond that the link is not keeping up.
constexpr size_t MAX_QUEUED = 100;
}

int ConfEntityObject::SendConfData(const BYTE* pData, int nLength, int, const CLogicGlobalIDArray&, int, int)
{
    if (!pData || nLength <= 0 || uint32_t(nLength) > corelink::MAX_VOICE_PACKET)
        return -1;
    std::lock_guard g(m_lock);
    if (m_bClosed)
        return -10;
    if (m_queue.size() >= MAX_QUEUED)
        m_queue.pop_front();
    m_queue.emplace_back(reinterpret_cast<const char*>(pData), qsizetype(nLength));
    audiokit::voicetrace::Packet("queued", pData, size_t(nLength));
    return 0;
}

std::deque<QByteArray> ConfEntityObject::Take()
{
    std::lock_guard g(m_lock);
    std::deque<QByteArray> taken;
    taken.swap(m_queue);
    return taken;
}

void ConfEntityObject::Close()
{
    std::lock_guard g(m_lock);
    m_bClosed = true;
    m_queue.clear();
}
