// Entry points of the engine library "ultaudio".
#include "outside/audiokit/audioengine.h"
#include "outside/audiokit/devicemanager.h"
#include "outside/audiokit/kitcontext.h"
#include "outside/audiokit/promptplayer.h"

#define ULT_EXPORT extern "C" __attribute__((visibility("default")))

// The caller owns the engine and ends it with Destroy; the interface's protected destructor rules
// out a plain delete.
ULT_EXPORT IUltAudioEngine* UltAudioCreateEngine(int engineType)
{
    if (engineType != ULT_ENGINE_AUDIO)
        return nullptr;
    return new audiokit::AudioEngine();
}

ULT_EXPORT IUltDeviceManager* UltAudioCreateDeviceManager()
{
    return new audiokit::DeviceManager();
}

// The base library's CanUnloadNow reads this count and answers 1 when it is 0.
ULT_EXPORT int UltAudioLiveObjects()
{
    return audiokit::KitContext::Instance().LiveObjects();
}

ULT_EXPORT int UltPlaySound(const char* path, int loop)
{
    // A null or empty path fails before the player is touched.
    if (!path || !*path)
        return -1;
    return audiokit::PromptPlayer::Instance().Play(path, loop != 0) ? 0 : -1;
}

ULT_EXPORT void UltStopSounds()
{
    audiokit::PromptPlayer::Instance().StopAll();
}
