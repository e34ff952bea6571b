// The running service: the service channel (stand-alone kernel TCP server),
// the keep-alive registration on the relay port, a pair of UDP check
// servers, the session tokens of signed-in accounts, and the admin commands.
// Everything runs on the thread that calls Start.
#pragma once

#include "outside/corelogic/alonechannel.h"
#include "outside/corelogic/commkernelhost.h"
#include "service/admissionrules.h"
#include "service/conferencehub.h"
#include "service/passwordcheckqueue.h"
#include "service/relayqueue.h"
#include "service/requesthandler.h"
#include "service/serviceoptions.h"
#include "service/servicestore.h"
#include "service/watchernotices.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;

class ServiceHost
{
public:
    explicit ServiceHost(ServiceOptions options);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    bool Start(QString* error);
    // Tells every signed-in user the service goes away (-15), then calls
    // `done` once the notices have had time to leave.
    void Shutdown(std::function<void()> done);

    ServiceStore& Store() { return m_store; }
    bool SetBroadcast(const QString& text);
    // Ends the sign-in of the account with `code` (its keep-alive hears it).
    bool Kick(const QString& login, int code);
    bool IsOnline(const QString& login);
    // Gives an account a presence (1 off line to 4 away) as if its client
    // had set it, and tells those who watch it; for trying a client with
    // many friends coming and going. False for an unknown account or state,
    // or an account not signed in (see ServiceOptions).
    bool AnnouncePresence(const QString& login, int presence);
    int ConferenceCount() const { return m_conferences.Count(); }
    QList<QByteArray> ConferenceIds() const { return m_conferences.Ids(); }
    // Ends every conference as broken; its members hear the code.
    void DropConferences();
    quint64 RelayedCount() const { return m_nRelayed; }
    // Ids one user watches, and users somebody watches.
    qsizetype WatchCount(qint64 watcher) const;
    qsizetype WatchedCount() const;
    // Bytes waiting at the user's relay connection for him to read (-1
    // without one), and the notices held back for him.
    QPair<int, int> WaitingFor(qint64 user);
    // Presence and profile notices held for all watchers, and watchers
    // behind (see WatcherNotices).
    int NoticesHeld() const { return m_notices.Waiting(); }
    int WatchersBehind() const { return m_notices.Behind(); }
    // Accounts the relay keeps something for: a rate of messages, a rate of
    // answers, answer credits. Each ends with the sign-in.
    struct RelayBooks {
        qsizetype rates = 0;
        qsizetype answerRates = 0;
        qsizetype credits = 0;
    };
    RelayBooks RelayBookkeeping() const
    {
        return { m_relayAllowance.size(), m_answerAllowance.size(), m_answerCredits.size() };
    }
    // Reads owed at the account's relay connection (one per message relayed
    // to it that it has not answered), -1 without one.
    int OwedTo(qint64 user);

    static constexpr int LOST_ELSEWHERE = -15;
    // Requests that need hashing one connection may have waiting behind
    // the one being checked.
    static constexpr int MAX_WAITING_CHECKS = 8;
    // Channel connections one sign-in keeps spared from the admission rules
    // for connections that have not signed in.
    static constexpr int MAX_TRUSTED_CHANNELS = 4;
    // The tag a client's answer to a relayed message carries.
    static constexpr int ANSWER_TAG = -1;
    static constexpr int MAX_ANSWER_CREDITS = 4096;
    // How long at most a channel connection that sent a frame is spared
    // while the service reads it (it says of every frame it read whether a
    // sign-in of the connection is in progress; a busy service may take a
    // while to read hundreds at once).
    static constexpr int CHANNEL_READ_MS = 60000;
    static constexpr int LOST_SHUTDOWN = -15;

private:
    void OnChannelFrame(uint32_t type, const QByteArray& payload, int slot);
    // Answers one logic message of the connection, or starts its hashing.
    void HandleChannelMessage(int slot, const QByteArray& message);
    // Sends a channel request's answers, after the session token of a
    // sign-in it made.
    void AnswerChannel(int slot, qint64 signedIn, const QList<QByteArray>& answers);
    // Hashes in the check queue, under the connection's address; the
    // answers go out on this thread, then the connection's next waiting
    // request is taken.
    void RunDeferred(int slot, const QString& source, const QString& key, RequestHandler::Deferred job);
    // Takes the connection's waiting requests until one needs a check.
    void TakeWaiting(int slot);
    // The check of a sign-in key (account and address) ended: the next one
    // parked for it goes on.
    void ReleaseKey(const QString& key);
    // The connection closed: its checks are withdrawn.
    void ForgetChannel(int slot);
    QString ChannelPeerAddress(int slot);
    // The admission rules of the options, with how long a connection may
    // stay before it is vouched for.
    AdmissionRules Admission(int vouchWaitMs) const;
    // Tells the channel port whether a request of the connection is in
    // progress (a password check, or waiting for one).
    void TellProgress(int slot);
    void OnRelayFrame(uint32_t type, const QByteArray& payload, int slot);
    void SendFrame(IBaseCommItemFuncComponent* item, int slot, uint32_t type, const QByteArray& payload);
    void EndSession(qint64 user, int code);
    // Sets a user's presence and tells those who watch it (at once, or once
    // at the end of the spacing of the notices about him).
    void SetPresence(qint64 user, int presence);
    // Tells each one who watches the user the presence he may see of him,
    // only when it differs from what he was last told: one who sees him off
    // line (he shows himself so, or does not show himself to him) is not
    // told so again, and one who may no longer see him hears him off line
    // once, then nothing. Returns what else it cost, as a fan-out says.
    int TellWatchers(qint64 user);
    // Notes the presence the watcher was last told of the watched user (as
    // it left for him; off line when he stops watching); the one noted
    // before.
    int Told(qint64 watcher, qint64 watched, int presence);
    // The presence the watcher was last told of the watched user.
    int ToldOf(qint64 watcher, qint64 watched) const;
    // To those who watch the user; the notices of one not visible to all
    // (all of them with `friendsOnly`) to his friends only. Returns what
    // else it cost, as a fan-out says.
    int SendToWatchers(qint64 user, uint32_t type, const QByteArray& payload, bool friendsOnly = false);
    // Whether the user's profile is visible to all; else his presence, and
    // whatever tells he is there, is for his friends only.
    bool VisibleToAll(qint64 user);
    // Whether the watcher may hear of the watched user's presence: one
    // visible to friends only, or to nobody, shows it to his friends only.
    bool MayWatch(qint64 watcher, qint64 watched);
    // Whether a relayed message from the sender may reach the receiver: a
    // user who shows himself off line (Hide, or hidden from strangers) is
    // reachable only by his friends and by those he wrote to first.
    bool MayReach(qint64 sender, qint64 receiver);
    // The user wrote to `to`: from now on `to` may reach him.
    void Reveal(qint64 user, qint64 to);
    void Unwatch(qint64 watcher, qint64 watched);
    void DropWatches(qint64 watcher);
    // Whether the user may relay one more message now: within the relay
    // rate; an answer (the client's tag for them) paid by a message relayed
    // to him that he has not answered yet, or else within a rate of their
    // own, so that answers never use up his own messages' rate.
    bool TakeRelayAllowance(qint64 user, int tag);
    // Bytes the relay slot's peer has not acknowledged yet (-1 when gone).
    int UnreadAt(int slot);
    // The kernel's answer to a per-peer count (`query`, one of its
    // CONNDATA_SERVER_PEER_* words) for the relay slot (-1 when gone).
    int PeerBytesAt(uint32_t query, int slot);
    // Owes the relay slot's peer `more` reads ahead (one per message relayed
    // to her); the reads owed now (-1 when gone).
    int OwedReads(int slot, int more);
    // The relay port's answer to a request of words; -1 without the port.
    int AskRelayPort(const QByteArray& ask);
    // Tells the sender at the slot that his message `tag` did not reach its
    // receiver.
    void RefuseRelay(int slot, int tag);
    // Messages were left with the service for the user: when he is signed
    // in, he hears once that they wait, until he asks for them.
    void TellMessagesWait(qint64 user);
    bool StartUdpCheck(QString* error);

    ServiceOptions m_options;
    ServiceStore m_store;
    RequestHandler m_handler;
    CommKernelHost m_channelKernel;
    CommKernelHost m_relayKernel;
    ConferenceHub m_conferences;
    AloneChannel m_channelReceiver;
    AloneChannel m_relayReceiver;
    IBaseCommItemFuncComponent* m_pChannelServer = nullptr;
    int m_channelIndex = -1;
    int m_channelCheck = -1;
    // Password hashing, off the event thread and fair between addresses.
    // A connection has one check at a time, and a few more requests that
    // need one waiting behind it; more are answered at once.
    PasswordCheckQueue m_checks;
    // A connection's check: its ticket (PARKED while it waits for another
    // check of its key), the key (account@address) it holds, and what
    // settles its try when the connection goes first.
    struct Check {
        PasswordCheckQueue::Ticket ticket = 0;
        QString key;
        std::function<void(bool ran)> abandon;
    };
    QHash<int, Check> m_checking;                        // channel slot -> its check
    QHash<int, QList<QByteArray>> m_waitingChecks;       // channel slot -> requests behind it
    // A connection's password check waits (as its check) while one for the
    // same account and address is checked.
    static constexpr PasswordCheckQueue::Ticket PARKED = 0;
    QSet<QString> m_checkedKeys;                          // account@address being checked
    QHash<QString, QList<QPair<int, QByteArray>>> m_parked; // key -> (slot, request) waiting for it
    IBaseCommItemFuncComponent* m_pRelayServer = nullptr;
    QHash<int, qint64> m_channelUser;  // service-channel peer slot -> asker
    QHash<QByteArray, qint64> m_tokenUser;
    QHash<qint64, QByteArray> m_userToken;
    QHash<qint64, int> m_userRelay;    // account -> relay peer slot
    QHash<qint64, QString> m_userAddress; // account -> address it signed in from
    QHash<int, qint64> m_relayUser;
    QHash<qint64, int> m_presence;
    QHash<qint64, QSet<qint64>> m_watchers; // watched -> watchers
    QHash<qint64, QSet<qint64>> m_watching; // watcher -> watched
    QHash<qint64, QHash<qint64, int>> m_told; // watched -> watcher -> presence last sent him, when not off line
    QHash<qint64, QSet<qint64>> m_revealedTo; // user -> those he wrote to in this sign-in
    QHash<qint64, QByteArray> m_profiles;   // the own profile a signed-in user last sent
    QHash<qint64, bool> m_visibleToAll;     // users' visibility as last read, until their privacy changes
    // Presence and profile notices on their way to watchers, newest only.
    WatcherNotices m_notices;
    // Signed-in users who relayed: (second, messages in it); they end with
    // the sign-in.
    QHash<qint64, QPair<qint64, int>> m_relayAllowance;
    QHash<qint64, QPair<qint64, int>> m_answerAllowance; // the same for answers no credit paid for
    // Answers a signed-in user may send past the relay rate: one per
    // message (not itself an answer) relayed to him, at most
    // MAX_ANSWER_CREDITS; each answer past the rate spends one, and they end
    // with his sign-in.
    QHash<qint64, int> m_answerCredits;
    // Relayed messages until their receivers' connections take them.
    RelayQueue m_relayQueue;
    // Users told that messages wait for them who have not asked since.
    QSet<qint64> m_toldMessagesWait;
    quint64 m_nRelayed = 0;
};
