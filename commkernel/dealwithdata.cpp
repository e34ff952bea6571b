/*
 * Alternates between collecting a 4-byte length and collecting that many body bytes, keeping
 * partial state in members between calls. One input chunk may finish several messages, and the
 * sink is called for each within the loop.
 */
#include "commkernel/dealwithdata.h"

#include "commkernel/bytestream.h"
#include "commkernel/kernellog.h"

#include <algorithm>

namespace commkernel {

void CDealwithData::Reset()
{
    m_bExpectBody = false;
    m_nLengthHave = 0;
    m_body.clear();
    m_dwFollowingDataLength = 0;
}

int CDealwithData::AddNewStreamDataToHandle(const uint8_t* data, uint32_t length)
{
    uint32_t pos = 0;
    while (pos < length) {
        if (!m_bExpectBody) {
            // Takes what the length word still lacks: with 3 bytes kept and 10 arriving, 1 goes
            // here and 9 are left for the body.
            const uint32_t take = std::min(4 - m_nLengthHave, length - pos);
            std::copy(data + pos, data + pos + take, m_lengthBytes + m_nLengthHave);
            m_nLengthHave += take;
            pos += take;
            if (m_nLengthHave < 4)
                return 0;
            m_dwFollowingDataLength = LoadBE32(m_lengthBytes);
            m_nLengthHave = 0;
            // Checked before the reserve below, so a bad length word never leads to an allocation.
            if (m_dwFollowingDataLength == 0 || m_dwFollowingDataLength > MAX_MESSAGE) {
                WriteCommonLog(LOGFILE_FINALERROR, 10000,
                    "CDealwithData::AddNewStreamDataToHandle and in case of m_dwFollowingDataLength<=0--m_dwFollowingDataLength=%d",
                    int(m_dwFollowingDataLength));
                Reset();
                if (m_sink)
                    m_sink->OneCompleteDataCheckout(-1, nullptr, 0);
                // The rest of this chunk is discarded, as the message boundaries are lost.
                return -1;
            }
            m_bExpectBody = true;
            m_body.clear();
            m_body.reserve(m_dwFollowingDataLength);
            continue;
        }
        const uint32_t take = std::min(uint32_t(m_dwFollowingDataLength - m_body.size()), length - pos);
        m_body.insert(m_body.end(), data + pos, data + pos + take);
        pos += take;
        if (m_body.size() < m_dwFollowingDataLength)
            return 0;
        std::vector<uint8_t> message;
        // Empties the member and leaves body mode before the sink runs; the pointer the sink gets
        // is valid only during its call.
        message.swap(m_body);
        m_bExpectBody = false;
        if (m_sink)
            m_sink->OneCompleteDataCheckout(0, message.data(), uint32_t(message.size()));
    }
    return 0;
}

} // namespace commkernel
