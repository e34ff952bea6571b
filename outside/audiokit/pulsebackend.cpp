/*
 * Lists devices and opens voice and prompt streams on a PulseAudio server. Questions to the server
 * go through a PulseQuery, which connects, runs its own main loop until the answer callbacks have
 * filled the caller's objects, and disconnects. Audio itself uses the blocking simple API, with a
 * separate connection for each stream. A device index is turned into a server name by listing the
 * devices, and an empty name means the server's default. When a stream cannot be opened, a silent
 * or discarding one of the same rate takes its place, so callers get a stream either way.
 */
#include "outside/audiokit/pulsebackend.h"

#include "outside/audiokit/nullbackend.h"

#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdio>

namespace audiokit {

namespace {

// Both directions and the fallback streams use this one rate; callers learn it from Rate() and
// convert to and from it.
constexpr int kStreamRate = 48000;
constexpr auto kServerTimeout = std::chrono::milliseconds(2000);
constexpr char kAppName[] = "Oxu";

// One short-lived connection to the server for a question; every wait is
// bounded by kServerTimeout.
class PulseQuery
{
public:
    PulseQuery()
    {
        m_loop = pa_mainloop_new();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), kAppName);
        // NOAUTOSPAWN makes a missing server a plain failure instead of starting one just for the
        // question. On any early return m_ready stays false.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + kServerTimeout;
        while (std::chrono::steady_clock::now() < until) {
            const pa_context_state_t st = pa_context_get_state(m_context);
            if (st == PA_CONTEXT_READY) {
                m_ready = true;
                return;
            }
            // A failed or terminated context will not recover, so there is no point in waiting out
            // the deadline.
            if (!PA_CONTEXT_IS_GOOD(st))
                return;
            pa_mainloop_iterate(m_loop, 0, nullptr);
            // The timeout is in microseconds: polling sleeps 50 ms at most, so the deadline is
            // looked at again even when the server says nothing.
            pa_mainloop_prepare(m_loop, 50 * 1000);
            pa_mainloop_poll(m_loop);
            pa_mainloop_dispatch(m_loop);
        }
    }

    ~PulseQuery()
    {
        // The context goes before the loop, whose API it was created with and still uses while
        // disconnecting.
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_mainloop_free(m_loop);
    }

    bool Ready() const { return m_ready; }

    // Runs the loop until `op` is done or the time is up.
    void Wait(pa_operation* op)
    {
        // The library returns no operation when a request could not be sent; the caller's object
        // then keeps its initial, empty state.
        if (!op)
            return;
        const auto until = std::chrono::steady_clock::now() + kServerTimeout;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && std::chrono::steady_clock::now() < until) {
            pa_mainloop_prepare(m_loop, 50 * 1000);
            pa_mainloop_poll(m_loop);
            pa_mainloop_dispatch(m_loop);
        }
        // After a timeout the cancel keeps a late answer from running the callback in a later turn
        // of the loop. For a finished operation it changes nothing.
        pa_operation_cancel(op);
        pa_operation_unref(op);
    }

    pa_context* Context() const { return m_context; }

private:
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
};

// The server's default sink and source, by name.
struct ServerDefaults
{
    std::string sink;
    std::string source;
};

// Copies the names, since the info structure is valid only during the callback. A server without a
// default leaves an empty string.
void OnServer(pa_context*, const pa_server_info* info, void* user)
{
    auto* defaults = static_cast<ServerDefaults*>(user);
    if (!info)
        return;
    defaults->sink = info->default_sink_name ? info->default_sink_name : "";
    defaults->source = info->default_source_name ? info->default_source_name : "";
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user)
{
    // Called once for each source and a last time with eol set and no info. Monitor sources, which
    // repeat what a sink plays, are left out so that only real inputs are offered.
    if (eol || !info || info->monitor_of_sink != PA_INVALID_INDEX)
        return;
    static_cast<std::vector<DeviceInfo>*>(user)->push_back(
        {info->description ? info->description : info->name, info->name});
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user)
{
    if (eol || !info)
        return;
    // The description is the name shown, with the technical name as a substitute; the technical
    // name is also the id that opens the device.
    static_cast<std::vector<DeviceInfo>*>(user)->push_back(
        {info->description ? info->description : info->name, info->name});
}

pa_sample_spec SampleFormat()
{
    pa_sample_spec format;
    format.format = PA_SAMPLE_S16LE;
    format.rate = kStreamRate;
    format.channels = 1;
    return format;
}

// 20 ms fragments keep a blocked read or write short, so Stop is prompt.
pa_buffer_attr Attributes()
{
    // In bytes: 48000 / 50 = 960 samples of 2 bytes, so 1920. The playback target of three
    // fragments is 5760 bytes, or 60 ms; fragsize counts for recording only, and uint32_t(-1)
    // leaves a value to the server.
    const uint32_t fragment = kStreamRate / 50 * 2;
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = fragment * 3;
    attr.prebuf = uint32_t(-1);
    attr.minreq = fragment;
    attr.fragsize = fragment;
    return attr;
}

class PulseCaptureStream : public CaptureStream
{
public:
    explicit PulseCaptureStream(pa_simple* s) : m_simple(s) {}
    ~PulseCaptureStream() override { pa_simple_free(m_simple); }
    int Rate() const override { return kStreamRate; }
    bool Read(int16_t* samples, size_t count) override
    {
        int err = 0;
        // The API counts bytes, and a mono 16-bit sample has two. The call blocks until the whole
        // buffer is filled or the stream fails.
        return pa_simple_read(m_simple, samples, count * 2, &err) >= 0;
    }

private:
    pa_simple* m_simple;
};

class PulsePlaybackStream : public PlaybackStream
{
public:
    explicit PulsePlaybackStream(pa_simple* s) : m_simple(s) {}
    ~PulsePlaybackStream() override
    {
        int err = 0;
        // Waits until the server has played what is still queued; freeing at once would cut off
        // the end of a prompt. Closing a playback stream therefore blocks for that time.
        pa_simple_drain(m_simple, &err);
        pa_simple_free(m_simple);
    }
    int Rate() const override { return kStreamRate; }
    bool Write(const int16_t* samples, size_t count) override
    {
        int err = 0;
        return pa_simple_write(m_simple, samples, count * 2, &err) >= 0;
    }

private:
    pa_simple* m_simple;
};

pa_simple* OpenSimple(pa_stream_direction_t dir, const std::string& device, const char* streamName)
{
    const pa_sample_spec format = SampleFormat();
    const pa_buffer_attr attr = Attributes();
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, kAppName, dir, device.empty() ? nullptr : device.c_str(), streamName,
                                 &format, nullptr, &attr, &err);
    if (!s)
        std::fprintf(stderr, "audio kit: pulse stream failed: %s\n", pa_strerror(err));
    return s;
}

} // namespace

// Connects once just to learn whether a server answers, and gives null if none does. That
// connection closes on return; later calls make their own.
std::unique_ptr<PulseBackend> PulseBackend::Connect()
{
    PulseQuery query;
    if (!query.Ready())
        return nullptr;
    return std::unique_ptr<PulseBackend>(new PulseBackend());
}

std::vector<DeviceInfo> PulseBackend::Devices(DeviceDirection direction)
{
    std::vector<DeviceInfo> devices;
    PulseQuery query;
    if (!query.Ready())
        return devices;
    ServerDefaults defaults;
    query.Wait(pa_context_get_server_info(query.Context(), &OnServer, &defaults));
    if (direction == DeviceDirection::Capture)
        query.Wait(pa_context_get_source_info_list(query.Context(), &OnSource, &devices));
    else
        query.Wait(pa_context_get_sink_info_list(query.Context(), &OnSink, &devices));
    // Without real devices there is no default entry either, so an empty list means nothing to
    // choose from.
    if (devices.empty())
        return devices;
    // First the system's default device, whichever it is when a stream
    // opens; it is named after the device that is the default now.
    const std::string& current = direction == DeviceDirection::Capture ? defaults.source : defaults.sink;
    // With a default sink described as "Speakers" the first entry reads "Default (Speakers)" and
    // Speakers follows again under its own index. If the default is not in the list, as with a
    // monitor source, it stays "Default".
    std::string shown = "Default";
    for (const DeviceInfo& d : devices) {
        if (d.id == current) {
            shown += " (" + d.name + ")";
            break;
        }
    }
    // The empty id at index 0 is what makes OpenSimple pass a null device and so follow the
    // server's default.
    std::vector<DeviceInfo> out {{shown, std::string()}};
    out.insert(out.end(), devices.begin(), devices.end());
    return out;
}

std::string PulseBackend::DeviceId(DeviceDirection direction, int index)
{
    // Zero and negative indexes mean the default and need no question to the server. Others are
    // looked up in a freshly fetched list, and one past its end also falls back to the default.
    if (index <= 0)
        return {};
    const auto devices = Devices(direction);
    return size_t(index) < devices.size() ? devices[size_t(index)].id : std::string();
}

std::unique_ptr<CaptureStream> PulseBackend::OpenCapture(int index)
{
    if (pa_simple* s = OpenSimple(PA_STREAM_RECORD, DeviceId(DeviceDirection::Capture, index), "voice capture"))
        return std::make_unique<PulseCaptureStream>(s);
    return NullBackend::SilentCapture(kStreamRate);
}

std::unique_ptr<PlaybackStream> PulseBackend::OpenPlayback(int index)
{
    if (pa_simple* s = OpenSimple(PA_STREAM_PLAYBACK, DeviceId(DeviceDirection::Playback, index), "voice"))
        return std::make_unique<PulsePlaybackStream>(s);
    return NullBackend::DiscardPlayback(kStreamRate);
}

std::unique_ptr<PlaybackStream> PulseBackend::OpenPromptPlayback()
{
    // Prompts take no index: the empty device name sends them to the server's default sink.
    if (pa_simple* s = OpenSimple(PA_STREAM_PLAYBACK, std::string(), "prompt"))
        return std::make_unique<PulsePlaybackStream>(s);
    return NullBackend::DiscardPlayback(kStreamRate);
}

} // namespace audiokit
