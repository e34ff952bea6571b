// The fake core library's entry points. Built twice: once complete, once
// without DestroyCorvelLogicObject.
#include "tests/logiclayer/fakecorvelcore.h"

// C linkage keeps the names unmangled, and default visibility exports them, so they can be looked
// up by plain name at run time.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
fakecore::FakeCorvelCore* g_last = nullptr;
int g_created = 0;
std::vector<std::string> g_lifecycle;

class LifecycleCore : public fakecore::FakeCorvelCore
{
public:
    // Noted before delegating, so the lifecycle list shows whether it came before "Destroy".
    int CorvelLogicUninitialize() override
    {
        g_lifecycle.push_back("Uninitialize");
        return FakeCorvelCore::CorvelLogicUninitialize();
    }
};
} // namespace

FAKE_EXPORT ICorvelLogicLayer* CreateCorvelLogicObject()
{
    ++g_created;
    g_lifecycle.push_back("Create");
    g_last = new LifecycleCore;
    return g_last;
}

#ifndef FAKE_CORE_NO_DESTROY
FAKE_EXPORT int DestroyCorvelLogicObject(ICorvelLogicLayer* pObject)
{
    g_lifecycle.push_back("Destroy");
    // Clears the pointer so that FakeCoreLast() doesn't return a deleted object; destroying an
    // older object leaves the newest one reachable.
    if (pObject == g_last)
        g_last = nullptr;
    delete static_cast<fakecore::FakeCorvelCore*>(pObject);
    return 0;
}
#endif

FAKE_EXPORT fakecore::FakeCorvelCore* FakeCoreLast()
{
    return g_last;
}

// Counts creations since the library was loaded; destroying an object doesn't lower it.
FAKE_EXPORT int FakeCoreCreatedCount()
{
    return g_created;
}

FAKE_EXPORT const std::vector<std::string>* FakeCoreLifecycle()
{
    // Points at the live list, so entries added later are visible through it too.
    return &g_lifecycle;
}
