#include "client/calls/sounddevicenotice.h"

#include "client/shell/widgets/messagewindow.h"
#include "interfaces/isoundmgr.h"

#include <QCoreApplication>

#include <atomic>

namespace {
std::atomic<bool> g_told{false};
MessageWindow* g_box = nullptr;
} // namespace

bool SoundDeviceNotice::HasDevices(ISoundMgr* mgr)
{
    return mgr && mgr->GetRecordDeviceCount() > 0 && mgr->GetPlaybackDeviceCount() > 0;
}

QString SoundDeviceNotice::Text()
{
    return tr("No sound device was found: calls have no sound. Start a sound server (PulseAudio or PipeWire) "
              "or connect a microphone and a speaker.");
}

void SoundDeviceNotice::CheckAtCallStart(ISoundMgr* mgr)
{
    if (HasDevices(mgr) || g_told.exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Runs at once on the GUI thread, queued from any other.
    QMetaObject::invokeMethod(app, [] { Show(); });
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

void SoundDeviceNotice::Show()
{
    MessageWindow* box = Box();
    box->SetType(0);
    box->SetText(Text());
    box->ShowMessage();
}
