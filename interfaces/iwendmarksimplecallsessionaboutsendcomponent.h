// The send face of a session made by a simple-call main object, handed over
// when the session is ready. Any thread (the audio kit sends voice from its
// own); valid until the session is destroyed.
#pragma once

#include "interfaces/commfuncrecords.h"

#include <cstdint>

class IWendmarkSimpleCallSessionAboutSendComponent {
public:
    // Sends the bytes as session data of type 10101 to the listed members
    // (all others for an empty list) on the channel. -999 before the
    // session is ready or after it is gone; otherwise the kernel's result.
    virtual int SendSessionData(const uint8_t* pData, uint32_t dwLength, const CommFuncMemberEntry* pDests,
        int nDestCount, int nChannel, int nFlags) = 0;

protected:
    ~IWendmarkSimpleCallSessionAboutSendComponent() = default;
};
