#include "conferencehub.h"

#include "ibasecommitemfunccomponent.h"
#include "kernelframes.h"
#include "wirewriter.h"

#include <QRandomGenerator>
#include <QtEndian>

namespace {

using corelink::PEER_CLOSED_MARK;
using corelink::USER_CLUSTER;
using corelink::USER_UNIT_TYPE;

constexpr int HUB_CONNECTIONS = 4;
constexpr int SWEEP_PERIOD_MS = 5000;
constexpr int EVENT_CAME = 1;
constexpr int EVENT_LEFT = 2;
constexpr int REFUSED = -1;
constexpr int FULL = -2;

QByteArray MemberEvent(int event, qint64 user, const QByteArray& nickname)
{
    WireWriter w;
    w.Int(event).Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Bytes(nickname);
    return w.Data();
}

} // namespace

ConferenceHub::ConferenceHub() = default;

ConferenceHub::~ConferenceHub() { Stop(); }

bool ConferenceHub::Start(const QString& address, int port, QString* error)
{
    if (!m_kernel.Start(HUB_CONNECTIONS, error))
        return false;
    m_receiver.onFrame = [this](uint32_t type, const QByteArray& payload, int slot) { OnFrame(type, payload, slot); };
    const std::u16string a = address.toStdU16String();
    int index = -1, check = -1;
    m_pServer = m_kernel.Object()->CommFuncCreateNewAloneConnection(
        1, 8, a.c_str(), port, nullptr, 0, &m_receiver, &index, &check);
    if (!m_pServer) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(address).arg(port);
        return false;
    }
    m_kernel.onConnectionClosed = [this](int, int slot, int mark) {
        if (mark != PEER_CLOSED_MARK)
            return;
        m_creatorSlots.remove(slot);
        Leave(slot);
    };
    m_sweep = std::make_unique<QTimer>();
    QObject::connect(m_sweep.get(), &QTimer::timeout, [this] { Sweep(); });
    m_sweep->start(SWEEP_PERIOD_MS);
    return true;
}

void ConferenceHub::Stop()
{
    m_sweep.reset();
    m_kernel.Stop();
    m_pServer = nullptr;
    m_conferences.clear();
    m_slotMember.clear();
    m_creatorSlots.clear();
}

void ConferenceHub::Send(int slot, uint32_t type, const QByteArray& payload)
{
    if (m_pServer)
        m_pServer->SendApplicationData(
            type, reinterpret_cast<const uint8_t*>(payload.constData()), uint32_t(payload.size()), slot, 0, 0);
}

void ConferenceHub::OnFrame(uint32_t type, const QByteArray& payload, int slot)
{
    constexpr int T = corelink::TOKEN_BYTES;
    constexpr int S = corelink::SESSION_ID_BYTES;
    switch (type) {
    case corelink::FRAME_CONF_CREATE: {
        const qint64 user = payload.size() == T && userOfToken ? userOfToken(payload) : 0;
        int owned = 0;
        for (const Conference& c : std::as_const(m_conferences))
            owned += c.creator == user ? 1 : 0;
        if (!user || owned >= MAX_PER_CREATOR) {
            Send(slot, corelink::FRAME_CONF_CREATED, WireWriter().Int(REFUSED).Data());
            return;
        }
        QByteArray id(S, Qt::Uninitialized);
        do
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), S / 4);
        while (m_conferences.contains(id));
        Conference& c = m_conferences[id];
        c.creator = user;
        c.idle.start();
        m_creatorSlots.insert(slot, id);
        Send(slot, corelink::FRAME_CONF_CREATED, WireWriter().Int(0).Bytes(id).Data());
        return;
    }
    case corelink::FRAME_CONF_JOIN: {
        if (payload.size() < T + S || payload.size() > T + S + corelink::MAX_NICKNAME_BLOB)
            return;
        const qint64 user = userOfToken ? userOfToken(payload.left(T)) : 0;
        const QByteArray id = payload.mid(T, S);
        auto it = m_conferences.find(id);
        int result = 0;
        if (!user || it == m_conferences.end() || m_slotMember.contains(slot))
            result = REFUSED;
        else if (it->members.size() >= corelink::MAX_CONF_MEMBERS && !it->members.contains(user))
            result = FULL;
        if (result != 0) {
            Send(slot, corelink::FRAME_CONF_JOINED, WireWriter().Int(result).Bytes(id).Data());
            return;
        }
        // The same account joining again replaces its older connection.
        if (it->members.contains(user))
            Leave(it->members.value(user).slot);
        it = m_conferences.find(id);
        if (it == m_conferences.end())
            return;
        const QByteArray nickname = payload.mid(T + S);
        Send(slot, corelink::FRAME_CONF_JOINED, WireWriter().Int(0).Bytes(id).Data());
        const QByteArray came = MemberEvent(EVENT_CAME, user, nickname);
        for (auto m = it->members.cbegin(); m != it->members.cend(); ++m) {
            Send(slot, corelink::FRAME_CONF_MEMBER, MemberEvent(EVENT_CAME, m.key(), m->nickname));
            Send(m->slot, corelink::FRAME_CONF_MEMBER, came);
        }
        it->members.insert(user, { slot, nickname });
        m_slotMember.insert(slot, { id, user });
        return;
    }
    case corelink::FRAME_CONF_VOICE: {
        if (payload.size() <= 4 || payload.size() > int(corelink::MAX_VOICE_PACKET) + 4)
            return;
        const auto member = m_slotMember.value(slot);
        auto it = m_conferences.find(member.first);
        if (!member.second || it == m_conferences.end())
            return;
        WireWriter w;
        w.Id(USER_UNIT_TYPE, USER_CLUSTER, int(member.second)).Bytes(payload);
        for (auto m = it->members.cbegin(); m != it->members.cend(); ++m)
            if (m.key() != member.second)
                Send(m->slot, corelink::FRAME_CONF_VOICE, w.Data());
        return;
    }
    case corelink::FRAME_CONF_LEAVE:
        Leave(slot);
        return;
    case corelink::FRAME_CONF_END: {
        if (payload.size() != S)
            return;
        // Only the connection that created a conference ends it.
        if (m_creatorSlots.value(slot) == payload)
            End(payload, corelink::CONF_ENDED);
        return;
    }
    default:
        return;
    }
}

void ConferenceHub::Leave(int slot)
{
    const auto member = m_slotMember.take(slot);
    auto it = m_conferences.find(member.first);
    if (!member.second || it == m_conferences.end() || it->members.value(member.second).slot != slot)
        return;
    it->members.remove(member.second);
    const QByteArray left = MemberEvent(EVENT_LEFT, member.second, QByteArray());
    for (auto m = it->members.cbegin(); m != it->members.cend(); ++m)
        Send(m->slot, corelink::FRAME_CONF_MEMBER, left);
    if (it->members.isEmpty()) {
        m_conferences.erase(it);
        for (auto c = m_creatorSlots.begin(); c != m_creatorSlots.end();)
            c = c.value() == member.first ? m_creatorSlots.erase(c) : std::next(c);
    }
}

void ConferenceHub::End(const QByteArray& id, int code)
{
    auto it = m_conferences.find(id);
    if (it == m_conferences.end())
        return;
    for (auto m = it->members.cbegin(); m != it->members.cend(); ++m) {
        Send(m->slot, corelink::FRAME_CONF_BROKEN, WireWriter().Int(code).Data());
        m_slotMember.remove(m->slot);
    }
    m_conferences.erase(it);
}

void ConferenceHub::EndAll(int code)
{
    const QList<QByteArray> ids = m_conferences.keys();
    for (const QByteArray& id : ids)
        End(id, code);
}

void ConferenceHub::Sweep()
{
    for (auto it = m_conferences.begin(); it != m_conferences.end();) {
        if (it->members.isEmpty() && it->idle.elapsed() > UNUSED_LIFETIME_MS)
            it = m_conferences.erase(it);
        else
            ++it;
    }
}
