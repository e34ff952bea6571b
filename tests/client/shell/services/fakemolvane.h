// A stand-in for the sound manager library: records what its caller does.
// The test hands it the address of its log through FAKE_MOLVANE_LOG, so the
// log outlives every unload of the library.
#pragma once

#include "interfaces/isoundmgr.h"

struct FakeMolvaneLog
{
    int creates = 0;
    int destroys = 0;
    int inits = 0;
    int uninits = 0;
    I_soundmgr_callback* initCallback = nullptr;
    int initArg1 = -1;
    int initArg2 = -1;
    bool uninitBeforeDestroy = false;
    int micVolume = 0;
    int speakerVolume = 0;
};

// Device names the fake reports: record 0 "Fake Microphone", record 1 a
// name of 200 characters (written cut to 128 characters, unterminated);
// playback 0 "Fake Speaker".
constexpr int kFakeRecordDevices = 2;
constexpr int kFakePlaybackDevices = 1;
constexpr int kFakeLongNameLength = 200;
