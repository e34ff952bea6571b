// A stand-in logic-layer library: its call object records the calls, and two
// extra entry points let the test see what the client handed it.
#include "tests/client/bridge/recordingcallobject.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_initializeCount = 0;
RecordingCallObject* g_object = nullptr;
} // namespace

FAKE_EXPORT void SendalLogicInitialize()
{
    ++g_initializeCount;
}

FAKE_EXPORT void SendalLogicUninitialize() {}

#ifndef FAKE_SENDALLOGIC_NO_CREATE
FAKE_EXPORT ISendalLogicCallObject* CreateSendalLogicCallObject()
{
    if (!g_object)
        g_object = new RecordingCallObject();
    return g_object;
}
#endif

FAKE_EXPORT int DestroySendalLogicCallObject(ISendalLogicCallObject*)
{
    return 0;
}

FAKE_EXPORT int FakeSendalLogicInitializeCount()
{
    return g_initializeCount;
}

FAKE_EXPORT void* FakeSendalLogicCallback()
{
    return g_object ? static_cast<void*>(g_object->callback) : nullptr;
}

FAKE_EXPORT int FakeSendalLogicEventCount()
{
    return g_object ? int(g_object->Events().size()) : 0;
}
