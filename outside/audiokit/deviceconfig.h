// The device file of the file backend: a small INI file whose sections,
// in order, make the devices.
//
//   [capture]                  a capture device
//   name=Line In (Volnex-580)  shown name
//   source=voice.wav           a 16-bit PCM WAV (any rate) ...
//   loop=1                     ... played in a loop (else silence after it)
//   fifo=/tmp/mic.fifo         or a FIFO of raw s16le mono samples ...
//   rate=16000                 ... at this rate
//
//   [playback]                 a playback device
//   name=Speakers
//   sink=out.wav               16 kHz mono WAV that receives what is played
//   prompt_sink=prompts.wav    optional: where prompt sounds go
//
//   [room]                     optional echo: the played sound comes back
//   delay_ms=60                into every capture device, this much later
//   gain=0.5                   and this loud
//   lockstep=1                 playback and capture wait for each other
//                              (echoroom.h), as measurements on a loaded
//                              machine need
//
// Relative paths are taken from the file's folder. Lines starting with ';'
// or '#' are comments.
#pragma once

#include <string>
#include <vector>

namespace audiokit {

struct FileDeviceEntry
{
    std::string name;
    std::string path;       // source/fifo for capture, sink for playback
    std::string promptPath; // playback only
    bool fifo = false;
    bool loop = false;
    int rate = 0;           // fifo rate; 0: 16000
};

struct DeviceConfig
{
    std::vector<FileDeviceEntry> capture;
    std::vector<FileDeviceEntry> playback;
    bool room = false;
    int roomDelayMs = 60;
    double roomGain = 0.5;
    bool roomLockstep = false;

    bool Load(const std::string& path, std::string* error);
};

} // namespace audiokit
