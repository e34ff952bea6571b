/*
 * A fake sound library with two C entry points, one creating a single sound manager and one
 * destroying it. Calls are recorded in a FakeMolvaneLog owned by the test, whose address arrives
 * as text in an environment variable. Two macros leave out either entry point, which gives a
 * library that lacks it.
 */
#include "tests/client/shell/services/fakemolvane.h"

#include <cstdio>
#include <cstdlib>

namespace {

FakeMolvaneLog* Log()
{
    const char* env = std::getenv("FAKE_MOLVANE_LOG");
    void* address = nullptr;
    // The address is only meaningful inside the process that wrote it. The variable is read on
    // each call, so a test can switch logs.
    if (env && std::sscanf(env, "%p", &address) == 1)
        return static_cast<FakeMolvaneLog*>(address);
    static FakeMolvaneLog unused;
    return &unused;
}

class FakeSoundMgr final : public ISoundMgr
{
public:
    int Init(I_soundmgr_callback* callback, int a, int b) override
    {
        auto* log = Log();
        ++log->inits;
        log->initCallback = callback;
        log->initArg1 = a;
        log->initArg2 = b;
        m_uninitialised = false;
        return 0;
    }
    int Uninit() override
    {
        ++Log()->uninits;
        m_uninitialised = true;
        return 0;
    }
    int GetRecordDeviceCount() override { return kFakeRecordDevices; }
    int GetRecordDeviceName(int index, WCHAR* name) override
    {
        if (index == 0)
            return WriteName(u"Fake Microphone", name);
        if (index == 1) {
            // Fills the buffer up to the smaller limit and writes no ending zero, so the caller
            // must bound its own reading.
            for (int i = 0; i < SOUNDMGR_DEVICE_NAME_LEN && i < kFakeLongNameLength; ++i)
                name[i] = WCHAR(u'A' + i % 26);
            return 1;
        }
        return 0;
    }
    int GetPlaybackDeviceCount() override { return kFakePlaybackDevices; }
    int GetPlaybackDeviceName(int index, WCHAR* name) override
    {
        return index == 0 ? WriteName(u"Fake Speaker", name) : 0;
    }
    int Start(int, int, int, int) override { return 0; }
    int Stop() override { return 0; }
    int BindPlaybackChannel(int, int, int) override { return 0; }
    int ReceiveAudio(const void*, int, int) override { return 0; }
    // Volumes are kept in the log, so they outlive the manager and a test can preset them.
    void SetMicVolume(int volume) override { Log()->micVolume = volume; }
    void SetSpeakerVolume(int volume) override { Log()->speakerVolume = volume; }
    int GetMicVolume() override { return Log()->micVolume; }
    int GetSpeakerVolume() override { return Log()->speakerVolume; }

    bool Uninitialised() const { return m_uninitialised; }

private:
    static int WriteName(const char16_t* text, WCHAR* out)
    {
        int i = 0;
        // Stops one short of the buffer length, leaving room for the zero below.
        for (; text[i] && i < SOUNDMGR_DEVICE_NAME_LEN - 1; ++i)
            out[i] = text[i];
        out[i] = 0;
        return 1;
    }

    // Starts true, so destroying a manager that never saw Init is not recorded as a missing
    // Uninit.
    bool m_uninitialised = true;
};

// Unused when both macros are defined, hence the attribute.
[[maybe_unused]] FakeSoundMgr* g_instance = nullptr;

} // namespace

#ifndef FAKE_MOLVANE_NO_CREATE
// C linkage keeps the name plain for lookup at run time, and default visibility exports it even in
// a build that hides symbols.
extern "C" __attribute__((visibility("default"))) ISoundMgr* create_sound()
{
    // Repeated calls return the same object and are not counted as creations.
    if (!g_instance) {
        g_instance = new FakeSoundMgr;
        ++Log()->creates;
    }
    return g_instance;
}
#endif

#ifndef FAKE_MOLVANE_NO_DESTROY
extern "C" __attribute__((visibility("default"))) int destroy_sound()
{
    if (!g_instance)
        return -1;
    auto* log = Log();
    // Must be read before the delete below.
    log->uninitBeforeDestroy = g_instance->Uninitialised();
    ++log->destroys;
    delete g_instance;
    // Lets a later create_sound build a new manager and makes a second destroy return -1.
    g_instance = nullptr;
    return 0;
}
#endif
