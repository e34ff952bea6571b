// Between a stream receive buffer and the session's data callback: cuts the
// stream back into messages and delivers each one.
#pragma once

#include "commkernel/dealwithdata.h"
#include "commkernel/globalid.h"
#include "commkernel/recvbuffermanage.h"

namespace commkernel {

class CStreamRecvDataAssistant : public IBufferManageCallback, public ICallbackCheckData {
public:
    CStreamRecvDataAssistant(IBufferManageCallback* dataCallback, int channel, const GlobalID& source);

    int OnCompleteData(const uint8_t* data, uint32_t length, int channel, int priority, const GlobalID& source,
        int extWord) override;
    int OnError(int errorCode, const uint8_t* data, uint32_t length) override;
    void OnStreamGap() override { m_dealer.Reset(); }
    int OneCompleteDataCheckout(int result, const uint8_t* data, uint32_t length) override;

private:
    IBufferManageCallback* m_dataCallback;
    int m_nChannel;
    GlobalID m_source;
    CDealwithData m_dealer;
};

} // namespace commkernel
