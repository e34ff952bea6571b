#include "outside/corelogic/p2pconfmanageobject.h"

#include "interfaces/ibasecorvellogicp2pconfentityobjectcallback.h"
#include "interfaces/icommfuncobjectcall.h"
#include "interfaces/icorvellogicp2pconfmanageobject_assist_callback.h"
#include "interfaces/icorvellogicp2pconfmanageobjectcallback.h"
#include "outside/audiokit/voicetrace.h"
#include "outside/corelogic/kernelframes.h"
#include "platform/wintext.h"

#include <QtEndian>

namespace {

constexpr int JOIN_WAIT_MS = 15000;
// A join without an answer is asked again this often, within the wait: the
// service answers a repeated join on the same connection as the first.
constexpr int JOIN_ASK_AGAIN_MS = 3000;
constexpr int JOIN_ASKS = JOIN_WAIT_MS / JOIN_ASK_AGAIN_MS - 1;
constexpr int ENTITY_FAILED = -100;
constexpr int JOIN_REFUSED = -1;
constexpr int CREATE_FAILED = -1;
// Room in the kernel's member table beyond the conference's own limit, for
// members that connect but never present a valid token.
constexpr int SPARE_MEMBERS = 10;
constexpr int KERNEL_CLIENT_SESSION = 2;
constexpr int RECEIVE_IN_PUMP = 2;
constexpr int DESTROY_GRACEFUL = 0;
constexpr int DESTROY_AT_ONCE = 1;
constexpr int TO_SERVICE = 1;
constexpr int MEMBER_CAME = 1;
constexpr int MEMBER_LEFT = 2;

QByteArray Word(uint32_t value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(value, b.data());
    return b;
}

int WordAt(const QByteArray& b, int index) { return int(qFromBigEndian<quint32>(b.constData() + 4 * index)); }

LOGICSESSIONID SessionOf(const QByteArray& bytes)
{
    LOGICSESSIONID id;
    for (int i = 0; i < 4; ++i)
        id.nID[i] = uint32_t(WordAt(bytes, i));
    return id;
}

bool FromService(const LOGICGLOBALID& sender)
{
    return sender.nUnitType == corelink::SERVICE_UNIT_TYPE && sender.nClusterId == corelink::SERVICE_CLUSTER
        && sender.nUnitID == corelink::SERVICE_UNIT_ID;
}

} // namespace

P2PConfManageObject::P2PConfManageObject(int nKind, ICorvelLogicP2PConfManageObjectCallback* pFace,
    QString serviceAddress, int nPort, QByteArray token, QByteArray nickname)
    : kind(nKind)
    , face(pFace)
    , address(std::move(serviceAddress))
    , port(nPort)
    , m_token(std::move(token))
    , m_nickname(std::move(nickname))
{
}

P2PConfManageObject::~P2PConfManageObject()
{
    Release();
    // The kernel may still deliver to the faces of sessions it is closing
    // gracefully (data already buffered is handed out at its next pump), so
    // they outlive this object, deaf, for the rest of the process.
    static std::vector<std::unique_ptr<SessionChannel>> s_deafReceivers;
    if (m_receiver)
        m_closingReceivers.push_back(std::move(m_receiver));
    for (std::unique_ptr<SessionChannel>& receiver : m_closingReceivers) {
        receiver->onFrame = nullptr;
        receiver->onMember = nullptr;
        s_deafReceivers.push_back(std::move(receiver));
    }
}

QByteArray P2PConfManageObject::SessionBytes(const LOGICSESSIONID& id)
{
    return Word(id.nID[0]) + Word(id.nID[1]) + Word(id.nID[2]) + Word(id.nID[3]);
}

int P2PConfManageObject::P2PConfSetParticipants(int, int, const CORVELCONFPARTICIPANT*, int)
{
    if (released || !sendControl || !sendControl(corelink::FRAME_CONF_CREATE, QByteArray()))
        return -1;
    ++m_nCreatesPending;
    return 0;
}

void P2PConfManageObject::OnCreated(const QByteArray& payload)
{
    if (released || m_nCreatesPending == 0 || payload.size() < 4)
        return;
    int result = WordAt(payload, 0);
    if (result == 0 && payload.size() < 4 + corelink::SESSION_ID_BYTES)
        result = CREATE_FAILED;
    --m_nCreatesPending;
    const LOGICSESSIONID id = result == 0 ? SessionOf(payload.mid(4)) : LOGICSESSIONID();
    const std::u16string a = address.toStdU16String();
    const int p = port;
    post([this, result, id, a, p] {
        if (!released)
            face->OnP2PConfSessionCreated(result, 0, a.c_str(), static_cast<unsigned short>(p), id);
    });
}

void P2PConfManageObject::OnControlLost()
{
    // Creations the service can no longer answer fail now rather than never.
    while (m_nCreatesPending > 0)
        OnCreated(Word(uint32_t(CREATE_FAILED)));
}

int P2PConfManageObject::P2PConfEndSession(int, unsigned short, LOGICSESSIONID sessionID, int)
{
    if (released || !sendControl)
        return -1;
    return sendControl(corelink::FRAME_CONF_END, SessionBytes(sessionID)) ? 0 : -1;
}

int P2PConfManageObject::P2PConfJoinSession(
    LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sessionID, ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback)
{
    if (released || !pCallback || !lpszAddr || m_bJoining || m_bJoined)
        return -1;
    m_bBroken = false;
    m_bJoinAnswerLost = false;
    m_present.clear();
    m_pAssist = pCallback;
    m_session = sessionID;
    m_bJoining = true;
    // Only the service this object talks to holds conferences: an address
    // from a peer's invitation that points elsewhere is not followed.
    // The refusal comes as the join's answer, which is what the caller waits for.
    const size_t n = platform::WideLengthBounded(lpszAddr, 17);
    ICommFuncObjectCall* k = kernel ? kernel() : nullptr;
    if (platform::FromWide(lpszAddr, n + 1) != address || nPort != port || !k) {
        Refuse(JOIN_REFUSED);
        return 0;
    }
    m_nSessionKey = kind * 1000000 + (m_nSessionKey % 1000000) + 1;
    if (m_receiver)
        m_closingReceivers.push_back(std::move(m_receiver));
    m_receiver = std::make_unique<SessionChannel>();
    m_receiver->onFrame = [this](uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender) {
        OnSessionFrame(type, payload, sender);
    };
    const uint32_t* w = sessionID.nID;
    // The announcement carries the token: a connection of this account
    // that went silent gives way to it at once.
    k->CommFuncSetP2PAssistInfo(0, nullptr, 0, reinterpret_cast<const uint8_t*>(m_token.constData()),
        int(m_token.size()));
    const int created = k->CommFuncCreateNewSession(m_nSessionKey, int(w[0]), int(w[1]), int(w[2]), int(w[3]),
        corelink::MAX_CONF_MEMBERS + SPARE_MEMBERS, corelink::CONF_TRANSFER_STREAM, 1, KERNEL_CLIENT_SESSION, 0,
        m_receiver.get(), RECEIVE_IN_PUMP);
    k->CommFuncSetP2PAssistInfo(0, nullptr, 0, nullptr, 0);
    if (created != 0) {
        Refuse(JOIN_REFUSED);
        return 0;
    }
    m_bInKernel = true;
    const std::u16string a = address.toStdU16String();
    if (k->CommFuncAttachNewConnectionToSession(m_nSessionKey, int(w[0]), int(w[1]), int(w[2]), int(w[3]),
            corelink::CONF_SOCKET_TCP, nullptr, 0, a.c_str(), port)
        != 0) {
        Refuse(JOIN_REFUSED);
        return 0;
    }
    m_joinTimer = std::make_unique<QTimer>();
    m_joinTimer->setSingleShot(true);
    QObject::connect(m_joinTimer.get(), &QTimer::timeout, [this] {
        if (!m_bJoining)
            return;
        // A join still waiting has its session only once the join was sent:
        // a send that fails ends the join at once.
        qWarning("core: the conference did not answer the join in %d s (%s)", JOIN_WAIT_MS / 1000,
            m_pSession ? "connection ready, join sent" : "connection not ready");
        Refuse(JOIN_REFUSED);
    });
    m_joinTimer->start(JOIN_WAIT_MS);
    return 0;
}

bool P2PConfManageObject::OwnsSession(int nKey, const int* pID) const
{
    return m_bInKernel && nKey == m_nSessionKey && uint32_t(pID[0]) == m_session.nID[0]
        && uint32_t(pID[1]) == m_session.nID[1] && uint32_t(pID[2]) == m_session.nID[2]
        && uint32_t(pID[3]) == m_session.nID[3];
}

void P2PConfManageObject::OnSessionPrepared(int nResult, IBaseSessionEntityFuncComponent* pComponent)
{
    if (released || !m_bJoining)
        return;
    if (nResult != 0 || !pComponent) {
        qWarning("core: the conference connection failed (%d)", nResult);
        // The kernel has already let the failed session go.
        m_bInKernel = false;
        Refuse(JOIN_REFUSED);
        return;
    }
    m_pSession = pComponent;
    if (!SendToService(corelink::FRAME_CONF_JOIN, m_token + m_nickname)) {
        qWarning("core: the conference join could not be sent");
        Refuse(JOIN_REFUSED);
        return;
    }
    m_nJoinAsks = 1;
    m_askAgainTimer = std::make_unique<QTimer>();
    QObject::connect(m_askAgainTimer.get(), &QTimer::timeout, [this] {
        if (!m_bJoining || !m_pSession || m_nJoinAsks >= JOIN_ASKS) {
            m_askAgainTimer->stop();
            return;
        }
        ++m_nJoinAsks;
        qWarning("core: no answer to the conference join yet; asking again (%d)", m_nJoinAsks);
        // A send that fails leaves the join to its wait.
        SendToService(corelink::FRAME_CONF_JOIN, m_token + m_nickname);
    });
    m_askAgainTimer->start(JOIN_ASK_AGAIN_MS);
}

void P2PConfManageObject::OnSessionClosed()
{
    // The kernel lets the session go after this report.
    m_bInKernel = false;
    m_pSession = nullptr;
    if (m_bJoining)
        Refuse(JOIN_REFUSED);
    else if (m_bJoined)
        Broken(corelink::CONF_BROKEN);
}

bool P2PConfManageObject::SendToService(uint32_t type, const QByteArray& payload)
{
    if (released || !m_pSession)
        return false;
    return m_pSession->SendSessionData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
               uint32_t(payload.size()), 0, nullptr, 0, corelink::CONF_SESSION_CHANNEL, TO_SERVICE)
        == 0;
}

void P2PConfManageObject::EndSession(bool bAtOnce)
{
    m_joinTimer.reset();
    m_askAgainTimer.reset();
    ICommFuncObjectCall* k = m_bInKernel && kernel ? kernel() : nullptr;
    m_bInKernel = false;
    m_pSession = nullptr;
    if (k) {
        const uint32_t* w = m_session.nID;
        k->CommFuncDestroySession(m_nSessionKey, int(w[0]), int(w[1]), int(w[2]), int(w[3]),
            bAtOnce ? DESTROY_AT_ONCE : DESTROY_GRACEFUL);
    }
}

void P2PConfManageObject::Refuse(int code)
{
    m_bJoining = false;
    EndSession(true);
    const LOGICSESSIONID id = m_session;
    post([this, code, id] {
        if (!released)
            face->CorvelLogicP2PConfManageOnP2PStubSessionJoined(code, id);
    });
}

int P2PConfManageObject::P2PConfLeaveSession(LOGICSESSIONID, int)
{
    if (!m_bJoined && !m_bJoining)
        return -1;
    StopVoice();
    m_bJoined = m_bJoining = false;
    SendToService(corelink::FRAME_CONF_LEAVE, QByteArray());
    // Leaving with the kernel's handshake lets the service see it at once.
    EndSession(false);
    return 0;
}

void P2PConfManageObject::StopVoice()
{
    if (m_entity)
        m_entity->Close();
    m_drain.reset();
}

void P2PConfManageObject::DrainVoice()
{
    if (!m_entity || !m_bJoined)
        return;
    for (const QByteArray& packet : m_entity->Take()) {
        audiokit::voicetrace::Packet("sent", packet.constData(), size_t(packet.size()));
        SendToService(corelink::FRAME_CONF_VOICE, Word(++m_nSequence) + packet);
    }
}

void P2PConfManageObject::OnSessionFrame(uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender)
{
    // Only the service speaks in a conference session; whatever another
    // member manages to send through the kernel directly is not taken.
    if (released || m_bBroken || !FromService(sender) || payload.size() < 4)
        return;
    const int result = WordAt(payload, 0);
    switch (type) {
    case corelink::FRAME_CONF_JOINED: {
        if (!m_bJoining)
            return;
        if (loseJoinAnswer && !m_bJoinAnswerLost) {
            m_bJoinAnswerLost = true;
            return;
        }
        if (result != 0) {
            Refuse(result);
            return;
        }
        m_bJoining = false;
        m_joinTimer.reset();
        m_askAgainTimer.reset();
        m_bJoined = true;
        if (!failEntity) {
            m_entity = std::make_unique<ConfEntityObject>();
            // Packets go out as soon as the sound engine hands them over: the
            // wake queues one drain on this thread. The entity stops waking
            // before the receiver goes (StopVoice closes it first).
            m_drain = std::make_unique<QObject>();
            m_entity->SetWake([this, drain = m_drain.get()] {
                QMetaObject::invokeMethod(drain, [this] { DrainVoice(); }, Qt::QueuedConnection);
            });
        }
        const LOGICSESSIONID id = m_session;
        post([this, id] {
            if (released)
                return;
            face->CorvelLogicP2PConfManageOnP2PStubSessionJoined(0, id);
            if (released || !m_pAssist)
                return;
            if (!m_entity) {
                m_pAssist->OnP2PConfEntityReady(ENTITY_FAILED, 0, id, nullptr, nullptr);
                return;
            }
            IBaseCorvelLogicP2PConfEntityObjectCallback* entityFace = nullptr;
            m_pAssist->OnP2PConfEntityReady(0, 0, id, m_entity.get(), &entityFace);
            m_pEntityFace = entityFace;
        });
        return;
    }
    case corelink::FRAME_CONF_MEMBER: {
        if (payload.size() < 16 || !m_bJoined)
            return;
        const LOGICGLOBALID member { WordAt(payload, 1), WordAt(payload, 2), WordAt(payload, 3) };
        // A join asked again hears who is there again: one who is known
        // already is not reported twice.
        const auto key = std::make_tuple(member.nUnitType, member.nClusterId, member.nUnitID);
        if (result == MEMBER_CAME && !m_present.insert(key).second)
            return;
        if (result == MEMBER_LEFT)
            m_present.erase(key);
        const QByteArray blob = payload.mid(16);
        post([this, result, member, blob] {
            if (!released && m_bJoined && m_pAssist)
                m_pAssist->OnP2PConfParticipantEvent(result, member, 0,
                    reinterpret_cast<const BYTE*>(blob.constData()), DWORD(blob.size()), 0);
        });
        return;
    }
    case corelink::FRAME_CONF_VOICE: {
        if (payload.size() <= 16 || !m_bJoined)
            return;
        // An even, repeatable spread of lost packets: a multiplicative hash
        // of the packet's number against the share.
        if (voiceLossPercent > 0 && (++m_nVoiceReceived * 2654435761u) % 100u < uint32_t(voiceLossPercent))
            return;
        const LOGICGLOBALID from { WordAt(payload, 0), WordAt(payload, 1), WordAt(payload, 2) };
        const QByteArray voice = payload.mid(16);
        audiokit::voicetrace::Packet("arrived", voice.constData(), size_t(voice.size()));
        post([this, from, voice] {
            audiokit::voicetrace::Packet("delivered", voice.constData(), size_t(voice.size()));
            if (!released && m_bJoined && m_pEntityFace)
                m_pEntityFace->OnP2PConfEntityData(
                    reinterpret_cast<const BYTE*>(voice.constData()), int(voice.size()), 0, 0, from);
        });
        return;
    }
    case corelink::FRAME_CONF_BROKEN:
        if (m_bJoined)
            Broken(result == 0 ? corelink::CONF_ENDED : result);
        return;
    default:
        return;
    }
}

void P2PConfManageObject::Broken(int code)
{
    if (m_bBroken || released)
        return;
    m_bBroken = true;
    StopVoice();
    m_bJoined = m_bJoining = false;
    EndSession(true);
    post([this, code] {
        if (!released)
            face->OnP2PConfSessionError(0, 0, 0, 0, 0, code);
    });
}

void P2PConfManageObject::Release()
{
    if (released)
        return;
    released = true;
    StopVoice();
    // A joined member released without leaving leaves with its session.
    EndSession(true);
}
