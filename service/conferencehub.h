// Conferences: signed-in users ask over the relay for one and get a random
// 16-byte id, which is also the id of a kernel session on the service's
// conference server. Members join that session, present their sign-in token
// and nickname, hear who is there and who comes and goes, and pass voice to
// every other member unmixed through the service. A conference goes when its
// creator ends it, when its last member leaves, when nobody joins within a
// minute, or, when every place is taken, to make room for a new one once its
// place has gone unused that long (see GiveUpUnused) or when its creator's
// network holds many more places than the asker's (see GiveWayToAsker). An
// account is a member of a few conferences at once (MAX_MEMBERSHIPS); each
// member's voice has an allowance, and what goes to a member (voice, came
// and left) goes only while she keeps up with reading, so no member's
// traffic can close another's connection.
#pragma once

#include "outside/corelogic/commkernelhost.h"
#include "interfaces/logicrecords.h"
#include "outside/corelogic/sessionchannel.h"
#include "service/admissionrules.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class IBaseSessionEntityFuncComponent;

class ConferenceHub
{
public:
    ConferenceHub();
    ~ConferenceHub();
    ConferenceHub(const ConferenceHub&) = delete;
    ConferenceHub& operator=(const ConferenceHub&) = delete;

    // Listens on the port with the admission rules; their vouch wait is
    // also how long a member may stay in a conference without joining with
    // a valid token.
    bool Start(const QString& address, int port, const AdmissionRules& admission, QString* error);
    void Stop();

    // The account of a session token (0 for none).
    std::function<qint64(const QByteArray& token)> userOfToken;
    // One line per conference event (created, members connecting, joining
    // with the answer given, leaving, retired), for the service's log.
    std::function<void(const QString& line)> log;

    // The address a signed-in account signed in from; its network is its
    // first three bytes (accounts it names nothing for share one).
    std::function<QString(qint64 user)> addressOf;

    // A signed-in user's request: the answer's payload (result, and the id
    // on success).
    QByteArray Create(qint64 user);
    // Ends the conference when the user created it.
    void End(qint64 user, const QByteArray& id);

    int Count() const { return int(m_conferences.size()); }
    // The ids of the running conferences (for the admin interface).
    QList<QByteArray> Ids() const;
    // Ends every conference with the code (the service going away).
    void EndAll(int code);
    // The user's sign-in ended: his conference connections are no longer
    // spared by the port's admission rules.
    void EndTrustOf(qint64 user);
    // How long a conference nobody joined lives, and how long a place may
    // stay unused before it gives way to a new conference when every place
    // is taken (tests shorten it). Two members must be together for a sixth
    // of it, at most PAIRED_MS, for a conference to count as in use.
    void SetUnusedLifetime(int ms)
    {
        m_nUnusedLifetimeMs = ms;
        m_nPairedMs = std::min(PAIRED_MS, ms / PAIRED_SHARE);
    }

    static constexpr int UNUSED_LIFETIME_MS = 60000;
    static constexpr int MAX_PER_CREATOR = 4;
    static constexpr int MAX_CONFERENCES = 256;
    // Places a network keeps however few others hold: a household of two
    // behind one address, each on a call.
    static constexpr int NETWORK_KEEPS = 2;
    // How long two members must be in a conference together for it to
    // count as in use.
    static constexpr int PAIRED_MS = 10000;
    static constexpr int PAIRED_SHARE = 6;
    // How long a creator's new place is his alone while nobody is in it
    // yet: his client joins it within moments of asking, and a create that
    // comes meanwhile must not take it from him. He gets it only while he
    // holds no other place out of use, and only as much as is left of his
    // allowance of such time: JOIN_GRACE_MS, topped up by as much over each
    // unused lifetime. What a place's grace did not use (his client joined
    // it sooner) goes back to him, so a user who calls again and again
    // keeps it, while one whose places stay empty runs out of it.
    static constexpr int JOIN_GRACE_MS = 3000;
    // Places in their grace at once, whoever made them: past it, a new
    // grace ends that of the one made first among those in theirs for at
    // least GRACE_KEPT_MS (what it had is spent), so that places kept in
    // their grace by many accounts are never all the places there are for
    // long, while a grace is never ended before its client could have
    // joined, however fast others make places. Graces under GRACE_KEPT_MS
    // may pass the cap together; when they and places in use are all
    // there is, a new conference is refused until one is that old. Each
    // grace costs an account's allowance, whether used or ended so.
    static constexpr int MAX_IN_GRACE = MAX_CONFERENCES / 16;
    static constexpr int GRACE_KEPT_MS = 1000;
    // Conferences one account may be a member of at once. The client is in
    // at most two (the one it made and the one it joined); one more covers
    // a membership whose leave has not come yet when a newer join does.
    // Past it, the account's oldest membership ends.
    static constexpr int MAX_MEMBERSHIPS = 3;
    // A member's voice allowance: a talker sends 25 packets of two 20 ms
    // frames a second, a few hundred bytes each; four times that, and a
    // second's worth at once after a stall. Past it, packets are dropped.
    static constexpr int VOICE_PACKETS_PER_S = 100;
    static constexpr int VOICE_BYTES_PER_S = 32 * 1024;
    // Voice goes to a member only while this little waits for her to read:
    // voice that late is lost anyway, and another member's voice must not
    // push her backlog toward what the kernel closes on.
    static constexpr int VOICE_BACKLOG_BYTES = 128 * 1024;
    // Came and left are state: for each member, only the newest about each
    // other member waits for her, and one about a member goes to her at
    // most every EVENT_SPACING_MS and only while her backlog is below
    // EVENT_BACKLOG_BYTES.
    static constexpr int EVENT_SPACING_MS = 200;
    static constexpr int EVENT_BACKLOG_BYTES = 256 * 1024;

private:
    // Makes room for a new conference when every place is taken (Create).
    bool GiveUpUnused();
    // What waits for a member about another (empty when nothing), and
    // when the last event about him went to her.
    struct Told {
        QByteArray event;
        qint64 sentAt = -1;
    };
    struct Member {
        int index = -1; // in the kernel session
        QByteArray nickname;
        // Order of joining among all memberships (the oldest ends first).
        quint64 joinOrder = 0;
        // Voice allowance left, and when it was last topped up.
        double voicePackets = VOICE_PACKETS_PER_S;
        double voiceBytes = VOICE_BYTES_PER_S;
        qint64 voiceAt = 0;
        QHash<qint64, Told> told;
    };
    struct Conference {
        QByteArray id;
        qint64 creator = 0;
        // The network and address its creator signed in from when he made
        // it.
        QString network;
        QString address;
        int key = 0;
        int words[4] = { 0, 0, 0, 0 };
        // Members who presented a valid token, by account.
        QHash<qint64, Member> members;
        // Kernel member index of every account connected to the session.
        QHash<qint64, int> connected;
        // Times on the hub's clock. Made at; its place unused since: made,
        // or last in use, or, when its creator was holding other places
        // unused without a break, as long before as he held them (so ending
        // a conference and making it anew does not make its place new,
        // while time he held none does not count); and since the second
        // member came while two or more are in it (-1 otherwise).
        qint64 made = 0;
        qint64 unusedSince = 0;
        // How long after it was made it is its creator's alone while nobody
        // is in it; once somebody is, how much of that it used.
        qint64 graceMs = 0;
        bool graceSettled = false;
        qint64 pairedSince = -1;
        // Two members were in it together for the paired time: it no longer
        // counts toward its creator's holding.
        bool answered = false;
        std::unique_ptr<SessionChannel> receiver;
        IBaseSessionEntityFuncComponent* session = nullptr;
        // Frames that came before the kernel handed over the session's send
        // face; taken once it does.
        QList<std::tuple<uint32_t, QByteArray, LOGICGLOBALID>> early;
    };

    // Two members have been in it together for the paired time.
    bool InUse(const Conference& c, qint64 now) const;
    // Its place may go to a new conference: nobody joined it (connections
    // that only announced themselves count for nothing), unless it is still
    // within its grace, or it was not in use for longer than the unused
    // lifetime.
    bool Unused(const Conference& c, qint64 now) const;
    // The grace a new place of the creator's gets, taken from his
    // allowance; and, once somebody is in it or it goes, what it did not
    // use goes back.
    qint64 TakeGrace(qint64 creator, qint64 now);
    void SettleGrace(Conference& c, qint64 now);
    bool InGrace(const Conference& c, qint64 now) const;
    // Ends the grace of the place made first (of those in it for at least
    // GRACE_KEPT_MS) while MAX_IN_GRACE are in theirs. Whether one ended.
    bool MakeRoomInGrace(qint64 now);
    // Every place taken: one held out of use gives way (GiveUpUnused), or
    // else one whose grace MakeRoomInGrace ends, or else one of a network
    // holding more than the asker's (GiveWayToAsker). False when none can.
    bool MakePlace(const QString& asker);
    // Every place taken and none out of use: the network holding the most
    // places, when it holds more than NETWORK_KEEPS and two more than the
    // asker's network, gives up one that is not a call, whether in its
    // grace or with one member alone in it: one of the address there
    // holding the most (a stranger holding several at an address of a
    // user's network gives them up before her one), of those one in its
    // grace last, then the one unused longest. Whether one went.
    bool GiveWayToAsker(const QString& asker);
    // A call in it was answered (two members together for the paired
    // time): its creator's holding ends, and it starts none again.
    void Answered(Conference& c);
    // As long before now as the creator has held places that were not in
    // use, with no break as long as the unused lifetime and no call of his
    // answered since; times he held none do not count (now when he holds
    // none).
    qint64 HoldingSince(qint64 creator, qint64 now) const;
    qint64 Now() const { return m_clock.elapsed(); }
    void Log(const QByteArray& id, const QString& what) const;
    // Passes one parameter to a session (the words of
    // interfaces/ibasesessionentityfunccomponent.h); the session's result.
    static int Tell(IBaseSessionEntityFuncComponent* session, const QByteArray& words);
    static int TellAboutMember(IBaseSessionEntityFuncComponent* session, uint32_t what, qint64 user);
    // A refused member's stay (its index and check number when it was
    // refused) ends once its answer has left.
    void DismissLater(const QByteArray& id, qint64 user, int index, int checkNum);
    // A newcomer's announcement shows credentials: with the token of that
    // account it is admitted (taking the id over at once from whoever holds
    // it), else its claim is dropped.
    void OnClaim(const QByteArray& id, const LOGICGLOBALID& member, int claim, const QByteArray& credentials);
    // The session that carries the port's admission rules, on the pure
    // server before any conference.
    bool StartHouseSession(QString* error);

    void OnSessionFrame(const QByteArray& id, uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender);
    void OnMemberEvent(const QByteArray& id, int event, const LOGICGLOBALID& member, int index);
    void Join(Conference& c, qint64 user, const QByteArray& token, const QByteArray& nickname);
    // Sends to the listed accounts; nothing when the list is empty.
    void Send(Conference& c, const QList<qint64>& users, uint32_t type, const QByteArray& payload);
    // Bytes waiting for the member's connection to read (-1: none).
    int BacklogOf(const Conference& c, qint64 user) const;
    // Whether the member's voice allowance takes a packet of the size.
    bool TakeVoice(Member& m, int bytes, qint64 now);
    // A came or left event about `subject` for `to`: replaces one waiting,
    // goes when it may (FlushEvents).
    void PostEvent(Conference& c, qint64 to, qint64 subject, const QByteArray& event);
    // Sends what waits for the member and may go; true when some waits on.
    bool FlushEvents(Conference& c, qint64 to);
    void FlushAllEvents();
    // Ends the account's oldest memberships until a new one fits.
    void MakeRoomForMembership(qint64 user, const QByteArray& joining);
    // The member leaves; the conference goes with its last member, unless
    // the membership ended for a newer one elsewhere (then the place stays,
    // as one nobody is in).
    void Leave(const QByteArray& id, qint64 user, bool retireWhenEmpty = true);
    void EndConference(const QByteArray& id, int code);
    // Takes the conference out; its session goes a moment later so that
    // what was sent to its members still leaves.
    void Retire(const QByteArray& id);
    void DestroyRetired();
    void Sweep();

    CommKernelHost m_kernel;
    int m_nServer = -1;
    int m_nServerCheck = -1;
    int m_nNextKey = 1;
    int m_nUnusedLifetimeMs = UNUSED_LIFETIME_MS;
    int m_nPairedMs = PAIRED_MS;
    QElapsedTimer m_clock;
    // Per creator, the places he held unused that are gone: for how long
    // he held them without a break (times he held none not counted), and
    // until when.
    struct Holding {
        qint64 heldMs = 0;
        qint64 until = 0;
    };
    QHash<qint64, Holding> m_holdings;
    // Per creator, what is left of his allowance of grace, as of when.
    struct Allowance {
        double ms = JOIN_GRACE_MS;
        qint64 at = 0;
    };
    QHash<qint64, Allowance> m_graces;
    // The creator's allowance brought up to `now`.
    Allowance& GraceOf(qint64 creator, qint64 now);
    void TopUp(Allowance& a, qint64 now) const;
    AdmissionRules m_admission;
    SessionChannel m_houseReceiver;
    IBaseSessionEntityFuncComponent* m_pHouse = nullptr;
    int m_houseWords[4] = { 0, 0, 0, 0 };
    QObject m_context; // later work dies with the hub
    std::map<QByteArray, std::unique_ptr<Conference>> m_conferences;
    std::vector<std::unique_ptr<Conference>> m_retired;
    std::unique_ptr<QTimer> m_sweep;
    std::unique_ptr<QTimer> m_destroy;
    std::unique_ptr<QTimer> m_events;
    quint64 m_nJoinOrder = 0;
};
