// The library's four entry points, and the wake handle of an object.
#include "interfaces/icommfuncobjectcall.h"
#include "commkernel/sessiongroupmgr.h"
#include "commkernel/udpcheckconnectionfactory.h"

#include <new>

#define COMMFUNC_EXPORT extern "C" __attribute__((visibility("default")))

// Sockets need no start-up on this system.
COMMFUNC_EXPORT int CommFuncInitialize()
{
    return 0;
}

COMMFUNC_EXPORT int CommFuncUninitialize()
{
    return 0;
}

COMMFUNC_EXPORT ICommFuncObjectCall* CreateCommFuncObject()
{
    static commkernel::CUDPCheckConnectionFactory checkFactory;
    auto* group = new (std::nothrow) commkernel::CSessionGroupMgr();
    if (group)
        group->SetUDPCheckFactory(&checkFactory);
    return group;
}

COMMFUNC_EXPORT int DestroyCommFuncObject(ICommFuncObjectCall* object)
{
    if (!object)
        return -1;
    delete static_cast<commkernel::CSessionGroupMgr*>(object);
    return 0;
}

// A descriptor that turns readable when the object has callbacks waiting for
// the next CommFuncObjectTimerPump, so the caller can pump at once; -1 when
// there is none (the caller then keeps to its pump period).
COMMFUNC_EXPORT int CommFuncGetWakeHandle(ICommFuncObjectCall* object)
{
    if (!object)
        return -1;
    return static_cast<commkernel::CSessionGroupMgr*>(object)->WakeHandle();
}
