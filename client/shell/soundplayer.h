// Plays the client's prompt sounds (WAV files: new message, shake, error,
// ring, key tones) through the audio kit's prompt player, loaded from the
// program folder at the first sound. Without the kit or a sound device
// nothing is heard and nothing is reported; a missing file is a warning in
// the log (Qt's message handler, the client's log), once a file. GUI thread;
// the kit plays on a thread of its own.
#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Library;
}

class SoundPlayer
{
public:
    SoundPlayer();
    // Ends every prompt still playing.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // A relative path ("sound/error.wav", "./sound/x.wav") is taken from
    // the program folder.
    void Play(const QString& path, bool loop = false);
    void StopAll();
    // The player as the managers take it; valid while this object lives.
    std::function<void(const QString&)> Player();

private:
    bool Load();

    std::unique_ptr<platform::Library> m_kit;
    bool m_tried = false;
    void* m_play = nullptr;
    void* m_stop = nullptr;
    QSet<QString> m_missing;
};
