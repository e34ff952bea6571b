/*
 * Warns once per run when a call starts without a microphone or a speaker. The check may run on
 * any thread: it reads the device counts there, claims the single warning through an atomic flag
 * and hands two booleans to the GUI thread, which makes the text and shows the box.
 */
#include "client/calls/sounddevicenotice.h"

#include "client/shell/widgets/messagewindow.h"
#include "interfaces/isoundmgr.h"

#include <QCoreApplication>

#include <atomic>

namespace {
std::atomic<bool> g_told{false};
// Not atomic, unlike the flag: Box() creates it without a lock, so it belongs to the GUI thread.
MessageWindow* g_box = nullptr;
} // namespace

bool SoundDeviceNotice::HasDevices(ISoundMgr* mgr)
{
    return mgr && mgr->GetRecordDeviceCount() > 0 && mgr->GetPlaybackDeviceCount() > 0;
}

// Both missing is tested first; otherwise the microphone text would hide that the speaker is
// missing too.
QString SoundDeviceNotice::Text(bool noMicrophone, bool noSpeaker)
{
    if (noMicrophone && noSpeaker)
        return tr("No sound device was found: calls have no sound. Start a sound server (PulseAudio or PipeWire) "
                  "or connect a microphone and a speaker.");
    if (noMicrophone)
        return tr("No microphone was found: in calls the other side hears nothing. Connect a microphone or make "
                  "one available in the sound server (PulseAudio or PipeWire).");
    if (noSpeaker)
        return tr("No speaker was found: calls and rings cannot be heard. Connect a speaker or make one available "
                  "in the sound server (PulseAudio or PipeWire).");
    return {};
}

// The devices are tested before the exchange, so a call with working sound does not use up the
// warning. Of two threads that arrive together, one gets false from the exchange and goes on.
void SoundDeviceNotice::CheckAtCallStart(ISoundMgr* mgr)
{
    if (HasDevices(mgr) || g_told.exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    const bool noMicrophone = !mgr || mgr->GetRecordDeviceCount() <= 0;
    const bool noSpeaker = !mgr || mgr->GetPlaybackDeviceCount() <= 0;
    // Runs at once on the GUI thread, queued from any other; the text is
    // made there, in the language in use.
    QMetaObject::invokeMethod(app, [noMicrophone, noSpeaker] { Show(Text(noMicrophone, noSpeaker)); });
}

MessageWindow* SoundDeviceNotice::Box()
{
    if (!g_box)
        g_box = new MessageWindow();
    return g_box;
}

bool SoundDeviceNotice::Told()
{
    return g_told.load();
}

void SoundDeviceNotice::ForgetTold()
{
    g_told = false;
}

void SoundDeviceNotice::Show(const QString& text)
{
    MessageWindow* box = Box();
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
}
