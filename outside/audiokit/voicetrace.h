// Opt-in timing trace of voice packets along their whole way, for finding
// where the mouth-to-ear time goes. OXU_VOICE_TRACE names a file; every
// process that has it set (clients, service) appends one line per packet and
// stage, so the lines of one packet can be put side by side:
//
//   <monotonic ns> <realtime ns> <pid> <stage> <stream id> <timestamp>
//
// The packet is known by the stream id and timestamp of its header. Unset
// (the default), each call costs one test of a flag read once.
#pragma once

#include "outside/audiokit/voicepacket.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace audiokit::voicetrace {

struct Instant
{
    int64_t mono = 0;
    int64_t real = 0;
};

inline int File()
{
    static const int fd = [] {
        const char* path = std::getenv("OXU_VOICE_TRACE");
        if (!path || !*path)
            return -1;
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    return fd;
}

inline bool On()
{
    return File() >= 0;
}

// The steady clock is CLOCK_MONOTONIC and the system clock CLOCK_REALTIME:
// the same for every process of the machine.
inline Instant Now()
{
    using namespace std::chrono;
    return {duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count(),
            duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count()};
}

// One line, written with a single append so that lines of several threads
// and processes never interleave.
inline void MarkAt(const char* stage, uint32_t streamId, uint32_t timestamp, Instant at)
{
    const int fd = File();
    if (fd < 0)
        return;
    char line[160];
    const int n = std::snprintf(line, sizeof line, "%lld %lld %d %s %u %u\n", static_cast<long long>(at.mono),
                                static_cast<long long>(at.real), int(::getpid()), stage, streamId, timestamp);
    if (n > 0 && size_t(n) < sizeof line && ::write(fd, line, size_t(n)) < 0)
        return;
}

inline void Mark(const char* stage, uint32_t streamId, uint32_t timestamp)
{
    if (On())
        MarkAt(stage, streamId, timestamp, Now());
}

// A stage of a coded voice packet (header as in voicepacket.h); other bytes
// are not traced.
inline void Packet(const char* stage, const void* bytes, size_t size)
{
    if (!On() || !bytes || size < kHeaderSize)
        return;
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (b[0] != kVersion || b[1] != kCodecSpeexWb)
        return;
    const auto word = [b](size_t at) {
        return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
    };
    MarkAt(stage, word(kStreamIdOffset), word(kTimestampOffset), Now());
}

} // namespace audiokit::voicetrace
