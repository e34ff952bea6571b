// One call node of the gateway stand-in: takes call requests over TCP on its
// port, checks the card, plays the scenario the numbering plan gives the
// number (messages 46, 12, 15, 16, or closing the connection), logs DTMF and
// hang-ups, and on its port + 1000 (UDP) answers probes (with the configured
// value, delay and drop rate) and carries each call's voice session.
// The call port is a stand-alone kernel server of its own (application data
// of the simple-call type, as the library would carry it) so that it admits
// as the service's ports do: a caller with a valid card is vouched for.
// Probes and voice run on its own simple-call main object. Runs on the
// thread that starts it.
#pragma once

#include "interfaces/iwendmarksimplecall.h"
#include "outside/corelogic/alonechannel.h"
#include "outside/corelogic/commkernelhost.h"
#include "service/admissionrules.h"
#include "service/gateway/gatewayoptions.h"
#include "service/gateway/nodecall.h"

#include <QHash>

#include <QObject>
#include <QRandomGenerator>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class CardBook;
class GatewayEventLog;
class NumberingPlan;
class SimpleCallBinding;

class IBaseCommItemFuncComponent;

class CallNode : public IWendmarkSimpleCallback, public IWendmarkSimpleCallSessionAboutCallback
{
public:
    struct Shared {
        const GatewayOptions* options = nullptr;
        SimpleCallBinding* binding = nullptr;
        GatewayEventLog* log = nullptr;
        const NumberingPlan* plan = nullptr;
        CardBook* cards = nullptr;
        const std::vector<int16_t>* prompt = nullptr;
        // The call port's admission rules.
        AdmissionRules admission;
        // Called when a call at this node has ended.
        std::function<void()> onCallEnded;
    };

    CallNode(int index, const NodeOptions& node, const Shared& shared);
    virtual ~CallNode();
    bool Start(QString* error);

    // IWendmarkSimpleCallback
    int FuncCommNewSessionPreparedOK(int nSessionKey, int, int, int, int, int nResult,
        IWendmarkSimpleCallSessionAboutSendComponent* pSend) override;
    int FuncCommSessionClosed(int nSessionKey, int, int, int, int, int nReason) override;
    int FuncCommConnectionClosed(int, int, int) override { return 0; }
    // IWendmarkSimpleCallSessionAboutCallback: the probe session
    int FuncCommSessionMemberEvent(int, int, int, int, int) override { return 0; }
    int FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int nSenderUnitType, int nSenderClusterID,
        int nSenderUnitID, int) override;

private:
    bool ListenForCalls(QString* error);
    // The call messages, and the call port's closed connections.
    void OnCallData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot);
    void OnCallConnectionClosed(int nConnection, int nMark);
    // The caller's address as text (empty when unknown).
    QString PeerAddress(int peerSlot);
    void OnCallRequest(int peerSlot, const uint8_t* data, uint32_t length);
    // The rest of a call request once its card is checked.
    void OnCardChecked(int peerSlot, int session, const QString& card, const QString& number, bool showsNumber,
        int result);
    // The connection's card check, if any, is no longer wanted.
    void WithdrawCheck(int peerSlot);
    void OnDtmf(int peerSlot, const uint8_t* data, uint32_t length);
    void OnHangUp(int peerSlot, const uint8_t* data, uint32_t length);
    void PlayScenario(NodeCall& call);
    void Answer(int peerSlot, int answered);
    // Decodes a peer's message; a malformed one is logged and false.
    template <typename Message>
    bool DecodeFromPeer(int peerSlot, const uint8_t* data, uint32_t length, Message* m);
    void SendToPeer(int peerSlot, const std::vector<uint8_t>& message, QJsonObject logged);
    void CloseNodeConnection();
    void EndCall(int peerSlot, const QString& why);
    void Log(const QString& event, QJsonObject fields = {});

    const int m_nIndex;
    const NodeOptions m_node;
    const Shared m_shared;
    QObject m_timers;
    QRandomGenerator m_random;
    IWendmarkSimpleCall* m_pObject = nullptr;
    CommKernelHost m_callKernel;
    AloneChannel m_callChannel;
    IBaseCommItemFuncComponent* m_pCalls = nullptr;
    int m_nCallsIndex = -1, m_nCallsCheck = -1;
    // The card each connected call holds, by peer slot.
    QHash<int, QString> m_cards;
    // The card check under way, by peer slot: one per connection.
    QHash<int, quint64> m_checking;
    int m_nVoiceKey1 = -1, m_nVoiceKey2 = -1;
    IWendmarkSimpleCallSessionAboutSendComponent* m_pProbeSession = nullptr;
    std::map<int, std::unique_ptr<NodeCall>> m_calls; // by peer slot
    int m_nNextSessionNumber = 1;
    int m_nNextStreamID = 2001;
};
