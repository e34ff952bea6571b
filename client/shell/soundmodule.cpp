/*
 * Brings the sound library in on Load, keeps the one ISoundMgr its create_sound returns, and
 * passes device and volume calls on to it. That pointer decides what the class answers: while it
 * is null, counts and volumes read as 0, names come back empty and the setters do nothing.
 * SetCallback has to come before Load, since the callback is handed over only in Init.
 */
#include "client/shell/soundmodule.h"

#include "platform/libraryloader.h"
#include "platform/programdir.h"
#include "platform/wintext.h"

namespace {

// Twice what the sound manager writes, so a name that fills its field still
// ends inside the buffer.
constexpr int kNameBufferLen = 256;

QString DeviceName(ISoundMgr* mgr, int index, bool record)
{
    if (!mgr)
        return QString();
    // Zero-filled, so a name call that writes nothing leaves zeros to convert, not stack garbage.
    WCHAR buffer[kNameBufferLen] = {};
    if (record)
        mgr->GetRecordDeviceName(index, buffer);
    else
        mgr->GetPlaybackDeviceName(index, buffer);
    return platform::FromWide(buffer, kNameBufferLen);
}

} // namespace

SoundModule::SoundModule() = default;

SoundModule::~SoundModule()
{
    // Process exit: keep the library mapped, its object may still be in use
    // by threads that outlive the hub.
    if (m_library && m_soundMgr)
        (void)m_library.release();
}

void SoundModule::SetCallback(I_soundmgr_callback* callback)
{
    m_callback = callback;
}

int SoundModule::Load()
{
    // A second Load does not run Init again, so a callback set in between waits for an Unload and
    // a fresh Load.
    if (m_soundMgr)
        return 0;
    m_library = std::make_unique<platform::Library>();
    if (!m_library->Load("Molvane", platform::ProgramDir())) {
        m_library.reset();
        return -1;
    }
    auto create = reinterpret_cast<PFN_create_sound>(m_library->Symbol("create_sound"));
    if (!create) {
        m_library.reset();
        return -1;
    }
    m_soundMgr = create();
    if (!m_soundMgr) {
        // With both members null again, a later Load starts from scratch and Unload returns -1.
        m_library.reset();
        return 0;
    }
    m_soundMgr->Init(m_callback, 1, 0);
    return 0;
}

int SoundModule::Unload()
{
    if (!m_library || !m_soundMgr)
        return -1;
    // Looked up before Uninit, so a library without destroy_sound keeps a manager that is still
    // initialised.
    auto destroy = reinterpret_cast<PFN_destroy_sound>(m_library->Symbol("destroy_sound"));
    if (!destroy)
        return -1;
    // Uninit and destroy both run code inside the library, so it may be dropped only after them.
    m_soundMgr->Uninit();
    destroy();
    m_soundMgr = nullptr;
    m_library.reset();
    return 0;
}

ISoundMgr* SoundModule::GetSoundMgr() const
{
    return m_soundMgr;
}

int SoundModule::GetMicCount()
{
    return m_soundMgr ? m_soundMgr->GetRecordDeviceCount() : 0;
}

QString SoundModule::GetMicName(int index)
{
    return DeviceName(m_soundMgr, index, true);
}

int SoundModule::GetSpeakerCount()
{
    return m_soundMgr ? m_soundMgr->GetPlaybackDeviceCount() : 0;
}

QString SoundModule::GetSpeakerName(int index)
{
    return DeviceName(m_soundMgr, index, false);
}

void SoundModule::SetMicVolume(int volume)
{
    if (m_soundMgr)
        m_soundMgr->SetMicVolume(volume);
}

void SoundModule::SetSpeakerVolume(int volume)
{
    if (m_soundMgr)
        m_soundMgr->SetSpeakerVolume(volume);
}

int SoundModule::GetMicVolume()
{
    return m_soundMgr ? m_soundMgr->GetMicVolume() : 0;
}

int SoundModule::GetSpeakerVolume()
{
    return m_soundMgr ? m_soundMgr->GetSpeakerVolume() : 0;
}
