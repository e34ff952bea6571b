// The library's four entry points.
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
