// The four entry points of SendalLogicDll, resolved by name by the client.
#include "interfaces/isendallogiccallobject.h"
#include "logiclayer/sendalmaincallobject.h"

#include <new>

#define SENDAL_EXPORT extern "C" __attribute__((visibility("default")))

SENDAL_EXPORT void SendalLogicInitialize()
{
}

SENDAL_EXPORT void SendalLogicUninitialize()
{
}

SENDAL_EXPORT ISendalLogicCallObject* CreateSendalLogicCallObject()
{
    // When the allocation fails the client gets a null pointer, not a std::bad_alloc thrown
    // through a C entry point.
    return new (std::nothrow) logiclayer::CSendalMainCallObject;
}

SENDAL_EXPORT int DestroySendalLogicCallObject(ISendalLogicCallObject* pObject)
{
    if (!pObject)
        return -1;
    // The pointer must come from CreateSendalLogicCallObject, since static_cast checks nothing at
    // run time.
    auto* pMain = static_cast<logiclayer::CSendalMainCallObject*>(pObject);
    pMain->Teardown();
    delete pMain;
    return 0;
}
