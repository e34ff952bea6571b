/*
 * Keeps what the whole kit shares: the backend, the count of live objects and the two volumes. The
 * backend is chosen at its first use and let go when the last object is removed, so a later use
 * reads the environment again and may choose differently. Volumes outlast that, as the context
 * itself is never destroyed.
 */
#include "outside/audiokit/kitcontext.h"

#include "outside/audiokit/filebackend.h"
#include "outside/audiokit/nullbackend.h"
#include "outside/audiokit/pulsebackend.h"
#include "outside/audiokit/ultaudiokit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace audiokit {

KitContext& KitContext::Instance()
{
    // Allocated and never deleted, so objects still alive while the process exits can go on using
    // it.
    static KitContext* context = [] {
        auto* c = new KitContext();
        c->m_micVolume = ULT_VOLUME_UNITY;
        c->m_speakerVolume = ULT_VOLUME_UNITY;
        return c;
    }();
    return *context;
}

std::shared_ptr<AudioBackend> KitContext::ChooseBackend()
{
    const char* choice = std::getenv("OXU_AUDIO_BACKEND");
    const char* devices = std::getenv("OXU_AUDIO_DEVICES");
    // OXU_AUDIO_BACKEND decides when set; a value other than "file" or "pulse" ends in the null
    // backend. Otherwise a non-empty OXU_AUDIO_DEVICES selects files. A device file that fails to
    // load does not fall back to the sound server.
    const bool wantFile = choice ? std::strcmp(choice, "file") == 0 : (devices && *devices);
    const bool wantPulse = choice ? std::strcmp(choice, "pulse") == 0 : !wantFile;
    if (wantFile) {
        DeviceConfig config;
        std::string error;
        if (devices && config.Load(devices, &error))
            return std::make_shared<FileBackend>(std::move(config));
        std::fprintf(stderr, "audio kit: %s; no sound devices\n",
                     devices ? error.c_str() : "OXU_AUDIO_DEVICES is not set");
        return std::make_shared<NullBackend>();
    }
    if (wantPulse) {
        if (auto pulse = PulseBackend::Connect())
            return pulse;
        if (choice)
            std::fprintf(stderr, "audio kit: no sound server answers; no sound devices\n");
    }
    return std::make_shared<NullBackend>();
}

std::shared_ptr<AudioBackend> KitContext::Backend()
{
    std::lock_guard lock(m_mutex);
    if (!m_backend)
        m_backend = ChooseBackend();
    // Callers share ownership, so a backend in use survives the reset in RemoveObject.
    return m_backend;
}

void KitContext::AddObject()
{
    ++m_live;
}

void KitContext::RemoveObject()
{
    if (--m_live == 0) {
        std::lock_guard lock(m_mutex);
        // Checked again under the lock: another thread may have added an object since the count
        // reached 0, and its backend must not be dropped.
        if (m_live == 0)
            m_backend.reset();
    }
}

void KitContext::SetMicVolume(int volume)
{
    m_micVolume = std::clamp(volume, 0, ULT_VOLUME_MAX);
}

void KitContext::SetSpeakerVolume(int volume)
{
    m_speakerVolume = std::clamp(volume, 0, ULT_VOLUME_MAX);
}

float KitContext::Gain(int volume)
{
    // A volume of ULT_VOLUME_UNITY gives 1.0, half of it 0.5.
    return float(std::clamp(volume, 0, ULT_VOLUME_MAX)) / float(ULT_VOLUME_UNITY);
}

} // namespace audiokit
