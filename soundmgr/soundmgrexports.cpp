// Exports of the sound manager library: the process-wide sound manager.
#include "soundmgr/soundmgr.h"

#include <mutex>
#include <new>

namespace {
std::mutex g_mutex;
CSoundMgr* g_soundMgr = nullptr;
}

extern "C" __attribute__((visibility("default"))) ISoundMgr* create_sound()
{
    std::lock_guard lock(g_mutex);
    if (!g_soundMgr)
        g_soundMgr = new (std::nothrow) CSoundMgr();
    return g_soundMgr;
}

// No count of users is kept: one call deletes the manager for every holder of the pointer, and the
// next create_sound makes a new one.
extern "C" __attribute__((visibility("default"))) int destroy_sound()
{
    std::lock_guard lock(g_mutex);
    if (!g_soundMgr)
        return -1;
    delete g_soundMgr;
    g_soundMgr = nullptr;
    return 0;
}
