// The client's audio-session callback, handed to the logic layer with every
// join of a voice session. Called on the thread the core library notifies on.
#pragma once

#include "interfaces/logicrecords.h"

class IAudioSessionCallback
{
public:
    // One block of a participant's voice data.
    virtual int OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender) = 0;
    // A participant event (1 joined, 2 left); the nickname is valid during the call.
    virtual int OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR lpszNickName) = 0;

protected:
    ~IAudioSessionCallback() = default;
};
