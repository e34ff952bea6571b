#include "service/servicehost.h"

#include "interfaces/ibasecommitemfunccomponent.h"
#include "outside/corelogic/kernelframes.h"
#include "service/peertrustledger.h"
#include "service/wirereader.h"
#include "service/wirewriter.h"

#include <QDateTime>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

namespace {

using corelink::PEER_CLOSED_MARK;
using corelink::USER_CLUSTER;
using corelink::USER_UNIT_TYPE;
using corelink::PRESENCE_OFFLINE;

constexpr int SERVER_CONNECTIONS = 8;
// Presence words as the client uses them: 1 offline (also what Hide shows),
// 2 busy, 3 online, 4 away.
constexpr int PRESENCE_AWAY = 4;
constexpr int SHUTDOWN_DRAIN_MS = 300;
constexpr int REGISTER_REFUSED = -1;
// Watches of others than one's friends: what one user may watch, and who
// may watch one user. The client watches all its friends, however many, and
// the service centres; a friend's watch is always taken (friends are
// accounts the store holds, so they are bounded all the same).
constexpr int MAX_WATCHERS = 10000;
constexpr int MAX_WATCHED_PER_USER = 10000 + RequestHandler::MAX_SERVICE_CENTRES;
// Those one user wrote to in one sign-in, who may then reach him although
// he shows himself off line to them.
constexpr int MAX_REVEALED = MAX_WATCHED_PER_USER;
// Users whose visibility the service keeps at hand.
constexpr int MAX_KNOWN_VISIBILITIES = 16384;

// What a fan-out cost besides its notices: the watchers it looked at, and
// the look-up of the friends it read, if any.
int FanOutCost(const QSet<qint64>& watchers, bool lookedUp, const QSet<qint64>& friends)
{
    return int(watchers.size())
        + (lookedUp ? WatcherNotices::LOOKUP_UNITS + WatcherNotices::LOOKUP_ROW_UNITS * int(friends.size()) : 0);
}

QByteArray Word(int value)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(value), b.data());
    return b;
}

std::u16string Wide(const QString& text) { return text.toStdU16String(); }

} // namespace

ServiceHost::ServiceHost(ServiceOptions options)
    : m_options(std::move(options))
    , m_handler(m_store)
{
    m_handler.SetLeaveRate(m_options.leaveRate);
    m_handler.presenceOf = [this](qint64 asker, qint64 id) {
        return MayWatch(asker, id) ? m_presence.value(id, PRESENCE_OFFLINE) : PRESENCE_OFFLINE;
    };
    m_handler.seenByChanged = [this](qint64 user) {
        m_visibleToAll.remove(user);
        m_notices.Changed(user, corelink::FRAME_RELAY_STATUS);
    };
    // Notices to a watcher go through the same pipe as the relay's messages
    // to him: sent only while what he has not acknowledged leaves room.
    m_notices.allowance = int(m_relayQueue.GetLimits().pipe);
    m_notices.frameBytes = RelayQueue::KERNEL_FRAME_BYTES;
    m_notices.slotOf = [this](qint64 watcher) { return m_userRelay.value(watcher, -1); };
    m_notices.backlogOf = [this](int slot) { return UnreadAt(slot); };
    m_notices.send = [this](qint64 watcher, int slot, uint32_t type, const QByteArray& payload) {
        SendFrame(m_pRelayServer, slot, type, payload);
        // What he has been told is what left for him, not what waits.
        if (type == corelink::FRAME_RELAY_STATUS) {
            WireReader notice(payload);
            notice.Int();
            notice.Int();
            const int watched = notice.Int();
            const int presence = notice.Int();
            if (notice.Ok())
                Told(watcher, watched, presence);
        }
    };
    // A watcher who fell behind is told, once he takes again, the state of
    // what changed meanwhile: his own view of it, as the fan-out would give
    // it to him now, and nothing he knows already.
    m_notices.watchedBy = [this](qint64 watcher) -> const QSet<qint64>* {
        const auto watching = m_watching.constFind(watcher);
        return watching == m_watching.cend() ? nullptr : &*watching;
    };
    m_notices.current = [this](qint64 watcher, qint64 user, uint32_t type) -> QByteArray {
        const auto watching = m_watching.constFind(watcher);
        if (watcher == user || !m_userRelay.contains(watcher) || watching == m_watching.cend()
            || !watching->contains(user))
            return {};
        if (type == corelink::FRAME_RELAY_STATUS) {
            const int presence = m_presence.value(user, PRESENCE_OFFLINE);
            const int seen = presence != PRESENCE_OFFLINE && MayWatch(watcher, user) ? presence : PRESENCE_OFFLINE;
            if (seen == ToldOf(watcher, user))
                return {};
            return WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(seen).Data();
        }
        const auto profile = m_profiles.constFind(user);
        if (type != corelink::FRAME_RELAY_PROFILE_NOTICE || profile == m_profiles.cend())
            return {};
        const bool friendsOnly = !m_presence.contains(user) || !VisibleToAll(user);
        if (friendsOnly && !m_store.IsFriend(user, watcher))
            return {};
        return WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(int(profile->size())).Data();
    };
    m_notices.fanOut = [this](qint64 user, uint32_t type) {
        if (type == corelink::FRAME_RELAY_STATUS)
            return TellWatchers(user);
        // Those who watch the user hear that the profile changed (and its
        // size); the profile itself stays with the service. Those he shows
        // himself to; while he shows himself off line, his friends only.
        const auto profile = m_profiles.constFind(user);
        if (profile == m_profiles.cend())
            return 0;
        return SendToWatchers(user, corelink::FRAME_RELAY_PROFILE_NOTICE,
            WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(int(profile->size())).Data(),
            !m_presence.contains(user));
    };
    m_notices.watchersOf = [this](qint64 user) {
        const auto watchers = m_watchers.constFind(user);
        return watchers == m_watchers.cend() ? 0 : int(watchers->size());
    };
    m_handler.messagesLeft = [this](qint64 receiver) { TellMessagesWait(receiver); };
    m_handler.messagesAsked = [this](qint64 asker) { m_toldMessagesWait.remove(asker); };
    m_relayQueue.slotOf = [this](qint64 receiver) { return m_userRelay.value(receiver, -1); };
    m_relayQueue.unread = [this](int slot) { return UnreadAt(slot); };
    m_relayQueue.untaken = [this](int slot) { return PeerBytesAt(CONNDATA_SERVER_PEER_UNTAKEN, slot); };
    m_relayQueue.unanswered = [this](int slot) { return OwedReads(slot, 0); };
    m_relayQueue.send = [this](int slot, uint32_t type, const QByteArray& payload) {
        SendFrame(m_pRelayServer, slot, type, payload);
        if (type != corelink::FRAME_RELAY_DELIVER)
            return;
        ++m_nRelayed;
        // What was relayed to her, unless itself an answer, pays for one
        // answer of hers past her rate.
        WireReader delivered(payload);
        for (int word = 0; word < 3; ++word)
            delivered.Int();
        const qint64 receiver = m_relayUser.value(slot, 0);
        if (delivered.Int() == ANSWER_TAG)
            return;
        if (receiver != 0) {
            int& credits = m_answerCredits[receiver];
            credits = std::min(credits + 1, MAX_ANSWER_CREDITS);
        }
        // Her client answers what it is relayed: her answer is read ahead
        // of the port's busy peers, so what she is fed (which waits for her
        // answers to be read) keeps up with her link however many keep the
        // port busy. One read owed per message relayed to her; an answer
        // relayed to her needs none.
        OwedReads(slot, 1);
    };
    m_relayQueue.isFriend = [this](qint64 receiver, qint64 sender) { return m_store.IsFriend(receiver, sender); };
    m_relayQueue.refuse = [this](qint64 sender, int tag) {
        const int slot = m_userRelay.value(sender, -1);
        if (slot >= 0)
            RefuseRelay(slot, tag);
    };
}

ServiceHost::~ServiceHost()
{
    m_conferences.Stop();
    m_channelKernel.Stop();
    m_relayKernel.Stop();
}

bool ServiceHost::Start(QString* error)
{
    if (!m_store.Open(m_options.database, error))
        return false;
    if (!m_channelKernel.Start(SERVER_CONNECTIONS, error) || !m_relayKernel.Start(SERVER_CONNECTIONS, error))
        return false;
    const std::u16string address = Wide(m_options.listenAddress);
    int index = -1, check = -1;
    m_channelReceiver.onFrame = [this](uint32_t type, const QByteArray& payload, int slot) {
        OnChannelFrame(type, payload, slot);
    };
    m_pChannelServer = m_channelKernel.Object()->CommFuncCreateNewAloneConnection(
        1, 8, address.c_str(), m_options.servicePort, nullptr, 0, &m_channelReceiver, &m_channelIndex, &m_channelCheck);
    if (!m_pChannelServer) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.listenAddress).arg(m_options.servicePort);
        return false;
    }
    // A sign-in keeps a few channel connections; the service says of every
    // frame whether a sign-in of the connection is in progress.
    AdmissionRules channel = Admission(m_options.signInWaitMs);
    channel.perHolder = MAX_TRUSTED_CHANNELS;
    channel.ownerReadMs = CHANNEL_READ_MS;
    channel.ApplyTo(m_pChannelServer);
    m_channelKernel.onConnectionClosed = [this](int, int slot, int mark) {
        if (mark != PEER_CLOSED_MARK)
            return;
        m_channelUser.remove(slot);
        ForgetChannel(slot);
    };
    m_relayReceiver.onFrame = [this](uint32_t type, const QByteArray& payload, int slot) {
        OnRelayFrame(type, payload, slot);
    };
    m_pRelayServer = m_relayKernel.Object()->CommFuncCreateNewAloneConnection(
        1, 8, address.c_str(), m_options.relayPort, nullptr, 0, &m_relayReceiver, &index, &check);
    if (!m_pRelayServer) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2").arg(m_options.listenAddress).arg(m_options.relayPort);
        return false;
    }
    // One registration of an account at a time.
    AdmissionRules relay = Admission(m_options.signInWaitMs);
    relay.perHolder = 1;
    relay.ApplyTo(m_pRelayServer);
    m_relayKernel.onConnectionClosed = [this](int, int slot, int mark) {
        if (mark != PEER_CLOSED_MARK)
            return;
        // The registration is the sign-in's life line: the client signs out
        // with it, and a client that lost it has to sign in again. So the
        // sign-in ends with it, and its token opens nothing more.
        const qint64 user = m_relayUser.take(slot);
        if (user && m_userRelay.value(user, -1) == slot)
            EndSession(user, LOST_ELSEWHERE);
    };
    m_conferences.userOfToken = [this](const QByteArray& token) { return m_tokenUser.value(token, 0); };
    m_conferences.addressOf = [this](qint64 user) { return m_userAddress.value(user); };
    m_conferences.log = [](const QString& line) {
        std::printf("%s %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))),
            qPrintable(line));
        std::fflush(stdout);
    };
    m_conferences.SetUnusedLifetime(m_options.conferenceUnusedMs);
    // The conference port admits as the others do; a member that joined
    // with a valid token is vouched for.
    if (!m_conferences.Start(m_options.listenAddress, m_options.conferencePort,
            Admission(m_options.conferenceJoinWaitMs), error))
        return false;
    return StartUdpCheck(error);
}

AdmissionRules ServiceHost::Admission(int vouchWaitMs) const
{
    AdmissionRules rules;
    rules.perAddress = m_options.connectionsPerAddress;
    rules.reservedSlots = m_options.reservedSlots;
    rules.frameWaitMs = m_options.frameWaitMs;
    rules.vouchWaitMs = vouchWaitMs;
    return rules;
}

void ServiceHost::TellProgress(int slot)
{
    // A connection parked behind another sign-in of its account waits for
    // its check as much as one being checked.
    PeerTrustLedger::InProgress(m_pChannelServer, slot, m_checking.contains(slot));
}

bool ServiceHost::StartUdpCheck(QString* error)
{
    // The check server, and when asked for, a partner on its own address with
    // the same ports; the two vouch for each other. The core-logic library
    // takes any answer as a finished exploration, so one server is enough.
    const int main = m_options.udpCheckPort;
    const int link = main + 1;
    const int base = main + 4;
    const QString addresses[2] = { m_options.listenAddress, m_options.checkPartnerAddress };
    const int servers = addresses[1].isEmpty() ? 1 : 2;
    for (int i = 0; i < servers; ++i) {
        const std::u16string address = Wide(addresses[i]);
        CommFuncCheckServerRecord other {};
        if (servers == 2) {
            const std::u16string partner = Wide(addresses[1 - i]);
            std::copy(partner.begin(), partner.begin() + std::min<size_t>(partner.size(), 15), other.szAddress);
            other.nPort = uint16_t(link);
        }
        int index = -1, check = -1;
        if (m_channelKernel.Object()->CommFuncCreateNewAloneUDPCheckServerConnection(address.c_str(), main, link,
                base, 2, servers == 2 ? &other : nullptr, servers - 1, &index, &check)
            != 0) {
            if (error)
                *error = QStringLiteral("cannot start the UDP check server on %1:%2").arg(addresses[i]).arg(main);
            return false;
        }
    }
    return true;
}

void ServiceHost::SendFrame(IBaseCommItemFuncComponent* item, int slot, uint32_t type, const QByteArray& payload)
{
    if (item)
        item->SendApplicationData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
            uint32_t(payload.size()), slot, 0, 0);
}

void ServiceHost::OnChannelFrame(uint32_t type, const QByteArray& payload, int slot)
{
    if (type == corelink::FRAME_PRESENT_TOKEN) {
        const qint64 user = m_tokenUser.value(payload, 0);
        if (user) {
            m_channelUser.insert(slot, user);
            PeerTrustLedger::Grant(m_pChannelServer, slot, PeerTrustLedger::Holder(user));
        } else {
            m_channelUser.remove(slot);
            PeerTrustLedger::End(m_pChannelServer, slot);
        }
        TellProgress(slot);
        return;
    }
    if (type != corelink::FRAME_LOGIC_MESSAGE || payload.size() > int(corelink::MAX_LOGIC_MESSAGE)) {
        TellProgress(slot);
        return;
    }
    // A connection's requests that need hashing are checked one at a time,
    // in order; a pipeline of them beyond a few is not taken, and those
    // that wait keep only what their check reads.
    if (m_checking.contains(slot) && RequestHandler::NeedsHashing(payload)) {
        QList<QByteArray>& waiting = m_waitingChecks[slot];
        if (waiting.size() < MAX_WAITING_CHECKS)
            waiting.append(RequestHandler::CheckedPart(payload));
        else
            AnswerChannel(slot, 0, RequestHandler::Busy(payload));
        TellProgress(slot);
        return;
    }
    HandleChannelMessage(slot, payload);
    TellProgress(slot);
}

void ServiceHost::HandleChannelMessage(int slot, const QByteArray& message)
{
    const QString source = ChannelPeerAddress(slot);
    const qint64 asker = m_channelUser.value(slot, 0);
    // Password checks of one account from one address (sign-ins, new
    // passwords) run one after the other, each seeing what the one before
    // it counted: right ones side by side never lock each other out.
    const QString account = m_handler.CheckedAccount(asker, message);
    const QString key = account.isEmpty() ? QString() : account + QLatin1Char('@') + source;
    if (!key.isEmpty() && m_checkedKeys.contains(key)) {
        m_parked[key].append({ slot, RequestHandler::CheckedPart(message) });
        m_checking.insert(slot, Check { PARKED, key, {} });
        return;
    }
    qint64 signedIn = 0;
    RequestHandler::Deferred job;
    const QList<QByteArray> answers = m_handler.Handle(asker, message, &signedIn, source, &job);
    if (job.work)
        RunDeferred(slot, source, key, std::move(job));
    else
        AnswerChannel(slot, signedIn, answers);
}

QString ServiceHost::ChannelPeerAddress(int slot)
{
    uint32_t address = 0;
    uint16_t port = 0;
    if (m_channelKernel.Object()->CommFuncGetConnectionPeerAddress(m_channelIndex, m_channelCheck, slot, &address, &port)
        != 0)
        return QString();
    return QHostAddress(qFromBigEndian(address)).toString();
}

void ServiceHost::RunDeferred(int slot, const QString& source, const QString& key, RequestHandler::Deferred job)
{
    if (!key.isEmpty())
        m_checkedKeys.insert(key);
    const std::function<void(bool)> abandon = job.abandon;
    const PasswordCheckQueue::Ticket ticket = m_checks.Submit(
        source, std::move(job.work),
        [this, slot, key, abandon, finish = std::move(job.finish)](bool wanted) {
            if (!wanted) {
                // Its connection went while it ran: the try settles as the
                // password proved, unanswered.
                if (abandon)
                    abandon(true);
                ReleaseKey(key);
                return;
            }
            m_checking.remove(slot);
            qint64 signedIn = 0;
            const QList<QByteArray> answers = finish(&signedIn);
            AnswerChannel(slot, signedIn, answers);
            ReleaseKey(key);
            TakeWaiting(slot);
            TellProgress(slot);
        },
        job.returning);
    m_checking.insert(slot, Check { ticket, key, abandon });
}

void ServiceHost::TakeWaiting(int slot)
{
    // The connection's next waiting request, until one needs a check.
    auto waiting = m_waitingChecks.find(slot);
    while (waiting != m_waitingChecks.end() && !m_checking.contains(slot)) {
        const QByteArray next = waiting->takeFirst();
        if (waiting->isEmpty())
            m_waitingChecks.erase(waiting);
        HandleChannelMessage(slot, next);
        waiting = m_waitingChecks.find(slot);
    }
}

void ServiceHost::ReleaseKey(const QString& key)
{
    if (key.isEmpty())
        return;
    m_checkedKeys.remove(key);
    // The sign-ins parked for that account and address go on, until one
    // needs a check again.
    auto parked = m_parked.find(key);
    while (parked != m_parked.end() && !m_checkedKeys.contains(key)) {
        const QPair<int, QByteArray> next = parked->takeFirst();
        if (parked->isEmpty())
            m_parked.erase(parked);
        m_checking.remove(next.first);
        HandleChannelMessage(next.first, next.second);
        TakeWaiting(next.first);
        TellProgress(next.first);
        parked = m_parked.find(key);
    }
}

void ServiceHost::ForgetChannel(int slot)
{
    m_waitingChecks.remove(slot);
    const auto checking = m_checking.constFind(slot);
    if (checking == m_checking.cend())
        return;
    const Check check = *checking;
    m_checking.erase(checking);
    if (check.ticket == PARKED) {
        for (auto it = m_parked.begin(); it != m_parked.end();) {
            it->removeIf([slot](const QPair<int, QByteArray>& p) { return p.first == slot; });
            it = it->isEmpty() ? m_parked.erase(it) : std::next(it);
        }
        return;
    }
    // A check that never ran counts for nothing; one that runs settles its
    // try, and frees its key, when it ends.
    if (m_checks.Withdraw(check.ticket)) {
        if (check.abandon)
            check.abandon(false);
        ReleaseKey(check.key);
    }
}

void ServiceHost::AnswerChannel(int slot, qint64 signedIn, const QList<QByteArray>& answers)
{
    // A connection that went while its request was worked on is answered
    // by nobody (its number names no other), and signs nobody in.
    const QString address = signedIn ? ChannelPeerAddress(slot) : QString();
    if (signedIn && address.isEmpty())
        return;
    if (signedIn) {
        // One sign-in per account: the earlier one ends.
        EndSession(signedIn, LOST_ELSEWHERE);
        QByteArray token(corelink::TOKEN_BYTES, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), corelink::TOKEN_BYTES / 4);
        m_tokenUser.insert(token, signedIn);
        m_userToken.insert(signedIn, token);
        m_userAddress.insert(signedIn, address);
        m_channelUser.insert(slot, signedIn);
        PeerTrustLedger::Grant(m_pChannelServer, slot, PeerTrustLedger::Holder(signedIn));
        SendFrame(m_pChannelServer, slot, corelink::FRAME_SESSION_TOKEN, token);
    }
    for (const QByteArray& a : answers)
        SendFrame(m_pChannelServer, slot, corelink::FRAME_LOGIC_MESSAGE, a);
}

void ServiceHost::OnRelayFrame(uint32_t type, const QByteArray& payload, int slot)
{
    if (type == corelink::FRAME_RELAY_REGISTER) {
        const qint64 user = m_tokenUser.value(payload, 0);
        if (!user || m_relayUser.contains(slot)) {
            SendFrame(m_pRelayServer, slot, corelink::FRAME_RELAY_REGISTERED, Word(REGISTER_REFUSED));
            return;
        }
        // A fresh registration of the same account replaces its old endpoint.
        const int old = m_userRelay.value(user, -1);
        if (old >= 0) {
            m_relayUser.remove(old);
            PeerTrustLedger::End(m_pRelayServer, old);
        }
        m_relayUser.insert(slot, user);
        m_userRelay.insert(user, slot);
        PeerTrustLedger::Grant(m_pRelayServer, slot, PeerTrustLedger::Holder(user));
        SendFrame(m_pRelayServer, slot, corelink::FRAME_RELAY_REGISTERED, Word(0));
        // Nobody hears of him here: the client signs in hidden, off line or
        // on line, and sends that presence next. Until it comes he shows
        // himself off line.
        return;
    }
    // Everything else only from a registered endpoint, as that account.
    const qint64 user = m_relayUser.value(slot, 0);
    if (!user || payload.size() > int(corelink::MAX_LOGIC_MESSAGE) + 16)
        return;
    WireReader in(payload);
    switch (type) {
    case corelink::FRAME_RELAY_SEND: {
        const int unitType = in.Int();
        const int cluster = in.Int();
        const int unitId = in.Int();
        const int tag = in.Int();
        if (!in.Ok() || in.Remaining() <= 0)
            return;
        // Reads owed to her are for her answers: a message of her own
        // cancels one, so that accounts relaying to each other do not keep
        // themselves owed reads by what they send.
        if (tag != ANSWER_TAG)
            OwedReads(slot, -1);
        // Past the rate a message is refused, never dropped unanswered: its
        // sender learns its fate as for a receiver who is gone.
        if (!TakeRelayAllowance(user, tag)) {
            RefuseRelay(slot, tag);
            return;
        }
        const int to = (unitType == USER_UNIT_TYPE && cluster == USER_CLUSTER && unitId > 0)
            ? m_userRelay.value(unitId, -1)
            : -1;
        // A user who shows himself off line still receives from those who
        // may know he is there; anybody else is answered as if he were
        // gone, whether he is or not. The check runs either way, so the
        // answer takes as long for one who is there as for one who is not.
        const bool mayReach = unitId > 0 && MayReach(user, unitId);
        if (to < 0 || !mayReach) {
            RefuseRelay(slot, tag);
            return;
        }
        // The sender is the registered account, whatever the message says.
        WireWriter out;
        out.Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(tag).Bytes(payload.mid(16));
        // What his connection cannot take now waits its turn with the
        // other senders'; past the sender's share, or when the sender holds
        // the most of a full queue, it is refused to him, as for a receiver
        // who is gone (his chat then leaves it with the service).
        if (!m_relayQueue.Put(user, tag, unitId, corelink::FRAME_RELAY_DELIVER, out.Data())) {
            RefuseRelay(slot, tag);
            return;
        }
        Reveal(user, unitId);
        return;
    }
    case corelink::FRAME_RELAY_PRESENCE: {
        const int presence = in.Int();
        if (in.Ok() && presence >= PRESENCE_OFFLINE && presence <= PRESENCE_AWAY)
            SetPresence(user, presence);
        return;
    }
    case corelink::FRAME_RELAY_WATCH:
    case corelink::FRAME_RELAY_UNWATCH: {
        const int unitType = in.Int();
        const int cluster = in.Int();
        const int unitId = in.Int();
        if (!in.Ok() || unitType != USER_UNIT_TYPE || cluster != USER_CLUSTER || unitId <= 0)
            return;
        if (type == corelink::FRAME_RELAY_UNWATCH) {
            Unwatch(user, unitId);
            return;
        }
        QSet<qint64>& watching = m_watching[user];
        if (!watching.contains(unitId)) {
            // Both sides are bounded: what one user may watch, and who may
            // watch one user; friends aside. Only accounts are watched, so
            // what all watch together is bounded by the accounts the store
            // holds, never by the ids others make up.
            auto watchers = m_watchers.find(unitId);
            if (((watching.size() >= MAX_WATCHED_PER_USER
                     || (watchers != m_watchers.end() && watchers->size() >= MAX_WATCHERS))
                    && !m_store.IsFriend(user, unitId))
                || (watchers == m_watchers.end() && !m_store.FindById(unitId).has_value())) {
                if (watching.isEmpty())
                    m_watching.remove(user);
                return;
            }
            watching.insert(unitId);
            m_watchers[unitId].insert(user);
        }
        // The watch is answered with his presence when the watcher may see
        // him there; off line (and so for whom he may not show himself to)
        // it is not answered at all.
        const int presence = MayWatch(user, unitId) ? m_presence.value(unitId, PRESENCE_OFFLINE) : PRESENCE_OFFLINE;
        if (presence != PRESENCE_OFFLINE)
            m_notices.Post(user, unitId, corelink::FRAME_RELAY_STATUS,
                WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, unitId).Int(presence).Data());
        else
            Told(user, unitId, presence);
        return;
    }
    case corelink::FRAME_RELAY_PROFILE: {
        if (payload.size() > corelink::MAX_PROFILE_BYTES)
            return;
        m_profiles.insert(user, payload);
        m_notices.Changed(user, corelink::FRAME_RELAY_PROFILE_NOTICE);
        return;
    }
    case corelink::FRAME_CONF_CREATE:
        SendFrame(m_pRelayServer, slot, corelink::FRAME_CONF_CREATED, m_conferences.Create(user));
        return;
    case corelink::FRAME_CONF_END:
        if (payload.size() == corelink::SESSION_ID_BYTES)
            m_conferences.End(user, payload);
        return;
    default:
        return;
    }
}

int ServiceHost::SendToWatchers(qint64 user, uint32_t type, const QByteArray& payload, bool friendsOnly)
{
    const QSet<qint64> watchers = m_watchers.value(user);
    if (watchers.isEmpty())
        return 0;
    const bool hidden = friendsOnly || !VisibleToAll(user);
    // One query for the whole fan-out, however many watch him.
    const QSet<qint64> friends = hidden ? m_store.FriendIds(user) : QSet<qint64>();
    for (qint64 watcher : watchers) {
        if (m_userRelay.contains(watcher) && watcher != user && (!hidden || friends.contains(watcher)))
            m_notices.Post(watcher, user, type, payload);
    }
    return FanOutCost(watchers, hidden, friends);
}

bool ServiceHost::VisibleToAll(qint64 user)
{
    // Asked for every watch and every watcher caught up: kept, until the
    // user's privacy changes (only the service changes it), for a bounded
    // number of users.
    const auto known = m_visibleToAll.constFind(user);
    if (known != m_visibleToAll.cend())
        return *known;
    const std::optional<UserRecord> record = m_store.FindById(user);
    const bool visible = record && record->visibility == serviceprotocol::VISIBILITY_ALL;
    if (m_visibleToAll.size() >= MAX_KNOWN_VISIBILITIES)
        m_visibleToAll.clear();
    m_visibleToAll.insert(user, visible);
    return visible;
}

bool ServiceHost::MayWatch(qint64 watcher, qint64 watched)
{
    if (watcher > 0 && watcher == watched)
        return true;
    return VisibleToAll(watched) || m_store.IsFriend(watched, watcher);
}

bool ServiceHost::MayReach(qint64 sender, qint64 receiver)
{
    // Whom he wrote to in this sign-in already knows he is there.
    const auto revealed = m_revealedTo.constFind(receiver);
    if (revealed != m_revealedTo.cend() && revealed->contains(sender))
        return true;
    // A presence he shows, to those his visibility shows it to; else his
    // friends only.
    return (m_presence.contains(receiver) && MayWatch(sender, receiver)) || m_store.IsFriend(receiver, sender);
}

void ServiceHost::Reveal(qint64 user, qint64 to)
{
    QSet<qint64>& revealed = m_revealedTo[user];
    if (revealed.size() < MAX_REVEALED)
        revealed.insert(to);
}

void ServiceHost::RefuseRelay(int slot, int tag)
{
    // As for a receiver who is gone: the sender's chat leaves the message
    // with the service.
    SendFrame(m_pRelayServer, slot, corelink::FRAME_RELAY_FAILED,
        WireWriter().Int(tag).Int(corelink::RELAY_RECEIVER_OFFLINE).Data());
}

int ServiceHost::UnreadAt(int slot)
{
    return PeerBytesAt(CONNDATA_SERVER_PEER_UNREAD, slot);
}

int ServiceHost::OwedReads(int slot, int more)
{
    return AskRelayPort(Word(int(CONNDATA_SERVER_PEER_OWE_READS)) + Word(slot) + Word(more));
}

int ServiceHost::PeerBytesAt(uint32_t query, int slot)
{
    return AskRelayPort(Word(int(query)) + Word(slot));
}

int ServiceHost::AskRelayPort(const QByteArray& ask)
{
    return m_pRelayServer
        ? m_pRelayServer->DealwithConnectionData(reinterpret_cast<const uint8_t*>(ask.constData()), uint32_t(ask.size()))
        : -1;
}

bool ServiceHost::TakeRelayAllowance(qint64 user, int tag)
{
    // Her answers to what others send her are theirs to cause: they never
    // use up her own rate, so however many send to her, her own messages
    // still go. What was relayed to her pays for them one for one; past
    // that, answers have a rate of their own.
    const bool answer = tag == ANSWER_TAG;
    if (answer) {
        const auto credits = m_answerCredits.find(user);
        if (credits != m_answerCredits.end() && *credits > 0) {
            --*credits;
            return true;
        }
    }
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    auto& a = (answer ? m_answerAllowance : m_relayAllowance)[user];
    if (a.first != second)
        a = { second, 0 };
    return m_options.relayRate <= 0 || ++a.second <= m_options.relayRate;
}

void ServiceHost::TellMessagesWait(qint64 user)
{
    // One notice until he asks: however many are left for him, what waits
    // to tell him so is one small frame.
    if (!m_userRelay.contains(user) || m_toldMessagesWait.contains(user))
        return;
    m_toldMessagesWait.insert(user);
    m_relayQueue.PutNotice(user, corelink::FRAME_RELAY_MESSAGES_WAIT, Word(1));
}

void ServiceHost::SetPresence(qint64 user, int presence)
{
    if (presence == PRESENCE_OFFLINE)
        m_presence.remove(user);
    else
        m_presence.insert(user, presence);
    m_notices.Changed(user, corelink::FRAME_RELAY_STATUS);
}

int ServiceHost::TellWatchers(qint64 user)
{
    const QSet<qint64> watchers = m_watchers.value(user);
    if (watchers.isEmpty())
        return 0;
    const int presence = m_presence.value(user, PRESENCE_OFFLINE);
    const bool toAll = VisibleToAll(user);
    // One query for the whole fan-out, however many watch him.
    const bool lookUp = !toAll && presence != PRESENCE_OFFLINE;
    const QSet<qint64> friends = lookUp ? m_store.FriendIds(user) : QSet<qint64>();
    // What each was told before this fan-out (a copy: sending changes it).
    const QHash<qint64, int> told = m_told.value(user);
    const QByteArray shown = WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(presence).Data();
    const QByteArray offLine = WireWriter().Id(USER_UNIT_TYPE, USER_CLUSTER, int(user)).Int(PRESENCE_OFFLINE).Data();
    for (qint64 watcher : watchers) {
        if (!m_userRelay.contains(watcher) || watcher == user)
            continue;
        const int seen = toAll || friends.contains(watcher) ? presence : PRESENCE_OFFLINE;
        // Told is what left for him; a notice still held for him is
        // replaced by the state now, whatever it is.
        if (seen == told.value(watcher, PRESENCE_OFFLINE)
            && !m_notices.Holds(watcher, user, corelink::FRAME_RELAY_STATUS))
            continue;
        m_notices.Post(watcher, user, corelink::FRAME_RELAY_STATUS, seen == presence ? shown : offLine);
    }
    return FanOutCost(watchers, lookUp, friends);
}

int ServiceHost::ToldOf(qint64 watcher, qint64 watched) const
{
    const auto told = m_told.constFind(watched);
    return told == m_told.cend() ? PRESENCE_OFFLINE : told->value(watcher, PRESENCE_OFFLINE);
}

int ServiceHost::Told(qint64 watcher, qint64 watched, int presence)
{
    auto told = m_told.find(watched);
    const int before = told == m_told.end() ? PRESENCE_OFFLINE : told->value(watcher, PRESENCE_OFFLINE);
    if (presence != PRESENCE_OFFLINE) {
        m_told[watched].insert(watcher, presence);
    } else if (told != m_told.end() && told->remove(watcher) && told->isEmpty()) {
        m_told.erase(told);
    }
    return before;
}

void ServiceHost::EndSession(qint64 user, int code)
{
    const QByteArray token = m_userToken.take(user);
    if (!token.isEmpty())
        m_tokenUser.remove(token);
    m_userAddress.remove(user);
    for (auto it = m_channelUser.begin(); it != m_channelUser.end();) {
        if (it.value() == user)
            it = m_channelUser.erase(it);
        else
            ++it;
    }
    // Connections of an ended sign-in no longer spare their address's share,
    // on any port.
    PeerTrustLedger::EndHolder(m_pChannelServer, PeerTrustLedger::Holder(user));
    PeerTrustLedger::EndHolder(m_pRelayServer, PeerTrustLedger::Holder(user));
    m_conferences.EndTrustOf(user);
    const int slot = m_userRelay.value(user, -1);
    if (slot >= 0) {
        SendFrame(m_pRelayServer, slot, corelink::FRAME_RELAY_LOST, Word(code));
        m_userRelay.remove(user);
        m_relayUser.remove(slot);
    }
    DropWatches(user);
    m_relayQueue.Forget(user);
    m_toldMessagesWait.remove(user);
    m_revealedTo.remove(user);
    m_answerCredits.remove(user);
    m_relayAllowance.remove(user);
    m_answerAllowance.remove(user);
    m_profiles.remove(user);
    // Off line for whoever was told otherwise; nobody else hears of it.
    SetPresence(user, PRESENCE_OFFLINE);
}

void ServiceHost::Unwatch(qint64 watcher, qint64 watched)
{
    auto watching = m_watching.find(watcher);
    if (watching == m_watching.end() || !watching->remove(watched))
        return;
    if (watching->isEmpty())
        m_watching.erase(watching);
    auto watchers = m_watchers.find(watched);
    if (watchers != m_watchers.end()) {
        watchers->remove(watcher);
        if (watchers->isEmpty())
            m_watchers.erase(watchers);
    }
    Told(watcher, watched, PRESENCE_OFFLINE);
    m_notices.Forget(watcher, watched);
}

void ServiceHost::DropWatches(qint64 watcher)
{
    const QSet<qint64> watched = m_watching.take(watcher);
    m_notices.ForgetWatcher(watcher);
    for (qint64 id : watched) {
        auto watchers = m_watchers.find(id);
        if (watchers == m_watchers.end())
            continue;
        watchers->remove(watcher);
        if (watchers->isEmpty())
            m_watchers.erase(watchers);
        Told(watcher, id, PRESENCE_OFFLINE);
    }
    // The tables give their memory back once they are mostly empty.
    if (m_watchers.capacity() > 64 && m_watchers.size() < m_watchers.capacity() / 4)
        m_watchers.squeeze();
    if (m_watching.capacity() > 64 && m_watching.size() < m_watching.capacity() / 4)
        m_watching.squeeze();
}

qsizetype ServiceHost::WatchCount(qint64 watcher) const { return m_watching.value(watcher).size(); }

qsizetype ServiceHost::WatchedCount() const { return m_watchers.size(); }

int ServiceHost::OwedTo(qint64 user)
{
    const int slot = m_userRelay.value(user, -1);
    return slot < 0 ? -1 : OwedReads(slot, 0);
}

QPair<int, int> ServiceHost::WaitingFor(qint64 user)
{
    const int slot = m_userRelay.value(user, -1);
    return { slot < 0 ? -1 : UnreadAt(slot), m_notices.Waiting(user) };
}

void ServiceHost::DropConferences() { m_conferences.EndAll(corelink::CONF_BROKEN); }

bool ServiceHost::SetBroadcast(const QString& text)
{
    if (WireWriter::Utf8Below(text, 2048).size() != text.toUtf8().size())
        return false;
    return m_store.SetSetting(QStringLiteral("broadcast"), text);
}

bool ServiceHost::Kick(const QString& login, int code)
{
    const auto user = m_store.FindByLogin(login);
    if (!user || !m_userToken.contains(user->id))
        return false;
    EndSession(user->id, code);
    return true;
}

bool ServiceHost::IsOnline(const QString& login)
{
    const auto user = m_store.FindByLogin(login);
    return user && m_userRelay.contains(user->id);
}

bool ServiceHost::AnnouncePresence(const QString& login, int presence)
{
    if (presence < PRESENCE_OFFLINE || presence > PRESENCE_AWAY)
        return false;
    // Only a signed-in account has a presence to show (unless the options
    // let a benchmark pretend).
    const auto user = m_store.FindByLogin(login);
    if (!user || (!m_userRelay.contains(user->id) && !m_options.adminPresenceSignedOut))
        return false;
    SetPresence(user->id, presence);
    return true;
}

void ServiceHost::Shutdown(std::function<void()> done)
{
    const QList<qint64> users = m_userToken.keys();
    for (qint64 user : users)
        EndSession(user, LOST_SHUTDOWN);
    m_conferences.EndAll(corelink::CONF_BROKEN);
    QTimer::singleShot(SHUTDOWN_DRAIN_MS, [done = std::move(done)] { done(); });
}
