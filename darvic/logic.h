// The IP-call logic: one telephone call through the gateway, from the card
// check over the node choice and the call request to the voice and the
// hang-up, every step reported as an event. It runs on the thread that
// called Start (which runs a Qt event loop); voice arrives on a kernel
// thread and recorded voice on the audio kit's thread.
#pragma once

#include "darvic/checknode.h"
#include "darvic/darviccommand.h"
#include "darvic/ichecknode.h"
#include "darvic/issnsink.h"
#include "darvic/ssnholder.h"
#include "interfaces/idarvicsink.h"
#include "interfaces/isoundmgr.h"
#include "platform/libraryloader.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>

namespace darvic {

class CLogic : public QObject, public ISsnSink, public I_soundmgr_callback, public ICheckNode
{
public:
    CLogic();
    ~CLogic() override;

    int StartCall(DarvicOwnerWindow owner, const char16_t* command, IDarvicSink* sink);
    int SendDTMF(const char16_t* digits);
    void StopCall();
    bool IsConnected() const { return m_bConnected; }

    // ISsnSink
    void OnServerMessage(const uint8_t* data, int length) override;
    void OnVoiceData(const uint8_t* data, int length) override;
    void OnServerClosed() override;
    void OnNodeClosed() override;
    void OnVoiceSessionCreated(int result) override;
    // I_soundmgr_callback (the audio kit's thread)
    void OnRecordedData(const void* data, int length) override;
    void Reserved(int, int) override {}
    // ICheckNode
    void OnBestNodeChosen(const char16_t* address, int port) override;

private:
    // The sound manager in use: borrowed from the sink, or loaded by us.
    struct SoundHolder {
        platform::Library library;
        ISoundMgr* sound = nullptr;
        bool owner = false;
    };

    void Event(int code, bool withText = true);
    void EndTowardsCaller();
    void MakeSound();
    void ReleaseSound();
    void StopSound();

    DarvicCommand::Call m_call;
    int m_nServerPort = 0;
    CSsnHolder m_sessions;
    std::unique_ptr<SoundHolder> m_sound; // guarded by m_soundLock
    std::mutex m_soundLock;
    int m_nSessionNumber = 0;
    DarvicOwnerWindow m_owner = nullptr;
    IDarvicSink* m_pSink = nullptr;
    std::atomic<bool> m_bConnected { false };
    CheckNode m_checker;
};

} // namespace darvic
