// Implemented by the program that drives a session-group object. Every call
// is made inside that program's call of CommFuncObjectTimerPump, on its thread.
#pragma once

#include <cstdint>

class IBaseSessionEntityFuncComponent;

class ICommFuncCallback {
public:
    // A session became ready (result 0, with its send component) or failed
    // to (result not 0, null component).
    virtual int CommFuncNewSessionPreparedOK(int nResult, int nSessionKey, int nSessionID0, int nSessionID1,
        int nSessionID2, int nSessionID3, IBaseSessionEntityFuncComponent* pComponent) = 0;
    // A session ended; the object behind its component is gone.
    virtual int CommFuncSessionClosed(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nReason) = 0;
    // A stand-alone client connection (its index and check number) or a peer
    // of a stand-alone server (its peer slot and -100) was lost. Reasons: 1
    // wait failed, 2 nothing received in time, 3 bad frame header, 4 receive
    // failed.
    virtual int CommFuncConnectionClosed(int nReason, int nConnection, int nConnectionCheckNum) = 0;
    // Result of a UDP check: NAT status word and public address (network
    // order), -1 and 0 on failure.
    virtual int CommFuncUDPCheckResult(int nResult, int nNatStatus, uint32_t ulPublicAddress) = 0;

protected:
    ~ICommFuncCallback() = default;
};
