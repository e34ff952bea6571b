// Hands reassembled session data to the caller's per-session callback.
#pragma once

#include "interfaces/imainsessionentitychannelcallback.h"
#include "commkernel/recvbuffermanage.h"

namespace commkernel {

// Turns the receive buffers' events into calls on the caller's interface, splitting the source
// GlobalID into its three numbers. The callback's result goes back to the buffers unchanged, and
// -1 goes back when there is no callback.
class CSessionEntityDataCallbackAssistant : public IBufferManageCallback {
public:
    explicit CSessionEntityDataCallbackAssistant(IMainSessionEntityChannelCallback* callback)
        : m_callback(callback)
    {
    }
    int OnCompleteData(const uint8_t* data, uint32_t length, int channel, int priority, const GlobalID& source,
        int extWord) override
    {
        if (!m_callback)
            return -1;
        return m_callback->OnSessionRecvData(data, length, channel, priority, source.nUnitType, source.nClusterID,
            source.nUnitID, extWord);
    }
    int OnError(int errorCode, const uint8_t* data, uint32_t length) override
    {
        if (!m_callback)
            return -1;
        return m_callback->OnSessionDataError(errorCode, data, length);
    }

private:
    // Borrowed: nothing here deletes it, so it must outlive this object.
    IMainSessionEntityChannelCallback* m_callback;
};

} // namespace commkernel
