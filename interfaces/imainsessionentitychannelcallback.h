// Implemented by the caller for each session. Data and member events of a
// session; member events and stream data arrive inside CommFuncObjectTimerPump,
// block data may arrive on a kernel thread (by the session's receive mode).
#pragma once

#include <cstdint>

class IMainSessionEntityChannelCallback {
public:
    // One complete piece of session data: the 32-bit big-endian application
    // type, then the sender's bytes. Priority is -1 for stream sessions.
    virtual int OnSessionRecvData(const uint8_t* pData, uint32_t dwLength, int nChannel, int nPriority,
        int nSenderUnitType, int nSenderClusterID, int nSenderUnitID, int nExtWord) = 0;
    // A receive buffer reported an error.
    virtual int OnSessionDataError(int nErrorCode, const uint8_t* pData, uint32_t dwLength) = 0;
    // Event 1: the member joined (is ready); 2: it left. Roles and extra data
    // are empty for event 2.
    virtual int OnSessionMemberEvent(int nEventKind, int nUnitType, int nClusterID, int nUnitID, int nMemberIndex,
        int nMemberValue, const int32_t* pRoles, int nRoleCount, const uint8_t* pExtraData,
        uint32_t dwExtraLength) = 0;
    // Not called by the normal sessions.
    virtual int OnSessionMemberData(const uint8_t* pData, uint32_t dwLength) = 0;
    // A session-set-up PDU relayed by a server (PDU type first, big-endian).
    virtual int OnSessionDirectData(const uint8_t* pData, uint32_t dwLength) = 0;

protected:
    ~IMainSessionEntityChannelCallback() = default;
};
