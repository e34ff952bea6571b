// Holder of the sound manager library ("<program folder>/Molvane"): loads it
// on first use, keeps its one ISoundMgr and forwards the device and volume
// questions of the client's audio code. GUI thread only.
#pragma once

#include "interfaces/isoundmgr.h"

#include <QString>

#include <memory>

namespace platform {
class Library;
}

class SoundModule
{
public:
    SoundModule();
    // Unloads nothing: the session manager unloads at logout.
    ~SoundModule();
    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;

    // Handed to the sound manager at the next Load.
    void SetCallback(I_soundmgr_callback* callback);
    // 0 when loaded (or already loaded); -1 when the library or its
    // "create_sound" is missing. A library that creates no sound manager
    // counts as 0 with nothing kept.
    int Load();
    // 0 after the sound manager is destroyed and the library unloaded; -1
    // when nothing is loaded, or when the library cannot destroy its object
    // (the library then stays loaded, so the object stays valid).
    int Unload();
    ISoundMgr* GetSoundMgr() const;

    int GetMicCount();
    QString GetMicName(int index);
    int GetSpeakerCount();
    QString GetSpeakerName(int index);
    void SetMicVolume(int volume);
    void SetSpeakerVolume(int volume);
    int GetMicVolume();
    int GetSpeakerVolume();

private:
    std::unique_ptr<platform::Library> m_library;
    ISoundMgr* m_soundMgr = nullptr;
    I_soundmgr_callback* m_callback = nullptr;
};
