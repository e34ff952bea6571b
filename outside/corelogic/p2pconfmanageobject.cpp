#include "p2pconfmanageobject.h"

#include "ibasecommitemfunccomponent.h"
#include "ibasecorvellogicp2pconfentityobjectcallback.h"
#include "icorvellogicp2pconfmanageobject_assist_callback.h"
#include "icorvellogicp2pconfmanageobjectcallback.h"
#include "kernelframes.h"
#include "wintext.h"

#include <QtEndian>

namespace {

constexpr int DRAIN_PERIOD_MS = 10;
constexpr int ENTITY_FAILED = -100;
constexpr int JOIN_REFUSED = -1;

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

P2PConfManageObject::~P2PConfManageObject() { StopVoice(); }

QByteArray P2PConfManageObject::SessionBytes(const LOGICSESSIONID& id)
{
    return Word(id.nID[0]) + Word(id.nID[1]) + Word(id.nID[2]) + Word(id.nID[3]);
}

bool P2PConfManageObject::Send(uint32_t type, const QByteArray& payload)
{
    if (released || m_bBroken || !component)
        return false;
    return component->SendApplicationData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
               uint32_t(payload.size()), 0, 0, 0)
        == 0;
}

int P2PConfManageObject::P2PConfSetParticipants(int, int, const CORVELCONFPARTICIPANT*, int)
{
    return Send(corelink::FRAME_CONF_CREATE, m_token) ? 0 : -1;
}

int P2PConfManageObject::P2PConfEndSession(int, unsigned short, LOGICSESSIONID sessionID, int)
{
    return Send(corelink::FRAME_CONF_END, SessionBytes(sessionID)) ? 0 : -1;
}

int P2PConfManageObject::P2PConfJoinSession(
    LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sessionID, ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback)
{
    if (!pCallback || !lpszAddr || m_bJoining || m_bJoined)
        return -1;
    // Only the service this object talks to holds conferences: an address
    // from a peer's invitation that points elsewhere is not followed.
    // The refusal comes as the join's answer, which is what the caller waits for.
    const size_t n = platform::WideLengthBounded(lpszAddr, 17);
    if (platform::FromWide(lpszAddr, n + 1) != address || nPort != port) {
        post([this, sessionID] {
            if (!released)
                face->CorvelLogicP2PConfManageOnP2PStubSessionJoined(JOIN_REFUSED, sessionID);
        });
        return 0;
    }
    m_pAssist = pCallback;
    m_session = SessionBytes(sessionID);
    m_bJoining = true;
    return Send(corelink::FRAME_CONF_JOIN, m_token + m_session + m_nickname) ? 0 : -1;
}

int P2PConfManageObject::P2PConfLeaveSession(LOGICSESSIONID sessionID, int)
{
    if (!m_bJoined && !m_bJoining)
        return -1;
    StopVoice();
    m_bJoined = m_bJoining = false;
    return Send(corelink::FRAME_CONF_LEAVE, SessionBytes(sessionID)) ? 0 : -1;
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
    for (const QByteArray& packet : m_entity->Take())
        Send(corelink::FRAME_CONF_VOICE, Word(++m_nSequence) + packet);
}

void P2PConfManageObject::OnFrame(uint32_t type, const QByteArray& payload)
{
    if (released || m_bBroken || payload.size() < 4)
        return;
    const int result = WordAt(payload, 0);
    switch (type) {
    case corelink::FRAME_CONF_CREATED: {
        if (payload.size() < 4 + corelink::SESSION_ID_BYTES && result == 0)
            return;
        const LOGICSESSIONID id = result == 0 ? SessionOf(payload.mid(4)) : LOGICSESSIONID();
        const std::u16string a = address.toStdU16String();
        const int p = port;
        post([this, result, id, a, p] {
            if (!released)
                face->OnP2PConfSessionCreated(result, 0, a.c_str(), static_cast<unsigned short>(p), id);
        });
        return;
    }
    case corelink::FRAME_CONF_JOINED: {
        if (!m_bJoining)
            return;
        m_bJoining = false;
        const LOGICSESSIONID id = SessionOf(m_session);
        if (result != 0) {
            post([this, result, id] {
                if (!released)
                    face->CorvelLogicP2PConfManageOnP2PStubSessionJoined(result, id);
            });
            return;
        }
        m_bJoined = true;
        if (!failEntity) {
            m_entity = std::make_unique<ConfEntityObject>();
            m_drain = std::make_unique<QTimer>();
            QObject::connect(m_drain.get(), &QTimer::timeout, [this] { DrainVoice(); });
            m_drain->start(DRAIN_PERIOD_MS);
        }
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
        if (payload.size() < 16)
            return;
        const LOGICGLOBALID member { WordAt(payload, 1), WordAt(payload, 2), WordAt(payload, 3) };
        const QByteArray blob = payload.mid(16);
        post([this, result, member, blob] {
            if (!released && m_bJoined && m_pAssist)
                m_pAssist->OnP2PConfParticipantEvent(result, member, 0,
                    reinterpret_cast<const BYTE*>(blob.constData()), DWORD(blob.size()), 0);
        });
        return;
    }
    case corelink::FRAME_CONF_VOICE: {
        if (payload.size() <= 16)
            return;
        const LOGICGLOBALID sender { WordAt(payload, 0), WordAt(payload, 1), WordAt(payload, 2) };
        const QByteArray voice = payload.mid(16);
        post([this, sender, voice] {
            if (!released && m_bJoined && m_pEntityFace)
                m_pEntityFace->OnP2PConfEntityData(
                    reinterpret_cast<const BYTE*>(voice.constData()), int(voice.size()), 0, 0, sender);
        });
        return;
    }
    case corelink::FRAME_CONF_BROKEN:
        Broken(result == 0 ? corelink::CONF_ENDED : result);
        return;
    default:
        return;
    }
}

void P2PConfManageObject::OnClosed()
{
    component = nullptr;
    Broken(corelink::CONF_BROKEN);
}

void P2PConfManageObject::Broken(int code)
{
    if (m_bBroken || released)
        return;
    m_bBroken = true;
    StopVoice();
    m_bJoined = m_bJoining = false;
    post([this, code] {
        if (!released)
            face->OnP2PConfSessionError(0, 0, 0, 0, 0, code);
    });
}

void P2PConfManageObject::Release()
{
    released = true;
    StopVoice();
}
