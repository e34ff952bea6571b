// Cuts a byte stream back into length-prefixed messages (4-byte big-endian
// length, then that many bytes), whatever the chunking of the input.
#pragma once

#include "commkernel/recvbuffermanage.h"

#include <cstdint>
#include <vector>

namespace commkernel {

class CDealwithData {
public:
    // A length word above this is refused: no peer makes us allocate more.
    static constexpr uint32_t MAX_MESSAGE = 0x550000 + 4;

    explicit CDealwithData(ICallbackCheckData* sink)
        : m_sink(sink)
    {
    }
    // 0, or -1 after a length word of 0 or one above the limit (the sink gets
    // result -1 and the framing starts again).
    int AddNewStreamDataToHandle(const uint8_t* data, uint32_t length);
    // Drops a half-read message.
    void Reset();

private:
    ICallbackCheckData* m_sink;
    bool m_bExpectBody = false;
    uint8_t m_lengthBytes[4] = {};
    uint32_t m_nLengthHave = 0;
    std::vector<uint8_t> m_body;
    uint32_t m_dwFollowingDataLength = 0;
};

} // namespace commkernel
