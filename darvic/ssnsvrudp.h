// One voice session of the IP-call module: a UDP client session of the
// simple-call library to a node's port + 1000 (the call's voice, or a probe).
// Opened and closed on the call's thread; Send may come from any thread (the
// audio kit sends recorded voice from its own); received data goes to the
// owner at once on a kernel thread.
#pragma once

#include "darvic/iudpsink.h"
#include "interfaces/iwendmarksimplecall.h"

#include <mutex>
#include <string>

namespace darvic {

class CSsnSvrUDP : public IWendmarkSimpleCallSessionAboutCallback, public IWendmarkSimpleCallback
{
public:
    CSsnSvrUDP(IUDPSink* owner, IWendmarkSimpleCall* mainObject, const std::u16string& address, int port);
    ~CSsnSvrUDP();
    CSsnSvrUDP(const CSsnSvrUDP&) = delete;
    CSsnSvrUDP& operator=(const CSsnSvrUDP&) = delete;

    // Requests the session (stream id, group id); 0, or -1.
    int Open(int streamID, int groupID);
    // -1 without data or before the session is ready; else the library's result.
    int Send(const uint8_t* data, int length);
    void Close();
    bool IsReady() const;

    // IWendmarkSimpleCallSessionAboutCallback
    int FuncCommSessionMemberEvent(int, int, int, int, int) override { return 0; }
    int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int, int, int, int) override;
    // IWendmarkSimpleCallback
    int FuncCommNewSessionPreparedOK(int nSessionKey, int nID0, int nID1, int nID2, int nID3, int nResult,
        IWendmarkSimpleCallSessionAboutSendComponent* pSend) override;
    int FuncCommSessionClosed(int, int, int, int, int, int) override { return 0; }
    int FuncCommConnectionClosed(int, int, int) override { return 0; }

private:
    IUDPSink* m_pOwner;
    std::u16string m_address;
    int m_nPort;
    IWendmarkSimpleCall* m_pMainObject;
    IWendmarkSimpleCallSessionAboutSendComponent* m_pSend = nullptr;
    mutable std::mutex m_lock;
    int m_identity[3] = { 0, 0, 0 };
    int m_sessionID[4] = { 0, 0, 0, 0 };
    bool m_bOpen = false;
};

} // namespace darvic
