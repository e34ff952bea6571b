// The audio-session object of a joined voice session, handed to the client in
// the join answer. Its send may be called from the sound engine's thread.
#pragma once

#include "platform/wintypes.h"

class IAudioSessionCallObject
{
public:
    // Sends one encoded voice packet into the session.
    virtual int SendAudioData(const BYTE* pData, int nLength) = 0;

protected:
    ~IAudioSessionCallObject() = default;
};
