// Helpers of the sound manager tests: the library's folder, a recording
// callback and decoding of recorded packets.
#pragma once

#include "interfaces/isoundmgr.h"
#include "outside/audiokit/voicedecoder.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soundmgrtest {

// Collects the packets of the record channel, on the kit's thread.
class Recorder : public I_soundmgr_callback
{
public:
    void OnRecordedData(const void* data, int length) override
    {
        std::lock_guard lock(mutex);
        if (inCallback.exchange(true))
            overlapping = true;
        threadId = std::this_thread::get_id();
        const auto* p = static_cast<const uint8_t*>(data);
        packets.emplace_back(p, p + length);
        ++count;
        inCallback = false;
    }
    void Reserved(int, int) override {}

    std::vector<std::vector<uint8_t>> Packets()
    {
        std::lock_guard lock(mutex);
        return packets;
    }

    std::mutex mutex;
    std::vector<std::vector<uint8_t>> packets;
    std::atomic<int> count {0};
    std::atomic<bool> inCallback {false};
    bool overlapping = false;
    std::thread::id threadId;
};

// Where the sound manager library under test lies.
inline std::string LibDir()
{
#ifdef SOUNDMGR_TEST_LIB_DIR
    return SOUNDMGR_TEST_LIB_DIR;
#else
    const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
    return dir ? dir : ".";
#endif
}

inline std::vector<int16_t> DecodeAll(const std::vector<std::vector<uint8_t>>& packets)
{
    audiokit::VoiceDecoder d;
    std::vector<int16_t> pcm;
    for (const auto& p : packets)
        d.DecodePacket(p.data(), p.size(), pcm);
    return pcm;
}

} // namespace soundmgrtest
