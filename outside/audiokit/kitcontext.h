// What the engine library shares between its objects in one process: the
// chosen backend, the two volumes and the count of live objects (the base
// library may unload the engine library only when none is left).
//
// The backend is chosen at the first need by OXU_AUDIO_BACKEND: "pulse",
// "file" (devices from the file named by OXU_AUDIO_DEVICES) or "null". Unset:
// "file" when OXU_AUDIO_DEVICES is set, else "pulse" when a server answers,
// else "null". When the last object goes, the choice is forgotten, so the
// next session reads the environment again. OXU_AUDIO_DENOISE=0 turns the
// capture's noise suppression off (for measurements with steady tones).
// Thread-safe.
#pragma once

#include "outside/audiokit/audiobackend.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace audiokit {

class KitContext
{
public:
    static KitContext& Instance();

    std::shared_ptr<AudioBackend> Backend();

    void AddObject();
    void RemoveObject();
    int LiveObjects() const { return m_live.load(); }

    // 0 .. ULT_VOLUME_MAX; ULT_VOLUME_UNITY is unity gain.
    void SetMicVolume(int volume);
    void SetSpeakerVolume(int volume);
    int MicVolume() const { return m_micVolume.load(); }
    int SpeakerVolume() const { return m_speakerVolume.load(); }
    static float Gain(int volume);

private:
    KitContext() = default;
    static std::shared_ptr<AudioBackend> ChooseBackend();

    std::mutex m_mutex;
    std::shared_ptr<AudioBackend> m_backend;
    std::atomic<int> m_live {0};
    std::atomic<int> m_micVolume;
    std::atomic<int> m_speakerVolume;
};

} // namespace audiokit
