// What the communication manager shows or plays for the user, behind one
// small interface so that tests can record it and the windows can change
// without touching the manager.
#pragma once

#include <QString>

class ICommNotices
{
public:
    virtual ~ICommNotices() = default;

    // The shared information box (not modal to the caller, returns at once).
    virtual void ShowMessage(const QString& text) = 0;
    // The broadcast pop-up: created on first use, content replaced each time.
    virtual void ShowBroadcast(const QString& html) = 0;
    // Deletes the broadcast pop-up (at every logout); harmless without one.
    virtual void CloseBroadcast() = 0;
    // Plays a WAV file once, without waiting.
    virtual void PlaySound(const QString& path) = 0;
    // The chat history's contact tree reloads its groups and friends.
    virtual void ReloadChatContacts() = 0;
};
