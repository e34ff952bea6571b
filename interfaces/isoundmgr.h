// The sound manager library (Molvane): one object for voice audio, shared by
// the client and the IP-call module. Both sides are built by us with one
// compiler; the operation order below is the binary interface.
#pragma once

#include "platform/wintypes.h"

// Called by the sound manager on the audio kit's own threads.
class I_soundmgr_callback
{
public:
    // One encoded packet of the local voice, ready to send.
    virtual void OnRecordedData(const void* data, int length) = 0;
    // Never called; kept for the slot layout.
    virtual void Reserved(int a, int b) = 0;

protected:
    ~I_soundmgr_callback() = default;
};

// Device names are written into a caller's buffer of at least
// SOUNDMGR_DEVICE_NAME_LEN wide characters. Device 0 of each list is the
// system's default device; Start with device 0 (or an index outside the list)
// uses the default.
constexpr int SOUNDMGR_DEVICE_NAME_LEN = 128;

class ISoundMgr
{
public:
    virtual int Init(I_soundmgr_callback* callback, int reserved1, int reserved2) = 0;
    virtual int Uninit() = 0;
    virtual int GetRecordDeviceCount() = 0;
    virtual int GetRecordDeviceName(int index, WCHAR* name) = 0;
    virtual int GetPlaybackDeviceCount() = 0;
    virtual int GetPlaybackDeviceName(int index, WCHAR* name) = 0;
    virtual int Start(int playbackDevice, int recordDevice, int sampleRate, int streamId) = 0;
    virtual int Stop() = 0;
    virtual int BindPlaybackChannel(int memberCount, int bind, int key) = 0;
    virtual int ReceiveAudio(const void* packet, int length, int key) = 0;
    virtual void SetMicVolume(int volume) = 0;
    virtual void SetSpeakerVolume(int volume) = 0;
    virtual int GetMicVolume() = 0;
    virtual int GetSpeakerVolume() = 0;

protected:
    // Destroyed only through the library's destroy_sound.
    ~ISoundMgr() = default;
};

// Exports of the library, resolved by name.
extern "C" {
typedef ISoundMgr* (*PFN_create_sound)();
typedef int (*PFN_destroy_sound)();
}
