// The kit's base library "ultbase": hands out the engine loader table and
// loads the engine library "ultaudio" from its own folder when an engine or a
// tool is first asked for.
#include "outside/audiokit/ultaudiokit.h"

#include "platform/libraryloader.h"

#include <cstdio>
#include <mutex>

namespace {

// Guards g_engineLibrary. GetEngine and CreateSubTool hold it through the create call as well, so
// UnloadEngines cannot delete the library while an object is being made.
std::mutex g_mutex;
platform::Library* g_engineLibrary = nullptr;

// Call with g_mutex held. A failed load is not remembered, so the next request tries again.
platform::Library* EngineLibrary()
{
    if (!g_engineLibrary) {
        auto* lib = new platform::Library();
        const std::string folder = platform::ModuleDirOf(reinterpret_cast<const void*>(&EngineLibrary));
        if (!lib->Load("ultaudio", folder)) {
            std::fprintf(stderr, "audio kit: cannot load the engine library: %s\n", lib->ErrorString().c_str());
            delete lib;
            return nullptr;
        }
        g_engineLibrary = lib;
    }
    return g_engineLibrary;
}

// Needs g_mutex held, as it may load the library. The callers test the result for null before
// calling it.
template <typename Fn>
Fn Entry(const char* name)
{
    platform::Library* lib = EngineLibrary();
    return lib ? reinterpret_cast<Fn>(lib->Symbol(name)) : nullptr;
}

IUltAudioEngine* GetEngine(int engineType)
{
    std::lock_guard lock(g_mutex);
    auto create = Entry<PFN_UltAudioCreateEngine>(ULT_ENTRY_CREATE_ENGINE);
    return create ? create(engineType) : nullptr;
}

IUltDeviceManager* CreateSubTool(int tool)
{
    if (tool != ULT_SUBTOOL_DEVICE_MANAGER)
        return nullptr;
    std::lock_guard lock(g_mutex);
    auto create = Entry<PFN_UltAudioCreateDeviceManager>(ULT_ENTRY_CREATE_DEVICE_MANAGER);
    return create ? create() : nullptr;
}

// Reads g_engineLibrary directly instead of through EngineLibrary, so that asking never loads the
// library. Without a live-count entry point the answer is 1 as well.
int CanUnloadNow()
{
    std::lock_guard lock(g_mutex);
    if (!g_engineLibrary)
        return 1;
    auto live = reinterpret_cast<PFN_UltAudioLiveObjects>(g_engineLibrary->Symbol(ULT_ENTRY_LIVE_OBJECTS));
    return !live || live() == 0 ? 1 : 0;
}

// Does not look at the live count; that is CanUnloadNow's part. A later GetEngine or CreateSubTool
// loads the library again.
void UnloadEngines()
{
    std::lock_guard lock(g_mutex);
    delete g_engineLibrary;
    g_engineLibrary = nullptr;
}

void CleanupNotifyInEngine()
{
}

const UltEngineLoader kLoader = {
    sizeof(UltEngineLoader), &GetEngine, &CreateSubTool, &CanUnloadNow, &UnloadEngines, &CleanupNotifyInEngine,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const UltEngineLoader* UltGetEngineLoader()
{
    return &kLoader;
}
