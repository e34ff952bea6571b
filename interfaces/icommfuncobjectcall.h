// The communication kernel's session-group object (library "CorvelCommNut",
// loaded as "WendmarkCommNut"). Created by CreateCommFuncObject, destroyed by
// DestroyCommFuncObject. Operations marked (thread) expect the creating
// thread; a call from elsewhere is logged and carried out. Address texts are
// dotted IPv4 (null or empty: any address); ports are host order unless said.
// The slot order is the binary interface.
#pragma once

#include "interfaces/commfuncrecords.h"
#include "interfaces/ibasecommitemfunccomponent.h"
#include "interfaces/ibasesessionentityfunccomponent.h"
#include "interfaces/icommfunccallback.h"
#include "interfaces/imaincommitemchannelcallback.h"
#include "interfaces/imainsessionentitychannelcallback.h"

#include <cstdint>

class ICommFuncObjectCall {
public:
    // 0 (thread)
    virtual int CommFuncObjectInitialize(ICommFuncCallback* pCallback, int nSessionTableSize,
        int nConnectionTableSize) = 0;
    // 1
    virtual int CommFuncSetOwnGlobalID(int nUnitType, int nClusterID, int nUnitID) = 0;
    // 2
    virtual int CommFuncSetParameterD(uint32_t dwD) = 0;
    // 3
    virtual int CommFuncSetParameterBC(uint32_t dwB, uint32_t dwC) = 0;
    // 4
    virtual int CommFuncSetParameterA(uint32_t dwA) = 0;
    // 5: -5 when the blob is over 512 bytes.
    virtual int CommFuncSetP2PAssistInfo(int nValue, const int32_t* pList, int nListCount, const uint8_t* pBlob,
        int nBlobLength) = 0;
    // 6 (thread)
    virtual int CommFuncObjectUninitialize() = 0;
    // 7: runs due timers and queued reports; every ICommFuncCallback and
    // IMainCommItemChannelCallback call is made from here.
    virtual int CommFuncObjectTimerPump() = 0;
    // 8 (thread): kind 1 server, 2 client. 0; -5, -10, -100.
    virtual int CommFuncCreateNewSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nMaxMemberCount, int nTransferType, int bNeedMemberManage, int nSessionKind,
        int nOptionBits, IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode) = 0;
    // 9
    virtual int CommFuncRequestSomeRoles(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nRoleKey, int nMaxHolderCount) = 0;
    // 10 (thread): socket type 1 or 2 UDP, 8 TCP.
    virtual int CommFuncAttachNewConnectionToSession(int nSessionKey, int nSessionID0, int nSessionID1,
        int nSessionID2, int nSessionID3, int nSocketType, const char16_t* pszLocalAddress, int nLocalPort,
        const char16_t* pszRemoteAddress, int nRemotePort) = 0;
    // 11 (thread)
    virtual int CommFuncCreateNewPureServerConnection(int nSocketType, const char16_t* pszLocalAddress,
        int nLocalPort, int nMaxSessionCount, int* pnConnectionIndex, int* pnConnectionCheckNum) = 0;
    // 12 (thread)
    virtual int CommFuncAttachSessionToPureServerConnection(int nSessionKey, int nSessionID0, int nSessionID1,
        int nSessionID2, int nSessionID3, int nMaxMemberCount, int nTransferType, int bNeedMemberManage,
        int nOptionBits, IMainSessionEntityChannelCallback* pCallback, int nRecvTimerMode, int nConnectionIndex,
        int nConnectionCheckNum) = 0;
    // 13 (thread)
    virtual int CommFuncCreateNewAloneUDPCheckServerConnection(const char16_t* pszLocalAddress, int nMainPort,
        int nServerLinkPort, int nCheckBasePort, int nCheckSocketCount, const CommFuncCheckServerRecord* pOthers,
        int nOtherCount, int* pnConnectionIndex, int* pnConnectionCheckNum) = 0;
    // 14 (thread)
    virtual int CommFuncCreateNewAloneUDPCheckClientConnection(const char16_t* pszLocalAddress, int nLocalPort,
        const char16_t* pszServerAddress, int nServerPort, int* pnConnectionIndex, int* pnConnectionCheckNum) = 0;
    // 15 (thread): mode 1 server, 2 client. Null on any failure.
    virtual IBaseCommItemFuncComponent* CommFuncCreateNewAloneConnection(int nMode, int nSocketType,
        const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
        IMainCommItemChannelCallback* pCallback, int* pnConnectionIndex, int* pnConnectionCheckNum) = 0;
    // 16 (thread): mode 1 at once, otherwise after the leave handshake.
    virtual int CommFuncDestroySession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nDestroyMode) = 0;
    // 17 (thread)
    virtual int CommFuncDestroyCertainConnection(int nConnectionIndex, int nConnectionCheckNum) = 0;
    // 18
    virtual int CommFuncGetOwnGlobalID(int* pnUnitType, int* pnClusterID, int* pnUnitID) = 0;
    // 19
    virtual uint32_t CommFuncGetParameterD() = 0;
    // 20
    virtual int CommFuncGetParameterBC(uint32_t* pdwB, uint32_t* pdwC) = 0;
    // 21
    virtual int CommFuncGetParameterA(uint32_t* pdwA) = 0;
    // 22: network order.
    virtual int CommFuncGetConnectionLocalAddress(int nConnectionIndex, int nConnectionCheckNum,
        uint32_t* pulAddress, uint32_t* pulNetmask) = 0;
    // 23: network order.
    virtual int CommFuncGetConnectionLocalPort(int nConnectionIndex, int nConnectionCheckNum, uint16_t* pnPort) = 0;
    // 24: a TCP peer slot's address and port, network order.
    virtual int CommFuncGetConnectionPeerAddress(int nConnectionIndex, int nConnectionCheckNum, int nPeerSlot,
        uint32_t* pulAddress, uint16_t* pnPort) = 0;

protected:
    ~ICommFuncObjectCall() = default;
};

// The library's exports, resolved by name.
extern "C" {
typedef int (*PFN_CommFuncInitialize)();
typedef int (*PFN_CommFuncUninitialize)();
typedef ICommFuncObjectCall* (*PFN_CreateCommFuncObject)();
typedef int (*PFN_DestroyCommFuncObject)(ICommFuncObjectCall*);
typedef int (*PFN_CommFuncGetWakeHandle)(ICommFuncObjectCall*);
}
