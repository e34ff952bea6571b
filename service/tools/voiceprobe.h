// logic-cli's face of a joined voice session: prints member events and
// checks that numbered synthetic voice packets from the other members come
// in order. The packets are sent from a thread of their own, as a sound
// engine would.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"

#include <atomic>
#include <functional>
#include <thread>

class VoiceProbe : public IAudioSessionCallback
{
public:
    virtual ~VoiceProbe();

    int OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender) override;
    int OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR lpszNickName) override;

    // Sends `count` packets through the session from a new thread.
    void StartSending(IAudioSessionCallObject* pSession, int count);
    void StopSending();

    int expected = 0;
    // On the thread that runs the event loop: all expected packets came; all
    // packets were handed to the session.
    std::function<void()> onAllReceived;
    std::function<void()> onAllSent;
    std::function<void(int nEvent)> onMember;

private:
    std::thread m_sender;
    std::atomic<bool> m_bStop { false };
    int m_nReceived = 0;
    bool m_bInOrder = true;
};
