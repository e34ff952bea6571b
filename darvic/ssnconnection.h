// A TCP connection of the IP-call module to the gateway server or a call
// node, over a simple-call main object: data and closing arrive on the
// call's thread and go to the call logic. After Close, or once the owner
// is cleared, nothing more reaches the owner.
#pragma once

#include "darvic/issnsink.h"
#include "interfaces/iwendmarksimplecall.h"

#include <mutex>
#include <string>

namespace darvic {

class CSsnConnection : public IWendmarkSimpleCallConnectionAboutCallback, public IWendmarkSimpleCallback
{
public:
    CSsnConnection(IWendmarkSimpleCall* mainObject, ISsnSink* owner);
    virtual ~CSsnConnection();
    CSsnConnection(const CSsnConnection&) = delete;
    CSsnConnection& operator=(const CSsnConnection&) = delete;

    // Connects (first checking, within a short time, that the peer takes
    // connections, so an unreachable address never holds the caller long).
    int Connect(const std::u16string& address, int port);
    // -1 without data or connection; otherwise the library's result.
    int Send(const uint8_t* data, int length);
    void Close();
    virtual void CloseAll() { Close(); }
    // Nothing more is reported after this.
    void Mute();

    // IWendmarkSimpleCallConnectionAboutCallback
    int FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int, uint32_t, uint16_t) override;
    // IWendmarkSimpleCallback
    int FuncCommNewSessionPreparedOK(int, int, int, int, int, int, IWendmarkSimpleCallSessionAboutSendComponent*) override
    {
        return 0;
    }
    int FuncCommSessionClosed(int, int, int, int, int, int) override { return 0; }
    int FuncCommConnectionClosed(int nKey1, int nKey2, int nReason) override;

    // Longest wait for a peer to take a connection.
    static constexpr int CONNECT_CHECK_MS = 1500;

protected:
    // The connection was lost (not closed by us).
    virtual void OnClosed(ISsnSink* owner) = 0;

    std::recursive_mutex m_lock;
    IWendmarkSimpleCall* m_pMainObject;
    ISsnSink* m_pOwner;
    IWendmarkSimpleCallConnectionAboutSendComponent* m_pSend = nullptr;
    int m_nKey1 = -1;
    int m_nKey2 = -1;
};

} // namespace darvic
