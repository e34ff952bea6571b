/*
 * Plays a test gateway node: it takes call requests over TCP, has their cards checked, and acts
 * out the scenario the dialled number stands for, while a UDP server carries one voice session a
 * call and answers probes. A request goes from OnCallData through OnCallRequest and the card book
 * to OnCardChecked, which refuses it or makes a NodeCall that PlayScenario drives with timers.
 * m_checking and m_calls are keyed by the caller's peer slot, and a slot is in one of them at a
 * time. EndCall is the common way out for hang-ups, closed peers and a closed node, and gives back
 * the card's place, the connection's trust and the voice session.
 */
#include "service/gateway/callnode.h"

#include "interfaces/ibasecommitemfunccomponent.h"

#include "darvic/gatewaymessages.h"
#include "service/gateway/cardbook.h"
#include "service/gateway/gatewayeventlog.h"
#include "service/gateway/numberingplan.h"
#include "service/gateway/simplecallbinding.h"
#include "service/peertrustledger.h"

#include <QDir>
#include <QHostAddress>
#include <QtEndian>
#include <QJsonArray>
#include <QTimer>

using namespace darvic::gateway;

namespace {

constexpr int NODE_UNIT_TYPE = 88;
constexpr int PROBE_SESSION_KEY = 1;
// The probe session and one voice session a call: the kernel's session
// table (and its threads) is sized for them.
constexpr int MAX_PENDING_CALLS = 16;
// 16 calls and the probe session take 17 of these 20 places, which leaves 3 spare.
constexpr int NODE_SESSIONS = MAX_PENDING_CALLS + 4;
constexpr int SESSION_MEMBERS = 64;
constexpr int PROBE_CHANNEL = 5;
// After a node-close scenario the node listens again after this pause.
constexpr int RELISTEN_MS = 500;
// A peer slot of a stand-alone server is reported with this mark.
constexpr int PEER_CLOSED_MARK = -100;
constexpr int CALL_KERNEL_CONNECTIONS = 4;
// How long a caller whose request was read is spared, unless the node says
// sooner whether its card is being checked (it says so of every frame).
constexpr int CALL_READ_MS = 60000;

QString FromU16(const std::u16string& s) { return QString::fromStdU16String(s); }

} // namespace

// The seed comes from the index and port, so nodes differ in which probes they drop, while the
// same node drops the same ones in each run: index 1 on port 5000 seeds with 12919.
CallNode::CallNode(int index, const NodeOptions& node, const Shared& shared)
    : m_nIndex(index)
    , m_node(node)
    , m_shared(shared)
    , m_random(quint32(index * 7919 + node.port))
{
}

CallNode::~CallNode()
{
    m_callKernel.Stop();
    m_calls.clear();
    m_shared.binding->Destroy(m_pObject);
}

void CallNode::Log(const QString& event, QJsonObject fields)
{
    fields.insert(QStringLiteral("node"), QStringLiteral("%1:%2").arg(m_node.address).arg(m_node.port));
    m_shared.log->Write(QStringLiteral("node"), event, fields);
}

// Opens the voice server and its probe session first and the TCP port for calls last, because
// PlayScenario attaches voice sessions with the keys got here and a call may come as soon as the
// port listens. On failure the unit object made so far is left for the destructor.
bool CallNode::Start(QString* error)
{
    m_pObject = m_shared.binding->Create(NODE_UNIT_TYPE, m_shared.options->groupID, m_nIndex + 1, NODE_SESSIONS, this, error);
    if (!m_pObject)
        return false;
    const std::u16string address = m_node.address.toStdU16String();
    const int voicePort = m_node.port + VOICE_PORT_OFFSET;
    if (m_pObject->FuncCreatePureServerConnection(
            SIMPLECALL_UDP, address.c_str(), voicePort, NODE_SESSIONS, &m_nVoiceKey1, &m_nVoiceKey2)
        != 0) {
        *error = QStringLiteral("node %1: cannot listen on UDP %1:%2").arg(m_node.address).arg(voicePort);
        return false;
    }
    if (m_pObject->FuncAttachSessionToPureServerConnection(m_nVoiceKey1, m_nVoiceKey2, PROBE_SESSION_KEY, 0, 0, 0,
            PROBE_STREAM_ID, SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, SESSION_MEMBERS, this)
        != 0) {
        *error = QStringLiteral("node %1: no probe session").arg(m_node.address);
        return false;
    }
    m_callChannel.onFrame = [this](uint32_t type, const QByteArray& payload, int slot) {
        if (type == SIMPLECALL_APPLICATION_TYPE)
            OnCallData(reinterpret_cast<const uint8_t*>(payload.constData()), uint32_t(payload.size()), slot);
    };
    // Both handlers are set before the call kernel starts, so neither a frame nor a close can come
    // while there is nobody to take it.
    m_callKernel.onConnectionClosed = [this](int, int connection, int mark) { OnCallConnectionClosed(connection, mark); };
    if (!m_callKernel.Start(CALL_KERNEL_CONNECTIONS, error) || !ListenForCalls(error))
        return false;
    Log(QStringLiteral("listening"), { { QStringLiteral("voice_port"), voicePort } });
    return true;
}

// Used at the start and again after a node-close scenario; each time there is a new connection
// object, so the admission rules have to be applied anew. The index and check number written here
// are what OnCallConnectionClosed and PeerAddress know the connection by.
bool CallNode::ListenForCalls(QString* error)
{
    const std::u16string address = m_node.address.toStdU16String();
    m_pCalls = m_callKernel.Object()->CommFuncCreateNewAloneConnection(
        1, 8, address.c_str(), m_node.port, nullptr, 0, &m_callChannel, &m_nCallsIndex, &m_nCallsCheck);
    if (!m_pCalls) {
        if (error)
            *error = QStringLiteral("node: cannot listen on TCP %1:%2").arg(m_node.address).arg(m_node.port);
        return false;
    }
    // The node says of every frame it reads whether a card check of the
    // caller is under way: meanwhile the caller does not give way.
    AdmissionRules rules = m_shared.admission;
    // Changes the node's own copy; the shared rules keep their read time.
    rules.ownerReadMs = CALL_READ_MS;
    rules.ApplyTo(m_pCalls);
    return true;
}

// An empty string means that the node is not listening or the kernel has no such peer any more;
// OnCallRequest takes it as the sign that the caller has gone.
QString CallNode::PeerAddress(int peerSlot)
{
    uint32_t address = 0;
    uint16_t port = 0;
    if (!m_pCalls
        || m_callKernel.Object()->CommFuncGetConnectionPeerAddress(m_nCallsIndex, m_nCallsCheck, peerSlot, &address, &port)
            != 0)
        return QString();
    // The kernel gives the address in network byte order and QHostAddress wants it in the host's.
    return QHostAddress(qFromBigEndian(address)).toString();
}

// The kernel's later word on a session asked for with FuncAttachSessionToPureServerConnection. A
// result other than 0 leaves a null send face. A voice session is matched to its call by stream
// ID, since that is the key it was attached with; if the call has ended meanwhile, nothing matches
// and nothing is done.
int CallNode::FuncCommNewSessionPreparedOK(int nSessionKey, int, int, int, int, int nResult,
    IWendmarkSimpleCallSessionAboutSendComponent* pSend)
{
    if (nSessionKey == PROBE_SESSION_KEY) {
        m_pProbeSession = nResult == 0 ? pSend : nullptr;
        Log(QStringLiteral("probe_session"), { { QStringLiteral("result"), nResult } });
        return 0;
    }
    for (auto& [slot, call] : m_calls) {
        if (call->StreamID() == nSessionKey) {
            call->SetVoiceSession(nResult == 0 ? pSend : nullptr);
            Log(QStringLiteral("voice_session"),
                { { QStringLiteral("stream"), nSessionKey }, { QStringLiteral("result"), nResult } });
        }
    }
    return 0;
}

int CallNode::FuncCommSessionClosed(int nSessionKey, int, int, int, int, int nReason)
{
    // Cleared so that a probe answer still waiting out its delay is not sent over a closed
    // session. The close of a voice session is just logged: its call stays until the caller hangs
    // up or a connection closes.
    if (nSessionKey == PROBE_SESSION_KEY)
        m_pProbeSession = nullptr;
    Log(QStringLiteral("session_closed"), { { QStringLiteral("key"), nSessionKey }, { QStringLiteral("reason"), nReason } });
    return 0;
}

void CallNode::OnCallConnectionClosed(int nConnection, int nMark)
{
    // With this mark the connection number is the peer's slot on the node's port, not a connection
    // of its own. The slot may have a card check or a call, so both are tried; each does nothing
    // when it finds none.
    if (nMark == PEER_CLOSED_MARK) {
        // Peers that never called close by the thousand in a flood: only a
        // caller's close is worth a line.
        if (m_calls.count(nConnection))
            Log(QStringLiteral("peer_closed"), { { QStringLiteral("peer"), nConnection } });
        WithdrawCheck(nConnection);
        EndCall(nConnection, QStringLiteral("peer closed"));
    } else if (nConnection == m_nCallsIndex && nMark == m_nCallsCheck) {
        // Index and check number must both match, so the close of another connection does not make
        // the node think it stopped listening.
        m_pCalls = nullptr;
    }
}

void CallNode::OnCallData(const uint8_t* pData, uint32_t dwLength, int nPeerSlot)
{
    // The decoders take a signed length, so a larger one is cut to INT32_MAX rather than turning
    // negative.
    const int32_t length = int32_t(std::min<uint32_t>(dwLength, INT32_MAX));
    switch (PeekType(pData, length)) {
    case MSG_CALL_REQUEST:
        OnCallRequest(nPeerSlot, pData, dwLength);
        break;
    case MSG_DTMF:
        OnDtmf(nPeerSlot, pData, dwLength);
        break;
    case MSG_HANG_UP:
        OnHangUp(nPeerSlot, pData, dwLength);
        break;
    default:
        Log(QStringLiteral("unexpected"), { { QStringLiteral("peer"), nPeerSlot },
                                              { QStringLiteral("type"), PeekType(pData, length) },
                                              { QStringLiteral("length"), qint64(dwLength) } });
        break;
    }
    // Said after the frame was handled, so that a request whose check has just begun counts as in
    // progress, while one answered at once does not.
    PeerTrustLedger::InProgress(m_pCalls, nPeerSlot, m_checking.contains(nPeerSlot));
}

// A message that does not decode is logged and gets no answer; the connection stays open and a
// call on it goes on.
template <typename Message>
bool CallNode::DecodeFromPeer(int peerSlot, const uint8_t* data, uint32_t length, Message* m)
{
    const int32_t n = int32_t(std::min<uint32_t>(length, INT32_MAX));
    if (Decode(data, n, m))
        return true;
    Log(QStringLiteral("malformed"), { { QStringLiteral("peer"), peerSlot }, { QStringLiteral("type"), PeekType(data, n) },
                                         { QStringLiteral("length"), qint64(length) } });
    return false;
}

// The log line is written whether or not the message went. A failed send, or no listening
// connection, adds send_result to it, and the callers are not told.
void CallNode::SendToPeer(int peerSlot, const std::vector<uint8_t>& message, QJsonObject logged)
{
    logged.insert(QStringLiteral("dir"), QStringLiteral("out"));
    logged.insert(QStringLiteral("peer"), peerSlot);
    logged.insert(QStringLiteral("type"), PeekType(message.data(), int32_t(message.size())));
    const int r = m_pCalls ? m_pCalls->SendApplicationData(SIMPLECALL_APPLICATION_TYPE, message.data(),
                                 uint32_t(message.size()), peerSlot, 0, 0)
                           : SIMPLECALL_NO_CHANNEL;
    if (r != 0)
        logged.insert(QStringLiteral("send_result"), r);
    Log(QStringLiteral("message"), logged);
}

void CallNode::OnCallRequest(int peerSlot, const uint8_t* data, uint32_t length)
{
    // A caller that already went is answered by nobody: its request costs
    // no look-up, log line or check. Peers that ask and close at once come
    // faster than this thread checks their cards; were each one still
    // checked, the requests behind them, a valid caller's among them,
    // would wait for all of them.
    const QString source = PeerAddress(peerSlot);
    if (source.isEmpty())
        return;
    CallRequest request;
    if (!DecodeFromPeer(peerSlot, data, length, &request))
        return;
    const QString number = FromU16(request.number);
    // The account is logged, but the password in the same request is not.
    Log(QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("in") }, { QStringLiteral("peer"), peerSlot },
            { QStringLiteral("type"), MSG_CALL_REQUEST }, { QStringLiteral("account"), FromU16(request.account) },
            { QStringLiteral("number"), number }, { QStringLiteral("show_number"), FromU16(request.showNumber) } });
    // Taken before the busy test, because the refusal carries a session number too; numbers
    // therefore have gaps where requests were refused.
    const int session = m_nNextSessionNumber++;
    // One call or card check at a time per connection.
    if (m_calls.count(peerSlot) || m_checking.contains(peerSlot) || int(m_calls.size()) >= MAX_PENDING_CALLS) {
        // A second request on a slot gets this answer and leaves the first one's check or call as
        // it is. Checks under way do not count toward MAX_PENDING_CALLS: with 15 calls, three more
        // callers can pass here, which is why OnCardChecked counts again.
        SendToPeer(peerSlot, Encode(CallResult { RESULT_PORT_BUSY, session }),
            { { QStringLiteral("result"), RESULT_PORT_BUSY }, { QStringLiteral("session"), session } });
        return;
    }
    const QString card = FromU16(request.account);
    const bool showsNumber = !request.showNumber.empty();
    CardBook::Ticket ticket = 0;
    // A returned value is the answer at once; an empty one means the callback brings it later. The
    // callback must not run inside Check: its remove would then come before the insert below, and
    // the slot would stay marked as being checked, refusing its further requests as busy.
    const std::optional<int> result = m_shared.cards->Check(card, FromU16(request.password), source,
        [this, peerSlot, session, card, number, showsNumber](int checked) {
            m_checking.remove(peerSlot);
            // The caller stays spared until its call is taken (trusted) or
            // it is answered: idle in between, it is the oldest peer of a
            // churning port and the first to make room for newcomers.
            OnCardChecked(peerSlot, session, card, number, showsNumber, checked);
        },
        &ticket);
    if (result) {
        OnCardChecked(peerSlot, session, card, number, showsNumber, *result);
    } else {
        // The caller waits for its card check: not an idle connection.
        m_checking.insert(peerSlot, ticket);
        PeerTrustLedger::InProgress(m_pCalls, peerSlot, true);
    }
}

// Turns the card's answer into the call's. Each test runs only while the result is still
// RESULT_CONNECTED, so the first reason to refuse is the one the caller hears: a valid card that
// shows no number gets RESULT_NO_SHOW_NUMBER even when the number dialled is a busy one.
void CallNode::OnCardChecked(
    int peerSlot, int session, const QString& card, const QString& number, bool showsNumber, int result)
{
    // The node's connection may have closed during the check. Nothing has been taken for the call
    // yet, so there is nothing to undo.
    if (!m_pCalls)
        return;
    // Calls may have come while the card was being checked.
    if (result == RESULT_CONNECTED && int(m_calls.size()) >= MAX_PENDING_CALLS)
        result = RESULT_PORT_BUSY;
    const CallScenario scenario = m_shared.plan->ScenarioOf(number);
    // One card does not hold every line.
    bool tookCall = false;
    if (result == RESULT_CONNECTED) {
        // From here the card has one call more to its name. A later refusal has to give it back,
        // which is what tookCall remembers; a call that goes ahead gives it back in EndCall.
        tookCall = m_shared.cards->TakeCall(card);
        if (!tookCall)
            result = RESULT_NO_FREE_PORT;
    }
    if (result == RESULT_CONNECTED && !showsNumber)
        result = RESULT_NO_SHOW_NUMBER;
    if (result == RESULT_CONNECTED && scenario == CallScenario::Busy)
        result = RESULT_PORT_BUSY;
    if (result == RESULT_CONNECTED && scenario == CallScenario::Blocked)
        result = RESULT_NUMBER_BLOCKED;
    // card_result is the final answer, after the scenario had its say: a valid card calling a
    // blocked number is logged with RESULT_NUMBER_BLOCKED.
    Log(QStringLiteral("call"), { { QStringLiteral("peer"), peerSlot }, { QStringLiteral("session"), session },
                                   { QStringLiteral("number"), number },
                                   { QStringLiteral("scenario"), NumberingPlan::NameOf(scenario) },
                                   { QStringLiteral("card_result"), result } });
    if (result != RESULT_CONNECTED) {
        if (tookCall)
            m_shared.cards->EndCall(card);
        SendToPeer(peerSlot, Encode(CallResult { result, session }),
            { { QStringLiteral("result"), result }, { QStringLiteral("session"), session } });
        PeerTrustLedger::InProgress(m_pCalls, peerSlot, false);
        // Runs for a request refused here as well, though no call began; the early busy answer in
        // OnCallRequest does not run it.
        if (m_shared.onCallEnded)
            m_shared.onCallEnded();
        return;
    }
    // A caller with a valid card: admission spares its connection for the
    // call.
    PeerTrustLedger::Grant(m_pCalls, peerSlot, PeerTrustLedger::CardHolder(card));
    // EndCall finds the card to release through this entry; without it the card's place would stay
    // taken after the call.
    m_cards.insert(peerSlot, card);
    // The stream ID is also the key of the voice session, so it must differ from
    // PROBE_SESSION_KEY, which FuncCommNewSessionPreparedOK tests for first.
    const int stream = m_nNextStreamID++;
    auto call = std::make_unique<NodeCall>(peerSlot, session, stream, scenario);
    NodeCall& c = *call;
    // In the map before PlayScenario asks for the voice session, since the kernel's answer looks
    // the call up there. Moving the pointer does not move the call, so c stays valid.
    m_calls[peerSlot] = std::move(call);
    if (!m_shared.options->recordDir.isEmpty()) {
        QString error;
        const QString path = QDir(m_shared.options->recordDir)
                                 .filePath(QStringLiteral("call-%1-%2-%3.wav").arg(m_node.port).arg(session).arg(stream));
        // A recording that cannot be opened is logged and the call goes on without it.
        if (!c.StartRecording(path, &error))
            Log(QStringLiteral("record_failed"), { { QStringLiteral("error"), error } });
    }
    PlayScenario(c);
}

// Sends the voice channel, then the result, then sets timers for the rest. If the voice session is
// refused, the caller gets no VoiceChannel message but is still told it is connected.
void CallNode::PlayScenario(NodeCall& call)
{
    const int slot = call.PeerSlot();
    const int session = call.SessionNumber();
    const int stream = call.StreamID();
    const int group = m_shared.options->groupID;
    if (m_pObject->FuncAttachSessionToPureServerConnection(m_nVoiceKey1, m_nVoiceKey2, stream, 0, 0, 0, stream,
            SIMPLECALL_UDP, SIMPLECALL_DELIVER_IN_TICK, SESSION_MEMBERS, &call)
        == 0) {
        // The caller needs group and stream to join the voice session, so they go out before the
        // result that tells it the call stands.
        SendToPeer(slot, Encode(VoiceChannel { group, stream }),
            { { QStringLiteral("group"), group }, { QStringLiteral("stream"), stream } });
    } else {
        Log(QStringLiteral("voice_session_refused"), { { QStringLiteral("stream"), stream } });
    }
    SendToPeer(slot, Encode(CallResult { RESULT_CONNECTED, session }),
        { { QStringLiteral("result"), RESULT_CONNECTED }, { QStringLiteral("session"), session } });
    const GatewayOptions& o = *m_shared.options;
    QObject* context = call.TimerContext();
    if (call.Scenario() == CallScenario::NoAnswer) {
        // Telling the caller that nobody answered does not end the call here: it keeps its line
        // and its card's place until the caller hangs up or a connection closes.
        QTimer::singleShot(o.noAnswerDelayMs, context, [this, slot] { Answer(slot, 0); });
        return;
    }
    QTimer::singleShot(o.answerDelayMs, context, [this, slot] { Answer(slot, 1); });
    if (call.Scenario() == CallScenario::FarEndHangUp) {
        // Counted from now, not from the answer: with an answer after 1000 ms and a hang-up delay
        // of 3000 ms it goes at 4000 ms, 3000 ms after the answer. It is just a message; the call
        // stays in m_calls until the caller reacts.
        QTimer::singleShot(o.answerDelayMs + o.hangUpDelayMs, context, [this, slot] {
            SendToPeer(slot, Encode(FarEndHangUp { 0, u"far end hung up" }), { { QStringLiteral("value"), 0 } });
        });
    } else if (call.Scenario() == CallScenario::NodeClose) {
        // Hangs on the node's timers rather than the call's, because it closes the whole node,
        // with the other callers' calls, and is not tied to this call still being there.
        QTimer::singleShot(o.answerDelayMs + o.hangUpDelayMs, &m_timers, [this] { CloseNodeConnection(); });
    }
}

void CallNode::Answer(int peerSlot, int answered)
{
    // The call may have ended during the delay; then there is nobody to answer.
    auto it = m_calls.find(peerSlot);
    if (it == m_calls.end())
        return;
    SendToPeer(peerSlot, Encode(darvic::gateway::Answer { answered, answered ? u"answered" : u"no answer" }),
        { { QStringLiteral("answered"), answered } });
    if (answered && it->second->Scenario() == CallScenario::AnswerPrompt && m_shared.prompt)
        it->second->StartPrompt(*m_shared.prompt);
}

// Digits are logged and change nothing in the call. known_session tells whether they named the
// session of the call now on that slot.
void CallNode::OnDtmf(int peerSlot, const uint8_t* data, uint32_t length)
{
    Dtmf m;
    if (!DecodeFromPeer(peerSlot, data, length, &m))
        return;
    auto it = m_calls.find(peerSlot);
    Log(QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("in") }, { QStringLiteral("peer"), peerSlot },
            { QStringLiteral("type"), MSG_DTMF }, { QStringLiteral("session"), m.session },
            { QStringLiteral("digits"), FromU16(m.digits) },
            { QStringLiteral("known_session"), it != m_calls.end() && it->second->SessionNumber() == m.session } });
}

void CallNode::OnHangUp(int peerSlot, const uint8_t* data, uint32_t length)
{
    HangUp m;
    if (!DecodeFromPeer(peerSlot, data, length, &m))
        return;
    auto it = m_calls.find(peerSlot);
    // A late hang-up for session 7 on a slot that now has session 8 is logged as unknown and
    // leaves the new call running.
    const bool known = it != m_calls.end() && it->second->SessionNumber() == m.session;
    Log(QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("in") }, { QStringLiteral("peer"), peerSlot },
            { QStringLiteral("type"), MSG_HANG_UP }, { QStringLiteral("session"), m.session },
            { QStringLiteral("known_session"), known } });
    // Only the caller's own session number ends its call.
    if (known)
        EndCall(peerSlot, QStringLiteral("hang-up"));
}

// Drops the listening connection with its checks and calls, then listens again after RELISTEN_MS.
// m_pCalls is cleared before the calls end, so nothing more is sent to their callers.
void CallNode::CloseNodeConnection()
{
    Log(QStringLiteral("node_connection_closed"));
    if (m_pCalls)
        m_callKernel.Object()->CommFuncDestroyCertainConnection(m_nCallsIndex, m_nCallsCheck);
    m_pCalls = nullptr;
    for (CardBook::Ticket ticket : std::as_const(m_checking))
        m_shared.cards->Withdraw(ticket);
    m_checking.clear();
    // The slots are copied first because EndCall erases from m_calls, which would break a loop
    // running over it.
    std::vector<int> peers;
    for (const auto& [slot, call] : m_calls)
        peers.push_back(slot);
    for (int slot : peers)
        EndCall(slot, QStringLiteral("node connection closed"));
    QTimer::singleShot(RELISTEN_MS, &m_timers, [this] {
        QString error;
        if (!ListenForCalls(&error))
            Log(QStringLiteral("listen_failed"), { { QStringLiteral("error"), error } });
    });
}

void CallNode::WithdrawCheck(int peerSlot)
{
    const auto checking = m_checking.constFind(peerSlot);
    if (checking == m_checking.cend())
        return;
    m_shared.cards->Withdraw(*checking);
    m_checking.erase(checking);
}

// Ends the call on a slot and does nothing when there is none, so a hang-up followed by the peer's
// close counts once.
void CallNode::EndCall(int peerSlot, const QString& why)
{
    auto it = m_calls.find(peerSlot);
    if (it == m_calls.end())
        return;
    // Taken out of the map before anything else is told, so that a call back into this class from
    // the steps below no longer finds it.
    std::unique_ptr<NodeCall> call = std::move(it->second);
    m_calls.erase(it);
    const auto card = m_cards.constFind(peerSlot);
    if (card != m_cards.cend()) {
        m_shared.cards->EndCall(*card);
        m_cards.erase(card);
    }
    // The connection was trusted for the call.
    PeerTrustLedger::End(m_pCalls, peerSlot);
    // The session was given a plain pointer to the call, so it is destroyed while the call still
    // exists. The summary is read before the call goes, too.
    m_pObject->FuncDestroySession(call->StreamID(), 0, 0, 0, call->StreamID());
    QJsonObject summary = call->Summary();
    summary.insert(QStringLiteral("peer"), peerSlot);
    summary.insert(QStringLiteral("why"), why);
    call.reset();
    Log(QStringLiteral("call_end"), summary);
    if (m_shared.onCallEnded)
        m_shared.onCallEnded();
}

// Data of the probe session: a probe that decodes is answered to its sender alone, unless the node
// is set to drop it, at once or after probeDelayMs.
int CallNode::FuncCommSessionData(const uint8_t* pData, uint32_t dwLength, int, int nSenderUnitType,
    int nSenderClusterID, int nSenderUnitID, int)
{
    Probe probe;
    const QJsonArray member { nSenderUnitType, nSenderClusterID, nSenderUnitID };
    if (!Decode(pData, int32_t(std::min<uint32_t>(dwLength, INT32_MAX)), &probe)) {
        Log(QStringLiteral("unexpected_probe_data"), { { QStringLiteral("member"), member } });
        return 0;
    }
    // bounded(100) gives 0 to 99, so 30 percent drops the draws 0 to 29 and 100 percent drops each
    // probe. At 0 no number is drawn.
    const bool dropped = m_node.probeDropPercent > 0 && int(m_random.bounded(100)) < m_node.probeDropPercent;
    Log(QStringLiteral("message"),
        { { QStringLiteral("dir"), QStringLiteral("in") }, { QStringLiteral("type"), MSG_PROBE },
            { QStringLiteral("member"), member }, { QStringLiteral("dropped"), dropped } });
    if (dropped)
        return 0;
    const CommFuncMemberEntry to { nSenderUnitType, nSenderClusterID, nSenderUnitID, -1 };
    // Holds copies of the sender's entry because it may run after this method has returned, and
    // looks at m_pProbeSession when it runs, as the session may have closed during the delay.
    auto answer = [this, to, member] {
        if (!m_pProbeSession)
            return;
        const std::vector<uint8_t> m = Encode(ProbeAnswer { m_node.probeValue });
        m_pProbeSession->SendSessionData(m.data(), uint32_t(m.size()), &to, 1, PROBE_CHANNEL, 0);
        Log(QStringLiteral("message"),
            { { QStringLiteral("dir"), QStringLiteral("out") }, { QStringLiteral("type"), MSG_PROBE_ANSWER },
                { QStringLiteral("member"), member }, { QStringLiteral("value"), m_node.probeValue } });
    };
    if (m_node.probeDelayMs > 0)
        QTimer::singleShot(m_node.probeDelayMs, &m_timers, answer);
    else
        answer();
    return 0;
}
