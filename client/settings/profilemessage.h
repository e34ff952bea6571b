// The profile window's pages tell the user an outcome through the client's
// one shared message box; some also play the error sound with it. The sound
// player is handed in by the main window (tests hand in a recorder); without
// one nothing is heard. GUI thread.
#pragma once

#include <QString>

#include <functional>

class ProfileMessage
{
public:
    using SoundPlayer = std::function<void(const QString&)>;

    static constexpr const char* ERROR_SOUND = "sound/error.wav";

    static void SetSoundPlayer(SoundPlayer player);
    // Information box with `text`; with `sound` the error sound plays too.
    static void Show(const QString& text, bool sound);
    static void PlayErrorSound();
    // Hides the shared box when it is shown (a page hidden with it open).
    static void Hide();
};
