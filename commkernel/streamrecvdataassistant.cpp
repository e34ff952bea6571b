/*
 * Feeds stream bytes to m_dealer, which is given this object as its callback, so checkout results
 * come back through OneCompleteDataCheckout and go on to m_dataCallback.
 */
#include "commkernel/streamrecvdataassistant.h"

namespace commkernel {

CStreamRecvDataAssistant::CStreamRecvDataAssistant(IBufferManageCallback* dataCallback, int channel,
    const GlobalID& source)
    : m_dataCallback(dataCallback)
    , m_nChannel(channel)
    , m_source(source)
    , m_dealer(this)
{
}

int CStreamRecvDataAssistant::OnCompleteData(const uint8_t* data, uint32_t length, int, int, const GlobalID&, int)
{
    return m_dealer.AddNewStreamDataToHandle(data, length);
}

int CStreamRecvDataAssistant::OnError(int, const uint8_t*, uint32_t)
{
    // The error is not passed on; the result only tells whether a callback is set.
    return m_dataCallback ? 0 : -1;
}

int CStreamRecvDataAssistant::OneCompleteDataCheckout(int result, const uint8_t* data, uint32_t length)
{
    if (!m_dataCallback)
        return -1;
    if (result != 0) {
        m_dataCallback->OnError(1000, nullptr, 0);
        return -100;
    }
    // Channel and source are the constructor's, as OnCompleteData ignores those arriving with the
    // bytes; priority and extWord go as -1.
    m_dataCallback->OnCompleteData(data, length, m_nChannel, -1, m_source, -1);
    return 0;
}

} // namespace commkernel
