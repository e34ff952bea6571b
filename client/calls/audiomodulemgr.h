// The audio module manager: joins the sound manager to the joined voice
// session. Captured voice (from the sound manager's engine thread) goes into
// the session's call object under a lock; voice received from the session is
// handed to the sound manager for playback; the session's member events
// start the sound manager at the first member, bind one playback channel per
// member and reach the session manager as signals. The signals carry plain
// value types, so when a member event arrives on another thread they are
// queued to the GUI thread with their own copies. The session manager owns
// it; its Stop/Start run on the GUI thread.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/isoundmgr.h"
#include "interfaces/logicrecords.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>

class ISessionMgr;

class AudioModuleMgr : public QWidget, public I_soundmgr_callback, public IAudioSessionCallback
{
    Q_OBJECT
public:
    // Who hands out the loaded sound manager (null while none is loaded).
    using SoundMgrSource = std::function<ISoundMgr*()>;
    // The capture and playback devices of the e-box's line carry this in
    // their names.
    static constexpr const char16_t* kEBoxDeviceMark = u"Volnex-580";
    static constexpr int kSampleRate = 16000;

    explicit AudioModuleMgr(QWidget* parent = nullptr);

    void SetSessionMgr(ISessionMgr* mgr) { m_sessionMgr = mgr; }
    // Tests hand in their own sound manager; the client's is the hub's.
    void SetSoundMgrSource(SoundMgrSource source) { m_source = std::move(source); }

    int SetAudioSessionObject(IAudioSessionCallObject* object);
    // 0 after stopping a started sound manager; -1 when nothing was started
    // (the kept call object is forgotten either way).
    int StopAudio();

    // I_soundmgr_callback: the engine thread.
    void OnRecordedData(const void* data, int length) override;
    void Reserved(int a, int b) override;
    // IAudioSessionCallback: where the logic layer notifies.
    int OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender) override;
    int OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR lpszNickName) override;

    bool started() const { return m_started.load(); }
    int memberCount() const { return m_memberCount.load(); }

signals:
    void signal_CertainUserJoinSession(LOGICGLOBALID id);
    void signal_CertainUserLeaveSession(LOGICGLOBALID id);

private:
    ISoundMgr* SoundMgr() const;
    void StartAudio();
    // Index of the first device whose name holds the e-box mark; 0 (the
    // system's default device) when none.
    static int EBoxDeviceIndex(ISoundMgr* mgr, bool record);
    // The device the user chose on the audio page or panel ("MicIndex",
    // "SpeakerIndex", under the account's keys when it has its own); 0, the
    // system's default device, when none was chosen.
    static int StoredDevice(const char* key);

    ISessionMgr* m_sessionMgr = nullptr;
    SoundMgrSource m_source;
    std::mutex m_lock;
    IAudioSessionCallObject* m_object = nullptr; // guarded by m_lock
    std::atomic<bool> m_started{false};
    std::atomic<int> m_memberCount{1};
    std::atomic<int> m_pendingMember{-1};
};
