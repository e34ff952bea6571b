/*
 * Links a voice session with the sound manager. Recorded data goes out through the session's call
 * object, received data goes to the sound manager, and member events start the sound and bind or
 * release playback channels. The sound manager is fetched anew for each use and may be null, so
 * the methods check it. The mutex guards the call object alone; the started flag, member count and
 * pending member are atomics, and StopAudio resets them for the next session.
 */
#include "client/calls/audiomodulemgr.h"

#include "client/calls/isessionmgr.h"
#include "client/calls/sounddevicenotice.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QMetaType>

namespace {

// The events OnMemberEvent acts on; it answers other values with 0 and does nothing.
constexpr int kMemberJoined = 1;
constexpr int kMemberLeft = 2;
// Device names as the sound manager writes them, with room to spare.
constexpr int kNameBufferLen = 2 * SOUNDMGR_DEVICE_NAME_LEN;

} // namespace

AudioModuleMgr::AudioModuleMgr(QWidget* parent)
    : QWidget(parent)
    , m_source([] { return Pentagon::GetSoundModule()->GetSoundMgr(); })
{
    // Member events may come from a foreign thread: their argument type must
    // be known to the queued connections by the name the signals use.
    qRegisterMetaType<LOGICGLOBALID>("LOGICGLOBALID");
}

ISoundMgr* AudioModuleMgr::SoundMgr() const
{
    return m_source ? m_source() : nullptr;
}

// Waits for a send in progress, so once this returns, OnRecordedData no longer uses the previous
// object. Null detaches the session.
int AudioModuleMgr::SetAudioSessionObject(IAudioSessionCallObject* object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_object = object;
    return 0;
}

int AudioModuleMgr::StopAudio()
{
    // A session nobody joined started nothing, but its call object must not
    // outlive it either.
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_object = nullptr;
    }
    if (!m_started.load())
        return -1;
    // Called after the lock is released, so an engine thread waiting in OnRecordedData can go on;
    // it then finds no object and sends nothing.
    if (ISoundMgr* mgr = SoundMgr())
        mgr->Stop();
    m_started = false;
    // The count starts at 1 before anybody has joined, so the first member makes it 2.
    m_memberCount = 1;
    m_pendingMember = -1;
    return 0;
}

void AudioModuleMgr::OnRecordedData(const void* data, int length)
{
    if (!data || length <= 0)
        return;
    // Held during the send as well, so the object cannot be swapped while it is in use.
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_object)
        return;
    ISoundMgr* mgr = SoundMgr();
    // A microphone volume of 0 means muted: the data is dropped, not sent as silence.
    if (!mgr || mgr->GetMicVolume() == 0)
        return;
    m_object->SendAudioData(static_cast<const BYTE*>(data), length);
}

void AudioModuleMgr::Reserved(int, int) {}

int AudioModuleMgr::OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender)
{
    ISoundMgr* mgr = SoundMgr();
    // With the speaker at 0 the data is dropped too, and the caller gets -1.
    if (!mgr || !pData || nLength <= 0 || mgr->GetSpeakerVolume() == 0)
        return -1;
    mgr->ReceiveAudio(pData, nLength, sender.nUnitID);
    return 0;
}

int AudioModuleMgr::OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR)
{
    if (nEvent == kMemberJoined) {
        ++m_memberCount;
        emit signal_CertainUserJoinSession(participant);
        // Must be set before StartAudio, which takes the member to bind from here.
        m_pendingMember = participant.nUnitID;
        StartAudio();
        return 0;
    }
    if (nEvent == kMemberLeft) {
        --m_memberCount;
        emit signal_CertainUserLeaveSession(participant);
        ISoundMgr* mgr = SoundMgr();
        if (!mgr)
            return -1;
        // Second argument 0 on leaving, 1 on joining: one member joining and leaving again gives
        // (2, 1, id) and then (1, 0, id).
        mgr->BindPlaybackChannel(m_memberCount.load(), 0, participant.nUnitID);
        return 0;
    }
    return 0;
}

int AudioModuleMgr::EBoxDeviceIndex(ISoundMgr* mgr, bool record)
{
    const int count = record ? mgr->GetRecordDeviceCount() : mgr->GetPlaybackDeviceCount();
    const QString mark = QString::fromUtf16(kEBoxDeviceMark);
    for (int i = 0; i < count; ++i) {
        // Cleared for each device, so a name that is not filled in reads as empty and not as the
        // previous one.
        WCHAR name[kNameBufferLen] = {};
        if (record)
            mgr->GetRecordDeviceName(i, name);
        else
            mgr->GetPlaybackDeviceName(i, name);
        if (platform::FromWide(name, kNameBufferLen).contains(mark, Qt::CaseSensitive))
            return i;
    }
    return 0;
}

int AudioModuleMgr::StoredDevice(const char* key)
{
    // The sound manager's device 0 is the system's default: what a user who
    // never chose gets.
    bool ok = false;
    const int index = Pentagon::GetGlobalSettings()
                          ->GetAccountValue(Pentagon::GetCurrentUser()->GetAccount(), QLatin1String(key))
                          .toInt(&ok);
    // A missing, non-numeric or negative value falls back to 0.
    return ok && index > 0 ? index : 0;
}

// Runs at every join, but starts the sound manager only once per session; later joins just bind a
// channel.
void AudioModuleMgr::StartAudio()
{
    ISoundMgr* mgr = SoundMgr();
    if (!m_started.load()) {
        SoundDeviceNotice::CheckAtCallStart(mgr);
        // The started flag stays false, so the next member to join tries again.
        if (!mgr)
            return;
        m_started = true;
        const int self = Pentagon::GetCurrentUser()->GetGlobalId()->nUnitID;
        // Without a session manager the user's stored devices are used.
        const bool toEBox = m_sessionMgr && m_sessionMgr->GetSessionKind() == ISessionMgr::KindForwardedToEBox;
        if (toEBox)
            mgr->Start(EBoxDeviceIndex(mgr, false), EBoxDeviceIndex(mgr, true), kSampleRate, self);
        else
            mgr->Start(StoredDevice("SpeakerIndex"), StoredDevice("MicIndex"), kSampleRate, self);
    }
    if (mgr) {
        mgr->BindPlaybackChannel(m_memberCount.load(), 1, m_pendingMember.load());
        // Cleared once bound, so the same member is not bound again by mistake.
        m_pendingMember = -1;
    }
}
