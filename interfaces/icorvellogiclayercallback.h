// The face on which the core object reports its own events.
#pragma once

#include "interfaces/logicrecords.h"

// Forward declarations are enough here because the three types appear below only as pointers; an
// implementer that calls through them must include their own headers.
class ICorvelLogicMiscellaneousProcessObject;
class ICorvelLogicP2PControlUnitObject;
class ICorvelLogicP2PConfManageObject;

// All slots are pure virtual, so an implementer must override even the reserved ones, and their
// positions must stay as numbered.
class ICorvelLogicLayerCallback
{
public:
    virtual int OnCorvelLogicReserved0(int nValue1, int nValue2, int nValue3) = 0;                      // 0
    virtual int OnCorvelLogicReserved1(int nValue1, int nValue2) = 0;                                   // 1
    virtual int OnMiscellaneousProcessObjectCreated(int nResult,
                                                    ICorvelLogicMiscellaneousProcessObject* pObject) = 0; // 2
    virtual int OnCorvelLogicNatStatusExploreResult(int nResult) = 0;                                   // 3
    virtual int OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject) = 0; // 4
    virtual int OnP2PControlUnitObjectLost(int nCode) = 0;                                              // 5
    virtual int OnLoginLost(int nCode) = 0;                                                             // 6
    // nKind tells which request is being answered, because a creating object (1) and a joining one
    // (2) are requested by separate calls.
    virtual int OnCorvelLogicP2PConfManageObjectCreated(int nKind, int nResult,
                                                        ICorvelLogicP2PConfManageObject* pObject) = 0;  // 7

protected:
    ~ICorvelLogicLayerCallback() = default;
};
