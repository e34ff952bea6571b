// The IP-call module's connection to the chosen call node and the call's
// voice session to it. Voice received goes to the call logic at once on a
// kernel thread; recorded voice is sent from the audio kit's thread.
#pragma once

#include "darvic/iudpsink.h"
#include "darvic/ssnconnection.h"
#include "darvic/ssnsvrudp.h"

#include <atomic>
#include <memory>

namespace darvic {

class CSsnNode : public CSsnConnection, public IUDPSink
{
public:
    CSsnNode(IWendmarkSimpleCall* connectionObject, IWendmarkSimpleCall* voiceObject, ISsnSink* owner);
    ~CSsnNode() override;

    int Connect(const std::u16string& address, int port);
    // Requests the voice session to the node; 0, or -1.
    int OpenVoice(int groupID, int streamID);
    int SendVoice(const uint8_t* data, int length);
    // Closes the voice session and the connection.
    void CloseAll() override;

    // IUDPSink
    void OnUDPData(const uint8_t* data, int length) override;
    void OnUDPSessionReady(int result) override;

protected:
    void OnClosed(ISsnSink* owner) override;

private:
    IWendmarkSimpleCall* m_pVoiceObject;
    std::atomic<ISsnSink*> m_pVoiceOwner;
    std::u16string m_address;
    int m_nPort = 0;
    std::unique_ptr<CSsnSvrUDP> m_voice;
};

} // namespace darvic
