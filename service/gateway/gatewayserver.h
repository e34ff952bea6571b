// The gateway server of the stand-in: takes the card check (message 7) on
// its TCP port and answers with the node list (message 8: one tag-135 item
// with the probe group and every configured node). The connection stays
// open until the caller closes it. Runs on the thread that starts it, on its
// own simple-call main object.
#pragma once

#include "interfaces/iwendmarksimplecall.h"
#include "service/gateway/gatewayoptions.h"

#include <QString>

class GatewayEventLog;
class SimpleCallBinding;

class GatewayServer : public IWendmarkSimpleCallback, public IWendmarkSimpleCallConnectionAboutCallback
{
public:
    GatewayServer(const GatewayOptions& options, SimpleCallBinding& binding, GatewayEventLog& log);
    virtual ~GatewayServer();
    bool Start(QString* error);

    // IWendmarkSimpleCallback
    int FuncCommNewSessionPreparedOK(int, int, int, int, int, int, IWendmarkSimpleCallSessionAboutSendComponent*) override
    {
        return 0;
    }
    int FuncCommSessionClosed(int, int, int, int, int, int) override { return 0; }
    int FuncCommConnectionClosed(int nKey1, int nKey2, int nReason) override;
    // IWendmarkSimpleCallConnectionAboutCallback
    int FuncCommConnectionData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot, uint32_t, uint16_t) override;

private:
    const GatewayOptions& m_options;
    SimpleCallBinding& m_binding;
    GatewayEventLog& m_log;
    IWendmarkSimpleCall* m_pObject = nullptr;
    IWendmarkSimpleCallConnectionAboutSendComponent* m_pSend = nullptr;
};
