// A conference object of the core library (one per kind: creating or joined).
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PConfManageObject_Assist_Callback;

// One participant record handed to a creating conference: eight words.
struct CORVELCONFPARTICIPANT
{
    uint32_t nWords[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(CORVELCONFPARTICIPANT) == 32, "a participant record is 32 bytes");

class ICorvelLogicP2PConfManageObject
{
public:
    virtual int P2PConfSetParticipants(int nMaxMembers, int nParam, const CORVELCONFPARTICIPANT* pRecords,
                                       int nCount) = 0;                                                 // 0
    virtual int P2PConfEndSession(int nMaxMembers, unsigned short nPort, LOGICSESSIONID sessionID,
                                  int nParam) = 0;                                                      // 1
    virtual int P2PConfJoinSession(LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sessionID,
                                   ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback) = 0;     // 2
    virtual int P2PConfLeaveSession(LOGICSESSIONID sessionID, int nParam) = 0;                          // 3

protected:
    ~ICorvelLogicP2PConfManageObject() = default;
};
