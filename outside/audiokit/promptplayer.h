// Prompt sounds of the kit: WAV files played once or in a loop on the default
// playback device, several at a time, mixed. A thread plays while anything
// is playing and ends when nothing is left. Any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiokit {

class PlaybackStream;

class PromptPlayer
{
public:
    static PromptPlayer& Instance();

    // False when the file cannot be read as a WAV.
    bool Play(const std::string& path, bool loop);
    // Ends every prompt and waits for the player's thread.
    void StopAll();
    bool Playing();

private:
    struct Prompt
    {
        std::shared_ptr<const std::vector<int16_t>> samples; // 16 kHz
        size_t pos = 0;
        bool loop = false;
    };

    PromptPlayer() = default;
    void Run();

    std::mutex m_mutex;
    std::vector<Prompt> m_prompts;
    bool m_threadRunning = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace audiokit
