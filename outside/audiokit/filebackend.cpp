/*
 * Builds capture and playback streams from the entries of a DeviceConfig. Captures take samples
 * from a WAV held in memory or from a FIFO; a sink writes its blocks to a WAV. When a room is
 * configured, the main sinks feed it and the captures mix its echo in, so the streams share one
 * EchoRoom. Each stream paces itself: captures wait before they fetch a block, sinks after they
 * have written one.
 */
#include "outside/audiokit/filebackend.h"

#include "outside/audiokit/echoroom.h"
#include "outside/audiokit/nullbackend.h"
#include "outside/audiokit/realtimepacer.h"
#include "outside/audiokit/resampler.h"
#include "outside/audiokit/voicepacket.h"
#include "outside/audiokit/voicetrace.h"
#include "outside/audiokit/wavreader.h"
#include "outside/audiokit/wavwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace audiokit {

namespace {

// Adds the room's echo (16 kHz) to a capture block at the device's rate.
class RoomMixer
{
public:
    RoomMixer(std::shared_ptr<EchoRoom> room, int rate)
        : m_room(std::move(room))
        , m_toDevice(kSampleRate, rate)
        , m_rate(rate)
    {
    }

    // Echo is drawn in 16 kHz pieces and resampled into m_ready, from which exactly count samples
    // are used. The surplus stays there for the next block, so no echo is lost between calls.
    void Mix(int16_t* samples, size_t count)
    {
        if (!m_room)
            return;
        while (m_ready.size() < count) {
            // For 960 samples at 48 kHz this asks for 320. The minimum of 16 keeps tiny blocks
            // going: 1 sample at 48 kHz would round down to 0 and the loop would never end. The
            // resampler may return fewer than needed at first, hence the loop.
            const size_t need = std::max<size_t>(size_t(uint64_t(count) * kSampleRate / m_rate), 16);
            m_room->TakeEcho(m_echo, need);
            m_toDevice.Process(m_echo.data(), m_echo.size(), m_ready);
        }
        // Summed as int and then clamped: 30000 + 10000 becomes 32767 instead of wrapping to a
        // negative sample.
        for (size_t i = 0; i < count; ++i)
            samples[i] = int16_t(std::clamp(int(samples[i]) + int(m_ready[i]), -32768, 32767));
        m_ready.erase(m_ready.begin(), m_ready.begin() + long(count));
    }

private:
    std::shared_ptr<EchoRoom> m_room;
    Resampler m_toDevice;
    int m_rate;
    std::vector<int16_t> m_echo;
    std::vector<int16_t> m_ready;
};

class WavSourceStream : public CaptureStream
{
public:
    WavSourceStream(std::vector<int16_t> samples, int rate, bool loop, std::shared_ptr<EchoRoom> room)
        : m_samples(std::move(samples))
        , m_rate(rate)
        , m_loop(loop)
        , m_room(std::move(room), rate)
    {
    }

    int Rate() const override { return m_rate; }

    bool Read(int16_t* out, size_t count) override
    {
        m_pacer.Wait(count, m_rate);
        for (size_t i = 0; i < count; ++i) {
            // The wrap can fall inside a block: a looped file of 3 samples fills a block of 5 as 0
            // 1 2 0 1. Without the loop the rest is silence, and the stream does not end.
            if (m_pos >= m_samples.size() && m_loop && !m_samples.empty())
                m_pos = 0;
            out[i] = m_pos < m_samples.size() ? m_samples[m_pos++] : int16_t(0);
        }
        m_room.Mix(out, count);
        return true;
    }

private:
    std::vector<int16_t> m_samples;
    size_t m_pos = 0;
    int m_rate;
    bool m_loop;
    RoomMixer m_room;
    RealtimePacer m_pacer;
};

// Raw s16le samples from a FIFO, never waiting for a writer: whatever has not
// arrived in time is silence.
class FifoSourceStream : public CaptureStream
{
public:
    FifoSourceStream(const std::string& path, int rate, std::shared_ptr<EchoRoom> room)
        : m_rate(rate)
        , m_room(std::move(room), rate)
    {
        // With O_NONBLOCK, opening a FIFO for reading returns at once even when nobody writes to
        // it. If the open fails, m_fd stays -1 and the stream delivers silence plus the room's
        // echo.
        m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    ~FifoSourceStream() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int Rate() const override { return m_rate; }

    bool Read(int16_t* out, size_t count) override
    {
        // Waiting comes before reading, so that samples written meanwhile still make it into this
        // block.
        m_pacer.Wait(count, m_rate);
        // No more than one block is taken; what a fast writer sent beyond that stays in the FIFO
        // for later calls. The descriptor stays open when a writer leaves, so a new one is heard
        // at a later read.
        const size_t want = count * 2;
        while (m_fd >= 0 && m_bytes.size() < want) {
            uint8_t buf[4096];
            const ssize_t n = ::read(m_fd, buf, std::min(sizeof buf, want - m_bytes.size()));
            if (n > 0) {
                m_bytes.insert(m_bytes.end(), buf, buf + n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // no writer yet, writer gone, or nothing more for now
        }
        // Only whole samples count. With 5 bytes there are 2 samples, and the fifth byte stays in
        // m_bytes as the low half of the next one.
        const size_t have = std::min(m_bytes.size() / 2, count);
        // Traced: sound that comes after a pause (a talker's onset).
        if (have > 0 && !m_hadSound)
            voicetrace::Mark("fifo", 0, uint32_t(have));
        m_hadSound = have > 0;
        for (size_t i = 0; i < have; ++i)
            out[i] = int16_t(uint16_t(m_bytes[2 * i] | (m_bytes[2 * i + 1] << 8)));
        std::fill(out + have, out + count, int16_t(0));
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + long(have * 2));
        m_room.Mix(out, count);
        return true;
    }

private:
    int m_fd = -1;
    int m_rate;
    std::vector<uint8_t> m_bytes;
    bool m_hadSound = false;
    RoomMixer m_room;
    RealtimePacer m_pacer;
};

// A speaker that sounds a block the moment it gets it: the block goes into
// the file at once, and the next is taken when this one has been heard. (A
// block held back for its own length first would be one frame of delay that
// no speaker has.)
class WavSinkStream : public PlaybackStream
{
public:
    WavSinkStream(const std::string& path, std::shared_ptr<EchoRoom> room, bool traced)
        : m_room(std::move(room))
        , m_traced(traced)
    {
        // A file that cannot be opened is reported but does not stop playback: the stream still
        // feeds the room and keeps time.
        if (!m_writer.Open(path, kSampleRate))
            std::fprintf(stderr, "audio kit: cannot write %s\n", path.c_str());
    }

    int Rate() const override { return kSampleRate; }

    bool Write(const int16_t* samples, size_t count) override
    {
        // Traced: which samples of the file sounded when.
        if (m_traced)
            voicetrace::Mark("sink", 0, m_written);
        m_writer.Write(samples, count);
        m_written += uint32_t(count);
        // Fed before the wait, so that the echo's delay runs from the moment the block starts to
        // sound. In lockstep this call can itself block until the capture catches up.
        if (m_room)
            m_room->Played(samples, count);
        m_pacer.Wait(count, kSampleRate);
        return true;
    }

private:
    WavWriter m_writer;
    std::shared_ptr<EchoRoom> m_room;
    RealtimePacer m_pacer;
    const bool m_traced;
    // Samples written before the current block, which is the block's position in the file for the
    // trace.
    uint32_t m_written = 0;
};

} // namespace

// Streams get their own shared_ptr to the room, so it lives on while one of them is open. Without
// a room the pointer is null and both sides skip the echo.
FileBackend::FileBackend(DeviceConfig config)
    : m_config(std::move(config))
{
    if (m_config.room)
        m_room = std::make_shared<EchoRoom>(m_config.roomDelayMs, m_config.roomGain, m_config.roomLockstep);
}

FileBackend::~FileBackend() = default;

std::vector<DeviceInfo> FileBackend::Devices(DeviceDirection direction)
{
    const auto& entries = direction == DeviceDirection::Capture ? m_config.capture : m_config.playback;
    std::vector<DeviceInfo> out;
    // The order of the entries is kept, as the position in this list is the index the open calls
    // take.
    for (const auto& s : entries)
        out.push_back({s.name, s.path});
    return out;
}

std::unique_ptr<CaptureStream> FileBackend::OpenCapture(int index)
{
    if (m_config.capture.empty())
        return NullBackend::SilentCapture(kSampleRate);
    // An index out of range falls back to the first device instead of failing.
    if (index < 0 || size_t(index) >= m_config.capture.size())
        index = 0;
    const FileDeviceEntry& entry = m_config.capture[size_t(index)];
    if (entry.fifo)
        return std::make_unique<FifoSourceStream>(entry.path, entry.rate > 0 ? entry.rate : kSampleRate, m_room);
    WavReader wav;
    if (!wav.Load(entry.path)) {
        std::fprintf(stderr, "audio kit: %s\n", wav.Error().c_str());
        // An unreadable WAV still gives a working stream: no samples means silence, with the echo
        // mixed in.
        return std::make_unique<WavSourceStream>(std::vector<int16_t>(), kSampleRate, false, m_room);
    }
    return std::make_unique<WavSourceStream>(wav.Samples(), wav.SampleRate(), entry.loop, m_room);
}

std::unique_ptr<PlaybackStream> FileBackend::OpenPlayback(int index)
{
    if (m_config.playback.empty())
        return NullBackend::DiscardPlayback(kSampleRate);
    if (index < 0 || size_t(index) >= m_config.playback.size())
        index = 0;
    return std::make_unique<WavSinkStream>(m_config.playback[size_t(index)].path, m_room, true);
}

std::unique_ptr<PlaybackStream> FileBackend::OpenPromptPlayback()
{
    if (m_config.playback.empty() || m_config.playback[0].promptPath.empty())
        return NullBackend::DiscardPlayback(kSampleRate);
    // Prompts use the first playback device's file whichever device is open. They get no room, so
    // they do not come back as echo, and no trace, whose "sink" marks would mix with those of the
    // main sink.
    return std::make_unique<WavSinkStream>(m_config.playback[0].promptPath, nullptr, false);
}

} // namespace audiokit
