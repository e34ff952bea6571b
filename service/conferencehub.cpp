#include "service/conferencehub.h"

#include "interfaces/ibasesessionentityfunccomponent.h"
#include "interfaces/ibasecommitemfunccomponent.h"
#include "outside/audiokit/voicetrace.h"
#include "outside/corelogic/kernelframes.h"
#include "service/passwordcheckqueue.h"
#include "service/peertrustledger.h"
#include "service/wirewriter.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {

using corelink::USER_CLUSTER;
using corelink::USER_UNIT_TYPE;

constexpr int HUB_CONNECTIONS = 4;
constexpr int SWEEP_PERIOD_MS = 5000;
constexpr int MIN_SWEEP_PERIOD_MS = 50;
constexpr int RETIRE_DELAY_MS = 500;
// Room in the kernel's member table beyond the conference's own limit, for
// members that connect but never present a valid token.
constexpr int SPARE_MEMBERS = 10;
constexpr int RECEIVE_IN_PUMP = 2;
constexpr int DESTROY_AT_ONCE = 1;
constexpr int EVENT_CAME = 1;
constexpr int EVENT_LEFT = 2;
constexpr int REFUSED = -1;
constexpr int FULL = -2;
constexpr int MAX_EARLY_FRAMES = 64;
// How often events held for members are looked at while any wait.
constexpr int EVENT_FLUSH_MS = 50;
// The session that carries the port's admission rules: never given out.
constexpr int HOUSE_KEY = 0;

QByteArray Words(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) {
        char w[4];
        qToBigEndian<quint32>(quint32(v), w);
        b.append(w, 4);
    }
    return b;
}

QByteArray MemberEvent(int event, qint64 user, const QByteArray& nickname)
{
    WireWriter w;
    w.Int(event).Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Bytes(nickname);
    return w.Data();
}

// The account behind a member id, 0 for an id that is not a user's.
qint64 UserOf(const LOGICGLOBALID& id)
{
    return id.nUnitType == USER_UNIT_TYPE && id.nClusterId == USER_CLUSTER && id.nUnitID > 0 ? id.nUnitID : 0;
}

} // namespace

ConferenceHub::ConferenceHub() { m_clock.start(); }

ConferenceHub::~ConferenceHub() { Stop(); }

bool ConferenceHub::Start(const QString& address, int port, const AdmissionRules& admission, QString* error)
{
    m_admission = admission;
    // Every live conference and every one just retired holds a session, and
    // so does the house session.
    if (!m_kernel.Start(HUB_CONNECTIONS, error, 2 * MAX_CONFERENCES + 1))
        return false;
    ICommFuncObjectCall* k = m_kernel.Object();
    k->CommFuncSetOwnGlobalID(corelink::SERVICE_UNIT_TYPE, corelink::SERVICE_CLUSTER, corelink::SERVICE_UNIT_ID);
    const std::u16string a = address.toStdU16String();
    if (k->CommFuncCreateNewPureServerConnection(
            corelink::CONF_SOCKET_TCP, a.c_str(), port, 2 * MAX_CONFERENCES, &m_nServer, &m_nServerCheck)
        != 0) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(address).arg(port);
        return false;
    }
    m_kernel.onSessionPrepared = [this](int result, int key, const int*, IBaseSessionEntityFuncComponent* session) {
        if (key == HOUSE_KEY) {
            m_pHouse = result == 0 ? session : nullptr;
            if (result == 0) {
                Tell(session, m_admission.Words());
                Tell(session, Words({ int(SESSIONDATA_SERVER_GUARD), m_admission.vouchWaitMs }));
            }
            return;
        }
        for (auto& [id, c] : m_conferences) {
            if (c->key != key)
                continue;
            c->session = result == 0 ? session : nullptr;
            // Only members that join with a valid token keep their place.
            if (c->session && m_admission.vouchWaitMs > 0)
                Tell(c->session, Words({ int(SESSIONDATA_SERVER_GUARD), m_admission.vouchWaitMs }));
            const QByteArray ready = id;
            const auto early = std::exchange(c->early, {});
            Log(ready, QStringLiteral("session ready (result %1), %2 frame(s) held").arg(result).arg(early.size()));
            for (const auto& [type, payload, sender] : early)
                OnSessionFrame(ready, type, payload, sender);
            return;
        }
    };
    m_kernel.onSessionClosed = [this](int key, const int*, int) {
        for (auto& [id, c] : m_conferences) {
            if (c->key == key) {
                // The kernel lets the session go itself.
                c->session = nullptr;
                const QByteArray ended = id;
                EndConference(ended, corelink::CONF_BROKEN);
                return;
            }
        }
    };
    m_sweep = std::make_unique<QTimer>();
    QObject::connect(m_sweep.get(), &QTimer::timeout, [this] { Sweep(); });
    m_sweep->start(std::clamp(m_nUnusedLifetimeMs / 4, MIN_SWEEP_PERIOD_MS, SWEEP_PERIOD_MS));
    m_destroy = std::make_unique<QTimer>();
    m_destroy->setSingleShot(true);
    QObject::connect(m_destroy.get(), &QTimer::timeout, [this] { DestroyRetired(); });
    m_events = std::make_unique<QTimer>();
    QObject::connect(m_events.get(), &QTimer::timeout, [this] { FlushAllEvents(); });
    return StartHouseSession(error);
}

bool ConferenceHub::StartHouseSession(QString* error)
{
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(m_houseWords), 4);
    if (m_kernel.Object()->CommFuncAttachSessionToPureServerConnection(HOUSE_KEY, m_houseWords[0], m_houseWords[1],
            m_houseWords[2], m_houseWords[3], 1, corelink::CONF_TRANSFER_STREAM, 0, 0, &m_houseReceiver,
            RECEIVE_IN_PUMP, m_nServer, m_nServerCheck)
        != 0) {
        if (error)
            *error = QStringLiteral("the conference port takes no session");
        return false;
    }
    return true;
}

int ConferenceHub::Tell(IBaseSessionEntityFuncComponent* session, const QByteArray& words)
{
    return session ? session->DealwithSessionChannelData(
                         reinterpret_cast<const uint8_t*>(words.constData()), uint32_t(words.size()))
                   : -1;
}

int ConferenceHub::TellAboutMember(IBaseSessionEntityFuncComponent* session, uint32_t what, qint64 user)
{
    return Tell(session, Words({ int(what), USER_UNIT_TYPE, USER_CLUSTER, int(user) }));
}

void ConferenceHub::DismissLater(const QByteArray& id, qint64 user, int index, int checkNum)
{
    QTimer::singleShot(RETIRE_DELAY_MS, &m_context, [this, id, user, index, checkNum] {
        auto it = m_conferences.find(id);
        // The session lets only that stay go; one that has joined since
        // stays.
        if (it == m_conferences.end())
            return;
        const auto m = it->second->members.constFind(user);
        if (m == it->second->members.cend() || m->index != index)
            Tell(it->second->session,
                Words({ int(SESSIONDATA_SERVER_DISMISS), USER_UNIT_TYPE, USER_CLUSTER, int(user), index, checkNum }));
    });
}

void ConferenceHub::OnClaim(const QByteArray& id, const LOGICGLOBALID& member, int claim, const QByteArray& credentials)
{
    auto it = m_conferences.find(id);
    if (it == m_conferences.end())
        return;
    Conference& c = *it->second;
    const qint64 user = UserOf(member);
    if (!user || credentials.size() != corelink::TOKEN_BYTES || !userOfToken || userOfToken(credentials) != user) {
        // The claim goes at once: it holds no room in the session's list.
        Tell(c.session, Words({ int(SESSIONDATA_SERVER_REJECT), member.nUnitType, member.nClusterId, member.nUnitID,
                             claim }));
        return;
    }
    const int result = Tell(c.session, Words({ int(SESSIONDATA_SERVER_ADMIT), USER_UNIT_TYPE, USER_CLUSTER, int(user), claim }));
    Log(id, QStringLiteral("user %1 is admitted with his token (result %2)").arg(user).arg(result));
    if (result != 0)
        return;
    // The old connection's leave is not the member's: the new connection
    // carries the membership on.
    c.connected.remove(user);
    if (c.members.contains(user))
        c.members[user].index = -1;
}

void ConferenceHub::Stop()
{
    m_sweep.reset();
    m_destroy.reset();
    m_events.reset();
    // The kernel goes first: nothing calls the sessions' faces afterwards.
    m_kernel.Stop();
    m_kernel.onSessionPrepared = nullptr;
    m_kernel.onSessionClosed = nullptr;
    m_pHouse = nullptr;
    m_nServer = -1;
    m_conferences.clear();
    m_retired.clear();
    m_holdings.clear();
    m_graces.clear();
}

QByteArray ConferenceHub::Create(qint64 user)
{
    constexpr int S = corelink::SESSION_ID_BYTES;
    // Retired sessions are the kernel's until they are destroyed: when they
    // and the live ones fill what the port holds, they go now.
    if (int(m_conferences.size() + m_retired.size()) + 2 >= 2 * MAX_CONFERENCES)
        DestroyRetired();
    int owned = 0;
    for (const auto& [id, c] : m_conferences)
        owned += c->creator == user ? 1 : 0;
    ICommFuncObjectCall* k = m_kernel.Object();
    const QString address = addressOf ? addressOf(user) : QString();
    const QString network = PasswordCheckQueue::NetworkOf(address);
    if (!user || !k || owned >= MAX_PER_CREATOR
        || (int(m_conferences.size()) >= MAX_CONFERENCES && !MakePlace(network)))
        return WireWriter().Int(REFUSED).Data();
    QByteArray id(S, Qt::Uninitialized);
    do
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(id.data()), S / 4);
    while (m_conferences.count(id));
    auto c = std::make_unique<Conference>();
    c->id = id;
    c->creator = user;
    c->network = network;
    c->address = address;
    c->key = m_nNextKey++;
    for (int i = 0; i < 4; ++i)
        c->words[i] = int(qFromBigEndian<quint32>(id.constData() + 4 * i));
    c->receiver = std::make_unique<SessionChannel>();
    c->receiver->onFrame = [this, id](uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender) {
        OnSessionFrame(id, type, payload, sender);
    };
    c->receiver->onMember = [this, id](int event, const LOGICGLOBALID& member, int index) {
        OnMemberEvent(id, event, member, index);
    };
    c->receiver->onClaim = [this, id](const LOGICGLOBALID& member, int claim, const QByteArray& credentials) {
        OnClaim(id, member, claim, credentials);
    };
    if (k->CommFuncAttachSessionToPureServerConnection(c->key, c->words[0], c->words[1], c->words[2], c->words[3],
            corelink::MAX_CONF_MEMBERS + SPARE_MEMBERS, corelink::CONF_TRANSFER_STREAM, 1,
            m_admission.vouchWaitMs > 0 ? SESSIONOPTION_SERVER_GUARDED : 0, c->receiver.get(),
            RECEIVE_IN_PUMP, m_nServer, m_nServerCheck)
        != 0)
        return WireWriter().Int(REFUSED).Data();
    c->made = Now();
    c->unusedSince = HoldingSince(user, c->made);
    c->graceMs = TakeGrace(user, c->made);
    m_conferences.emplace(id, std::move(c));
    Log(id, QStringLiteral("created by user %1").arg(user));
    return WireWriter().Int(0).Bytes(id).Data();
}

QList<QByteArray> ConferenceHub::Ids() const
{
    QList<QByteArray> ids;
    for (const auto& [id, c] : m_conferences)
        ids.append(id);
    return ids;
}

void ConferenceHub::Log(const QByteArray& id, const QString& what) const
{
    if (log)
        log(QStringLiteral("conference %1: %2").arg(QString::fromLatin1(id.left(4).toHex()), what));
}

void ConferenceHub::Send(Conference& c, const QList<qint64>& users, uint32_t type, const QByteArray& payload)
{
    // An empty list would mean everyone in the session, tokens or not.
    if (!c.session || users.isEmpty())
        return;
    std::vector<CommFuncMemberEntry> dests;
    dests.reserve(size_t(users.size()));
    for (qint64 user : users)
        dests.push_back(CommFuncMemberEntry { USER_UNIT_TYPE, USER_CLUSTER, int32_t(user), -1 });
    c.session->SendSessionData(type, reinterpret_cast<const uint8_t*>(payload.constData()), uint32_t(payload.size()),
        0, dests.data(), int(dests.size()), corelink::CONF_SESSION_CHANNEL, 0);
}

void ConferenceHub::OnSessionFrame(
    const QByteArray& id, uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender)
{
    constexpr int T = corelink::TOKEN_BYTES;
    auto it = m_conferences.find(id);
    const qint64 user = UserOf(sender);
    if (it == m_conferences.end() || !user)
        return;
    Conference& c = *it->second;
    if (!c.session) {
        if (c.early.isEmpty())
            Log(id, QStringLiteral("user %1's frames wait for the session").arg(user));
        if (c.early.size() < MAX_EARLY_FRAMES)
            c.early.append({ type, payload, sender });
        return;
    }
    switch (type) {
    case corelink::FRAME_CONF_JOIN:
        if (payload.size() >= T && payload.size() <= T + corelink::MAX_NICKNAME_BLOB)
            Join(c, user, payload.left(T), payload.mid(T));
        else
            Log(id, QStringLiteral("user %1's join of %2 bytes is not taken").arg(user).arg(payload.size()));
        return;
    case corelink::FRAME_CONF_VOICE: {
        // Only from the connection that joined under the id.
        const auto m = c.members.find(user);
        if (m == c.members.end() || m->index != c.connected.value(user, -2) || payload.size() <= 4
            || payload.size() > int(corelink::MAX_VOICE_PACKET) + 4 || !TakeVoice(*m, int(payload.size()), Now()))
            return;
        // Not to a member who is behind with reading.
        QList<qint64> others;
        for (auto o = c.members.cbegin(); o != c.members.cend(); ++o) {
            if (o.key() == user)
                continue;
            const int backlog = BacklogOf(c, o.key());
            if (backlog >= 0 && backlog < VOICE_BACKLOG_BYTES)
                others.append(o.key());
        }
        WireWriter w;
        w.Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Bytes(payload);
        audiokit::voicetrace::Packet("relayed", payload.constData() + 4, size_t(payload.size() - 4));
        Send(c, others, corelink::FRAME_CONF_VOICE, w.Data());
        return;
    }
    case corelink::FRAME_CONF_LEAVE:
        Leave(id, user);
        return;
    default:
        return;
    }
}

void ConferenceHub::Join(Conference& c, qint64 user, const QByteArray& token, const QByteArray& nickname)
{
    // The member's id in the session is its own claim; the token says who
    // it is.
    const qint64 owner = userOfToken ? userOfToken(token) : 0;
    int result = 0;
    if (owner != user)
        result = REFUSED;
    else if (c.members.size() >= corelink::MAX_CONF_MEMBERS && !c.members.contains(user))
        result = FULL;
    // The kernel binds the id to the connection that joined with it, and
    // spares that connection.
    if (result == 0 && TellAboutMember(c.session, SESSIONDATA_SERVER_VOUCH, user) != 0)
        result = REFUSED;
    if (result != 0) {
        Log(c.id, QStringLiteral("user %1 may not join (result %2)").arg(user).arg(result));
        Send(c, { user }, corelink::FRAME_CONF_JOINED, WireWriter().Int(result).Data());
        // It keeps no place.
        if (!c.members.contains(user)) {
            const int index = c.connected.value(user, -1);
            const int stay = Tell(c.session, Words({ int(SESSIONDATA_SERVER_STAY), USER_UNIT_TYPE, USER_CLUSTER,
                                                 int(user), index }));
            if (stay >= 0)
                DismissLater(c.id, user, index, stay);
        }
        return;
    }
    const int index = c.connected.value(user, -1);
    if (c.members.contains(user)) {
        // The same connection asking twice changes nothing; a new one of
        // the same account replaces the old.
        if (c.members.value(user).index == index) {
            // Its first answer may have been lost: the answer and who is
            // there go again, to it alone.
            Log(c.id, QStringLiteral("user %1 asks to join again on the same connection").arg(user));
            Send(c, { user }, corelink::FRAME_CONF_JOINED, WireWriter().Int(0).Data());
            for (const qint64 other : c.members.keys())
                if (other != user)
                    PostEvent(c, user, other, MemberEvent(EVENT_CAME, other, c.members.value(other).nickname));
            return;
        }
    }
    quint64 order = 0;
    if (c.members.contains(user)) {
        order = c.members.value(user).joinOrder;
        c.members.remove(user);
        for (const qint64 other : c.members.keys())
            PostEvent(c, other, user, MemberEvent(EVENT_LEFT, user, QByteArray()));
    } else {
        MakeRoomForMembership(user, c.id);
        order = ++m_nJoinOrder;
    }
    Log(c.id,
        QStringLiteral("user %1 joins (member index %2), %3 there before").arg(user).arg(index).arg(c.members.size()));
    Send(c, { user }, corelink::FRAME_CONF_JOINED, WireWriter().Int(0).Data());
    const QByteArray came = MemberEvent(EVENT_CAME, user, nickname);
    const QList<qint64> there = c.members.keys();
    Member joined;
    joined.index = index;
    joined.nickname = nickname;
    joined.joinOrder = order;
    joined.voiceAt = Now();
    c.members.insert(user, joined);
    if (!c.graceSettled)
        SettleGrace(c, Now());
    for (const qint64 other : there) {
        PostEvent(c, user, other, MemberEvent(EVENT_CAME, other, c.members.value(other).nickname));
        PostEvent(c, other, user, came);
    }
    if (c.members.size() >= 2 && c.pairedSince < 0)
        c.pairedSince = Now();
}

void ConferenceHub::OnMemberEvent(const QByteArray& id, int event, const LOGICGLOBALID& member, int index)
{
    auto it = m_conferences.find(id);
    const qint64 user = UserOf(member);
    if (it != m_conferences.end() && !user && event == EVENT_CAME)
        Log(id, QStringLiteral("a member that is not a user connected (%1/%2/%3), not taken")
                    .arg(member.nUnitType)
                    .arg(member.nClusterId)
                    .arg(member.nUnitID));
    if (it == m_conferences.end() || !user)
        return;
    Conference& c = *it->second;
    if (event == EVENT_CAME) {
        Log(id, QStringLiteral("user %1 connected (member index %2)").arg(user).arg(index));
        c.connected.insert(user, index);
        if (c.members.contains(user) && c.members[user].index < 0)
            c.members[user].index = index;
        return;
    }
    if (event != EVENT_LEFT || c.connected.value(user, -2) != index)
        return;
    c.connected.remove(user);
    Log(id, QStringLiteral("user %1's connection closed (member index %2)").arg(user).arg(index));
    const auto m = c.members.constFind(user);
    if (m != c.members.cend() && (m->index < 0 || m->index == index))
        Leave(id, user);
}

void ConferenceHub::Leave(const QByteArray& id, qint64 user, bool retireWhenEmpty)
{
    auto it = m_conferences.find(id);
    if (it == m_conferences.end() || !it->second->members.remove(user))
        return;
    Conference& c = *it->second;
    Log(id, QStringLiteral("user %1 left").arg(user));
    // Its connection was trusted for the membership.
    PeerTrustLedger::EndMember(c.session, user);
    for (const qint64 other : c.members.keys())
        PostEvent(c, other, user, MemberEvent(EVENT_LEFT, user, QByteArray()));
    if (c.members.isEmpty()) {
        if (retireWhenEmpty)
            Retire(id);
    } else if (c.members.size() < 2 && c.pairedSince >= 0) {
        // Time in use only pauses the place's unused time: members who
        // visit in turn cannot make it new again.
        const qint64 now = Now();
        if (InUse(c, now)) {
            c.unusedSince += now - (c.pairedSince + m_nPairedMs);
            Answered(c);
        }
        c.pairedSince = -1;
    }
}

int ConferenceHub::BacklogOf(const Conference& c, qint64 user) const
{
    return Tell(c.session, Words({ int(SESSIONDATA_SERVER_BACKLOG), USER_UNIT_TYPE, USER_CLUSTER, int(user) }));
}

bool ConferenceHub::TakeVoice(Member& m, int bytes, qint64 now)
{
    // Topped up at the allowance's rate, to at most a second's worth.
    const double seconds = double(std::max<qint64>(now - m.voiceAt, 0)) / 1000.0;
    m.voiceAt = now;
    m.voicePackets = std::min<double>(VOICE_PACKETS_PER_S, m.voicePackets + seconds * VOICE_PACKETS_PER_S);
    m.voiceBytes = std::min<double>(VOICE_BYTES_PER_S, m.voiceBytes + seconds * VOICE_BYTES_PER_S);
    if (m.voicePackets < 1 || m.voiceBytes < bytes)
        return false;
    m.voicePackets -= 1;
    m.voiceBytes -= bytes;
    return true;
}

void ConferenceHub::PostEvent(Conference& c, qint64 to, qint64 subject, const QByteArray& event)
{
    const auto m = c.members.find(to);
    if (m == c.members.end())
        return;
    m->told[subject].event = event;
    if (FlushEvents(c, to) && m_events && !m_events->isActive())
        m_events->start(EVENT_FLUSH_MS);
}

bool ConferenceHub::FlushEvents(Conference& c, qint64 to)
{
    const auto m = c.members.find(to);
    if (m == c.members.end())
        return false;
    const qint64 now = Now();
    const auto spaced = [now](const Told& t) { return t.sentAt < 0 || now - t.sentAt >= EVENT_SPACING_MS; };
    int backlog = -2;
    bool waits = false;
    for (auto t = m->told.begin(); t != m->told.end();) {
        if (t->event.isEmpty()) {
            // Kept only to keep the spacing.
            t = spaced(*t) ? m->told.erase(t) : std::next(t);
            continue;
        }
        if (spaced(*t)) {
            if (backlog == -2)
                backlog = BacklogOf(c, to);
            if (backlog >= 0 && backlog < EVENT_BACKLOG_BYTES) {
                Send(c, { to }, corelink::FRAME_CONF_MEMBER, t->event);
                t->event.clear();
                t->sentAt = now;
                ++t;
                continue;
            }
        }
        waits = true;
        ++t;
    }
    return waits;
}

void ConferenceHub::FlushAllEvents()
{
    bool waits = false;
    for (auto& [id, c] : m_conferences)
        for (const qint64 to : c->members.keys())
            waits = FlushEvents(*c, to) || waits;
    if (!waits && m_events)
        m_events->stop();
}

void ConferenceHub::MakeRoomForMembership(qint64 user, const QByteArray& joining)
{
    for (;;) {
        int count = 0;
        const Conference* oldest = nullptr;
        quint64 oldestOrder = 0;
        for (const auto& [id, c] : m_conferences) {
            const auto m = c->members.constFind(user);
            if (id == joining || m == c->members.cend())
                continue;
            ++count;
            if (!oldest || m->joinOrder < oldestOrder) {
                oldest = c.get();
                oldestOrder = m->joinOrder;
            }
        }
        if (count < MAX_MEMBERSHIPS || !oldest)
            return;
        // The newer join wins: the account's oldest membership ends, and
        // its connection there hears so.
        const QByteArray id = oldest->id;
        Log(id, QStringLiteral("user %1 joins another conference: his membership here ends").arg(user));
        Send(*m_conferences.at(id), { user }, corelink::FRAME_CONF_BROKEN, WireWriter().Int(corelink::CONF_BROKEN).Data());
        Leave(id, user, false);
    }
}

void ConferenceHub::End(qint64 user, const QByteArray& id)
{
    auto it = m_conferences.find(id);
    if (user && it != m_conferences.end() && it->second->creator == user)
        EndConference(id, corelink::CONF_ENDED);
}

void ConferenceHub::EndConference(const QByteArray& id, int code)
{
    auto it = m_conferences.find(id);
    if (it == m_conferences.end())
        return;
    Conference& c = *it->second;
    Log(id, QStringLiteral("ended (code %1)").arg(code));
    Send(c, c.members.keys(), corelink::FRAME_CONF_BROKEN, WireWriter().Int(code).Data());
    Retire(id);
}

void ConferenceHub::EndAll(int code)
{
    std::vector<QByteArray> ids;
    for (const auto& [id, c] : m_conferences)
        ids.push_back(id);
    for (const QByteArray& id : ids)
        EndConference(id, code);
}

void ConferenceHub::EndTrustOf(qint64 user) { PeerTrustLedger::EndHolder(m_pHouse, user); }

void ConferenceHub::Retire(const QByteArray& id)
{
    auto it = m_conferences.find(id);
    if (it == m_conferences.end())
        return;
    Log(id, QStringLiteral("retired"));
    Conference& c = *it->second;
    // A place held unused is charged to its creator's holding: what he
    // makes next is not new. One where a call was answered ends it.
    const qint64 now = Now();
    if (!c.graceSettled)
        SettleGrace(c, now);
    if (InUse(c, now))
        Answered(c);
    if (c.creator && !c.answered) {
        const auto h = m_holdings.constFind(c.creator);
        const bool unbroken = h != m_holdings.cend() && now - h->until < m_nUnusedLifetimeMs;
        const qint64 held = now - c.unusedSince;
        m_holdings.insert(c.creator, { unbroken ? std::max(h->heldMs, held) : held, now });
    }
    // Nobody's connection is trusted for a conference that is over.
    for (auto m = c.members.cbegin(); m != c.members.cend(); ++m)
        PeerTrustLedger::EndMember(c.session, m.key());
    for (auto m = c.connected.cbegin(); m != c.connected.cend(); ++m)
        PeerTrustLedger::EndMember(c.session, m.key());
    m_retired.push_back(std::move(it->second));
    m_conferences.erase(it);
    if (m_destroy && !m_destroy->isActive())
        m_destroy->start(RETIRE_DELAY_MS);
}

void ConferenceHub::DestroyRetired()
{
    // Runs from a timer, never inside the kernel's own calls.
    std::vector<std::unique_ptr<Conference>> retired;
    retired.swap(m_retired);
    for (const auto& c : retired) {
        if (m_kernel.Object())
            m_kernel.Object()->CommFuncDestroySession(
                c->key, c->words[0], c->words[1], c->words[2], c->words[3], DESTROY_AT_ONCE);
        c->session = nullptr;
    }
}

bool ConferenceHub::InUse(const Conference& c, qint64 now) const
{
    return c.pairedSince >= 0 && now - c.pairedSince >= m_nPairedMs;
}

bool ConferenceHub::Unused(const Conference& c, qint64 now) const
{
    // Nobody in it: it is being joined only within its grace.
    if (c.members.isEmpty())
        return c.graceSettled || now - c.made >= c.graceMs;
    // Two members in it now: a call, however short a while ago the second
    // came (the paired time only decides how much unused time it pauses).
    if (c.members.size() >= 2)
        return false;
    return !InUse(c, now) && now - c.unusedSince > m_nUnusedLifetimeMs;
}

ConferenceHub::Allowance& ConferenceHub::GraceOf(qint64 creator, qint64 now)
{
    Allowance& a = m_graces[creator];
    TopUp(a, now);
    return a;
}

void ConferenceHub::TopUp(Allowance& a, qint64 now) const
{
    a.ms = std::min<double>(JOIN_GRACE_MS,
        a.ms + double(std::max<qint64>(now - a.at, 0)) * JOIN_GRACE_MS / std::max(m_nUnusedLifetimeMs, 1));
    a.at = now;
}

qint64 ConferenceHub::TakeGrace(qint64 creator, qint64 now)
{
    // One who already holds a place out of use is not joining a call he
    // just placed: that one is his, and this one waits as any other. A
    // place he left while others are still in it is theirs now, not his.
    for (const auto& [id, c] : m_conferences)
        if (c->creator == creator && !InUse(*c, now) && (c->members.isEmpty() || c->members.contains(creator)))
            return 0;
    const auto grace = qint64(GraceOf(creator, now).ms);
    if (grace <= 0)
        return 0;
    // Past the cap the first made of those a second old ends; while every
    // place in grace is younger, this one is young with them: a burst of
    // them keeps others out for a second at most (see MakePlace). (Looked
    // up again: making room may add allowances.)
    MakeRoomInGrace(now);
    GraceOf(creator, now).ms -= double(grace);
    return grace;
}

bool ConferenceHub::InGrace(const Conference& c, qint64 now) const
{
    return c.members.isEmpty() && !c.graceSettled && now - c.made < c.graceMs;
}

bool ConferenceHub::MakePlace(const QString& asker)
{
    if (GiveUpUnused())
        return true;
    // Nothing out of use but places in their grace past the cap (young
    // ones past it when they came): the first made of those a second old
    // ends its grace and gives way, so such graces keep a call out for a
    // second, not for all of theirs.
    if (MakeRoomInGrace(Now()) && GiveUpUnused())
        return true;
    // Places held by many accounts of a few networks, young graces made
    // back to back or creators sitting alone in turns, give way to a
    // network holding fewer, not to the next of theirs.
    return GiveWayToAsker(asker);
}

bool ConferenceHub::GiveWayToAsker(const QString& asker)
{
    const qint64 now = Now();
    QHash<QString, int> places;
    QHash<QString, int> placesAt;
    for (const auto& [id, c] : m_conferences) {
        ++places[c->network];
        ++placesAt[c->address];
    }
    const int mine = places.value(asker);
    // Of the network's places, those of the address holding the most there
    // go first; of those, one whose creator's client is still joining goes
    // last.
    const auto rank = [&](const Conference& c) {
        return std::make_tuple(-places.value(c.network), -placesAt.value(c.address), InGrace(c, now),
            c.unusedSince, c.key);
    };
    const Conference* gone = nullptr;
    for (const auto& [id, c] : m_conferences) {
        // A call never gives way; nor a place of a network that holds no
        // more than NETWORK_KEEPS, or would then hold fewer than the
        // asker's.
        const int held = places.value(c->network);
        if (c->members.size() >= 2 || held <= NETWORK_KEEPS || held <= mine + 1)
            continue;
        if (!gone || rank(*c) < rank(*gone))
            gone = c.get();
    }
    if (!gone)
        return false;
    Log(gone->id, QStringLiteral("gives way to a network holding fewer places (%1 held, the asker's %2)")
                      .arg(places.value(gone->network))
                      .arg(mine));
    const QByteArray id = gone->id;
    EndConference(id, corelink::CONF_BROKEN);
    return true;
}

bool ConferenceHub::MakeRoomInGrace(qint64 now)
{
    int inGrace = 0;
    Conference* first = nullptr;
    for (auto& [id, c] : m_conferences) {
        if (!InGrace(*c, now))
            continue;
        ++inGrace;
        // A grace is never ended before its client could have joined.
        if (now - c->made < GRACE_KEPT_MS)
            continue;
        // (Keys count up: of two made in one millisecond, the first made.)
        if (!first || std::pair(c->made, c->key) < std::pair(first->made, first->key))
            first = c.get();
    }
    if (inGrace < MAX_IN_GRACE || !first)
        return false;
    // Spent, not given back: a grace cut short is no cheaper than one used.
    Log(first->id, QStringLiteral("its grace ends: %1 places are in theirs").arg(inGrace));
    first->graceSettled = true;
    first->graceMs = now - first->made;
    return true;
}

void ConferenceHub::SettleGrace(Conference& c, qint64 now)
{
    c.graceSettled = true;
    const qint64 used = std::clamp<qint64>(now - c.made, 0, c.graceMs);
    if (c.creator) {
        Allowance& a = GraceOf(c.creator, now);
        a.ms = std::min<double>(JOIN_GRACE_MS, a.ms + double(c.graceMs - used));
    }
    c.graceMs = used;
}

void ConferenceHub::Answered(Conference& c)
{
    c.answered = true;
    m_holdings.remove(c.creator);
}

qint64 ConferenceHub::HoldingSince(qint64 creator, qint64 now) const
{
    qint64 since = now;
    for (const auto& [id, c] : m_conferences)
        if (c->creator == creator && !c->answered && !InUse(*c, now))
            since = std::min(since, c->unusedSince);
    const auto h = m_holdings.constFind(creator);
    if (h != m_holdings.cend() && now - h->until < m_nUnusedLifetimeMs)
        since = std::min(since, now - h->heldMs);
    return since;
}

bool ConferenceHub::GiveUpUnused()
{
    // Full: a conference that holds its place without use gives way: one
    // nobody joined, or one that has not had two members together for the
    // paired time since its place was last in use, for longer than a call
    // rings unanswered. The network holding the most such places gives up
    // one, and in it whoever holds the most; of his, one nobody is in
    // before one where somebody sits alone; then the one unused longest. A
    // conference with two members in it never does, however short a while
    // they have been there.
    const qint64 now = Now();
    QHash<qint64, int> held;
    QHash<QString, int> heldIn;
    for (const auto& [id, c] : m_conferences) {
        if (Unused(*c, now)) {
            ++held[c->creator];
            ++heldIn[c->network];
        }
    }
    const auto rank = [&](const Conference& c) {
        return std::make_tuple(-heldIn.value(c.network), -held.value(c.creator),
            std::min<qsizetype>(c.members.size(), 2), c.unusedSince);
    };
    const Conference* gone = nullptr;
    for (const auto& [id, c] : m_conferences)
        if (Unused(*c, now) && (!gone || rank(*c) < rank(*gone)))
            gone = c.get();
    if (!gone)
        return false;
    Log(gone->id, QStringLiteral("gives way to a new conference"));
    const QByteArray id = gone->id;
    Retire(id);
    return true;
}

void ConferenceHub::Sweep()
{
    const qint64 now = Now();
    std::vector<QByteArray> unused;
    for (const auto& [id, c] : m_conferences)
        if (c->members.isEmpty() && now - c->made > m_nUnusedLifetimeMs)
            unused.push_back(id);
    for (const QByteArray& id : unused)
        Retire(id);
    // A holding with a break as long as the lifetime is over.
    for (auto h = m_holdings.begin(); h != m_holdings.end();)
        h = now - h->until >= m_nUnusedLifetimeMs ? m_holdings.erase(h) : std::next(h);
    // An allowance topped up again is as good as none.
    for (auto g = m_graces.begin(); g != m_graces.end();)
        g = (TopUp(*g, now), g->ms >= JOIN_GRACE_MS) ? m_graces.erase(g) : std::next(g);
}
