/*
 * Passes voice packets from the sound engine's thread to the owner's through a queue under one
 * lock, until Close refuses more.
 */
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
    // The oldest packet gives way, since late voice is worth least: with 100 waiting, a new one
    // replaces the first.
    if (m_queue.size() >= MAX_QUEUED)
        m_queue.pop_front();
    const bool wasEmpty = m_queue.empty();
    m_queue.emplace_back(reinterpret_cast<const char*>(pData), qsizetype(nLength));
    audiokit::voicetrace::Packet("queued", pData, size_t(nLength));
    // The wake runs with m_lock held, and the lock is not recursive: it must only signal, not call
    // Take.
    if (wasEmpty && m_wake)
        m_wake();
    return 0;
}

void ConfEntityObject::SetWake(std::function<void()> wake)
{
    std::lock_guard g(m_lock);
    m_wake = std::move(wake);
}

std::deque<QByteArray> ConfEntityObject::Take()
{
    std::lock_guard g(m_lock);
    std::deque<QByteArray> taken;
    // Swapping keeps the lock short; the sender's next packet finds an empty queue and wakes
    // again.
    taken.swap(m_queue);
    return taken;
}

void ConfEntityObject::Close()
{
    std::lock_guard g(m_lock);
    m_bClosed = true;
    m_wake = nullptr;
    m_queue.clear();
}
