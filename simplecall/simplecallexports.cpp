// The simple-call library's exports.
#include "simplecall/simplecallmainobj.h"

#include <new>

// Default visibility and C linkage let the host find these by plain name.
#define SIMPLECALL_EXPORT extern "C" __attribute__((visibility("default")))

SIMPLECALL_EXPORT int SimpleCallInitialize() { return 0; }

SIMPLECALL_EXPORT int SimpleCallUninitialize() { return 0; }

SIMPLECALL_EXPORT IWendmarkSimpleCall* CreateSimpleCallMainObject()
{
    // Running out of memory here gives the caller null, not an exception.
    return new (std::nothrow) CSimpleCallMainObj();
}

SIMPLECALL_EXPORT int DestroySimpleCallMainObject(IWendmarkSimpleCall* object)
{
    // The cast is unchecked, so the object must come from CreateSimpleCallMainObject.
    if (object)
        static_cast<CSimpleCallMainObj*>(object)->Destroy();
    return 0;
}
