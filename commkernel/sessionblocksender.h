// Block sender of one channel of a type-4 session: numbers the items it sends.
#pragma once

#include "commkernel/globalid.h"
#include "commkernel/sessionid.h"

#include <atomic>
#include <cstdint>

namespace commkernel {

class CSessionBlockSender {
public:
    CSessionBlockSender(const SessionID& sessionID, int channel)
        : m_sessionID(sessionID)
        , m_nChannel(channel)
    {
    }
    const SessionID& GetSessionID() const { return m_sessionID; }
    int Channel() const { return m_nChannel; }
    // The index of the next item; the caller raises it after the last piece.
    uint32_t NextDataIndex() const { return m_nGlobalDataIndex.load(); }
    void ItemSent() { ++m_nGlobalDataIndex; }

private:
    SessionID m_sessionID;
    int m_nChannel;
    std::atomic<uint32_t> m_nGlobalDataIndex { 0 };
};

} // namespace commkernel
