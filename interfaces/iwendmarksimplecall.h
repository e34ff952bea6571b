// The simple-call library ("WendmarkSimpleLogicCall"): a main object binds
// its own communication kernel and carries application data of type 10101
// over stand-alone connections and sessions. Every operation runs on the
// thread that called FuncInitialize, which must run a Qt event loop: the
// object's 50 ms tick there pumps the kernel and hands on what arrived.
// Results are 0 or the kernel's; -5 whenever the kernel object does not exist.
// The slot order is the binary interface.
#pragma once

#include "interfaces/iwendmarksimplecallback.h"
#include "interfaces/iwendmarksimplecallconnectionaboutcallback.h"
#include "interfaces/iwendmarksimplecallconnectionaboutsendcomponent.h"
#include "interfaces/iwendmarksimplecallsessionaboutcallback.h"
#include "interfaces/iwendmarksimplecallsessionaboutsendcomponent.h"

#include <cstdint>

// Every message of the library travels as application data of this type.
constexpr uint32_t SIMPLECALL_APPLICATION_TYPE = 10101;

// Result codes of the library.
enum SimpleCallResult : int {
    SIMPLECALL_OK = 0,
    SIMPLECALL_NO_KERNEL = -5,               // no kernel object, or no kernel file
    SIMPLECALL_NO_INITIALIZE = -10,          // kernel lacks CommFuncInitialize; also unknown connection/session/type
    SIMPLECALL_NO_UNINITIALIZE = -15,        // kernel lacks CommFuncUninitialize; also a session it refused
    SIMPLECALL_NO_CREATE = -20,              // kernel lacks CreateCommFuncObject
    SIMPLECALL_NO_DESTROY = -25,             // kernel lacks DestroyCommFuncObject
    SIMPLECALL_CLOSE_REFUSED = -30,          // the kernel refused a close
    SIMPLECALL_ALREADY_INITIALIZED = -35,    // FuncInitialize on a bound object
    SIMPLECALL_NO_CHANNEL = -999,            // a send without a kernel channel
};

// Connection and session types, and delivery modes of session data.
enum SimpleCallType : int { SIMPLECALL_TCP = 1, SIMPLECALL_UDP = 2 };
enum SimpleCallDelivery : int {
    SIMPLECALL_DELIVER_AT_ONCE = 1,  // on the kernel's thread
    SIMPLECALL_DELIVER_IN_TICK = 2,  // queued to the owner thread
    SIMPLECALL_DELIVER_AT_ONCE_VOICE = 3, // as 1 (the IP-call module's voice sessions)
};

class IWendmarkSimpleCall {
public:
    // 1: binds the kernel from the library's own folder and starts the tick.
    // 0, or -5, -10, -15, -20, -25; -35 when already bound.
    virtual int FuncInitialize(int nUnitType, int nClusterID, int nUnitID, IWendmarkSimpleCallback* pCallback,
        int nScale) = 0;
    // 2: a listening connection for server sessions; its keys come back.
    virtual int FuncCreatePureServerConnection(int nType, const char16_t* pszLocalAddress, int nLocalPort,
        int nMaxSessionCount, int* pnKey1, int* pnKey2) = 0;
    // 3
    virtual int FuncDestroyCertainConnection(int nKey1, int nKey2) = 0;
    // 4: a server session on a pure server connection; ready later through
    // FuncCommNewSessionPreparedOK.
    virtual int FuncAttachSessionToPureServerConnection(int nKey1, int nKey2, int nSessionKey, int nSessionID0,
        int nSessionID1, int nSessionID2, int nSessionID3, int nType, int nDeliveryMode, int nMaxMemberCount,
        IWendmarkSimpleCallSessionAboutCallback* pCallback) = 0;
    // 5: a client session to a server's address and port; ready later.
    virtual int FuncCreateClientSession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3, int nType, int nDeliveryMode, const char16_t* pszLocalAddress, int nLocalPort,
        const char16_t* pszAddress, int nPort, IWendmarkSimpleCallSessionAboutCallback* pCallback) = 0;
    // 6: after it returns no callback of the session runs any more.
    virtual int FuncDestroySession(int nSessionKey, int nSessionID0, int nSessionID1, int nSessionID2,
        int nSessionID3) = 0;
    // 7: side 1 server, otherwise client. Null on failure.
    virtual IWendmarkSimpleCallConnectionAboutSendComponent* FuncCreateAloneConnection(int nSide, int nType,
        const char16_t* pszLocalAddress, int nLocalPort, const char16_t* pszRemoteAddress, int nRemotePort,
        IWendmarkSimpleCallConnectionAboutCallback* pCallback, int* pnKey1, int* pnKey2) = 0;
    // 8: after it returns no callback of the connection runs any more.
    virtual int FuncCloseConnection(int nKey1, int nKey2) = 0;
    // 9: a TCP peer slot's address and port, network order.
    virtual int FuncGetConnectionPeerAddress(int nKey1, int nKey2, int nPeerSlot, uint32_t* pulAddress,
        uint16_t* pnPort) = 0;

protected:
    ~IWendmarkSimpleCall() = default;
};

// The library's exports, resolved by name.
extern "C" {
typedef int (*PFN_SimpleCallInitialize)();
typedef int (*PFN_SimpleCallUninitialize)();
typedef IWendmarkSimpleCall* (*PFN_CreateSimpleCallMainObject)();
typedef int (*PFN_DestroySimpleCallMainObject)(IWendmarkSimpleCall*);
}
