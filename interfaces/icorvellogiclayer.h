// The core object of the outside core-logic library "CorvelCoreLogicLayer".
// Slot order is the binary interface; slots 2 and 4 to 7 are not used by the
// logic layer and are kept as placeholders. Every notification that an
// operation leads to arrives later, on the thread that called
// CorvelLogicInitialize, never inside the call itself. Ports are 16-bit.
#pragma once

#include "interfaces/logicrecords.h"

class ICorvelLogicLayerCallback;
class ICorvelLogicMiscellaneousProcessObjectCallback;
class ICorvelLogicP2PControlUnitObjectCallback;
class ICorvelLogicP2PConfManageObjectCallback;

class ICorvelLogicLayer
{
public:
    virtual int CorvelLogicInitialize(ICorvelLogicLayerCallback* pCallback) = 0;                        // 0
    virtual int CorvelLogicUninitialize() = 0;                                                          // 1
    virtual int CorvelLogicReserved2() = 0;                                                             // 2
    virtual int CorvelLogicSetMyGlobalID(LOGICGLOBALID myGlobalID) = 0;                                 // 3
    virtual int CorvelLogicReserved4() = 0;                                                             // 4
    virtual int CorvelLogicReserved5() = 0;                                                             // 5
    virtual int CorvelLogicReserved6() = 0;                                                             // 6
    virtual int CorvelLogicReserved7() = 0;                                                             // 7
    // The service channel; arrives on layer callback slot 2.
    virtual int CorvelLogicCreateMiscellaneousProcessObject(
        LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
        ICorvelLogicMiscellaneousProcessObjectCallback* pCallback) = 0;                                 // 8
    virtual int CorvelLogicReleaseMiscellaneousProcessObject() = 0;                                     // 9
    // NAT exploration; the result arrives on layer callback slot 3.
    virtual int CorvelLogicNatStatusExplore(LPCTSTR lpszSvrAddr, unsigned short nSvrPort) = 0;          // 10
    virtual int CorvelLogicReleaseNatStatusExplore() = 0;                                               // 11
    // The P2P control unit (keep-alive); arrives on layer callback slot 4.
    virtual int CorvelLogicCreateP2PControlUnitObject(
        LPCTSTR lpszSvrAddr, unsigned short nSvrPort, const BYTE* pBlob, DWORD dwBlobLen, int nParam1,
        int nParam2, ICorvelLogicP2PControlUnitObjectCallback* pCallback) = 0;                          // 12
    virtual int CorvelLogicReleaseP2PControlUnitObject() = 0;                                           // 13
    // A conference object, kind 1 creates and kind 2 joins; arrives on layer
    // callback slot 7.
    virtual int CorvelLogicCreateP2PConfManageObject(
        int nKind, LPCTSTR lpszSvrAddr, unsigned short nSvrPort, ICorvelLogicP2PConfManageObjectCallback* pCallback,
        LPCTSTR lpszText1, LPCTSTR lpszText2, const BYTE* pBlob, DWORD dwBlobLen,
        const CLogicGlobalIDArray& ids) = 0;                                                            // 14
    virtual int CorvelLogicReleaseP2PConfManageObject(int nKind) = 0;                                   // 15

protected:
    ~ICorvelLogicLayer() = default;
};

// Entry points of the core-logic library, resolved by name.
extern "C" {
typedef ICorvelLogicLayer* (*PFN_CreateCorvelLogicObject)();
typedef int (*PFN_DestroyCorvelLogicObject)(ICorvelLogicLayer*);
}
