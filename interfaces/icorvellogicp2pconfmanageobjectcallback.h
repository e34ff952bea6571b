// The face on which a conference object reports its session.
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicP2PConfManageObjectCallback
{
public:
    // Address, port and session ID are the values P2PConfJoinSession takes, in the same order, so
    // whoever is to join needs all three.
    virtual int OnP2PConfSessionCreated(int nResult, int nValue, LPCTSTR lpszAddr, unsigned short nPort,
                                        LOGICSESSIONID sessionID) = 0;                                  // 0
    virtual int OnP2PConfReserved1(int nValue1, int nValue2, int nValue3, int nValue4, int nValue5, int nValue6,
                                   int nValue7) = 0;                                                    // 1
    // Carries only the result and the session ID; the entity that sends voice data is handed over
    // separately, through OnP2PConfEntityReady.
    virtual int CorvelLogicP2PConfManageOnP2PStubSessionJoined(int nResult, LOGICSESSIONID sessionID) = 0; // 2
    virtual int OnP2PConfSessionError(int nValue1, int nValue2, int nValue3, int nValue4, int nValue5,
                                      int nCode) = 0;                                                   // 3

protected:
    ~ICorvelLogicP2PConfManageObjectCallback() = default;
};
