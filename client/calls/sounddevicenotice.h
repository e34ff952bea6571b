// Tells the user, once per run, that a call started without a microphone or
// a speaker (no sound server, or none of the devices), naming which is
// missing. Its own information box, so that a question open in the shared
// box is never replaced. The Audio page's hint says the same.
#pragma once

#include <QObject>
#include <QString>

class ISoundMgr;
class MessageWindow;

class SoundDeviceNotice : public QObject
{
    Q_OBJECT
public:
    // Any thread: the device lists are read at once, the box is shown on the
    // GUI thread. A null sound manager has no devices.
    static void CheckAtCallStart(ISoundMgr* mgr);
    static bool HasDevices(ISoundMgr* mgr);
    // The text for what is missing; empty when neither is.
    static QString Text(bool noMicrophone, bool noSpeaker);

    // The box (created on first use) and whether this run has told already.
    static MessageWindow* Box();
    static bool Told();
    // Tests start every case as a fresh run.
    static void ForgetTold();

private:
    static void Show(const QString& text);
};
