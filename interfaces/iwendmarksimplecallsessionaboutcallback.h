// Implemented by the user for each session of a simple-call main object.
// Member events arrive during the main object's tick on its thread. Session
// data (type 10101, without the type) arrives there too in delivery mode 2;
// in modes 1 and 3 it arrives at once on a thread of the kernel.
#pragma once

#include <cstdint>

class IWendmarkSimpleCallSessionAboutCallback {
public:
    // Event 1: the member joined; 2: it left.
    virtual int FuncCommSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID,
        int nMemberIndex) = 0;
    // The channel the data came on and the sender's identity.
    virtual int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nSenderUnitType,
        int nSenderClusterID, int nSenderUnitID, int nExtWord) = 0;

protected:
    ~IWendmarkSimpleCallSessionAboutCallback() = default;
};
