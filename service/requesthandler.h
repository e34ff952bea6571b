// Answers the service requests that arrive on the service channel: one
// logic-layer message in, zero or more answer messages out. The asker is the
// account whose session token the channel presented (0 for none); requests
// that name the asker's own id are refused with -1 when it differs.
#pragma once

#include "interfaces/serviceprotocol.h"
#include "service/accountallowance.h"
#include "service/servicestore.h"
#include "service/signinlockout.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class WireReader;
class WireWriter;

class RequestHandler
{
public:
    explicit RequestHandler(ServiceStore& store);

    // A request whose answer waits for password hashing. `work` uses only
    // its own copies and may run on any thread; `finish` then runs on the
    // handler's thread and gives the answers (and the account a login
    // signed in, 0 when none). When the asker goes before his answer,
    // `abandon` runs instead, told whether `work` ran: the try is settled
    // as its password proved (a wrong one counts against the lock, one never
    // checked counts for nothing) and nothing else is done.
    struct Deferred {
        std::function<void()> work;
        std::function<QList<QByteArray>(qint64* signedIn)> finish;
        std::function<void(bool ran)> abandon;
        // The account, when it tries from an address it signed in from
        // before (empty else): its check goes ahead of strangers', in turn
        // with the other returning accounts.
        QString returning;
    };

    // Account signed in by a login request in this message (0 when none).
    // `source` is the asker's network address as text (empty when unknown):
    // wrong passwords count per account and source address. Without
    // `deferred` every answer is made here; with it, a request that hashes
    // a password leaves its work there and answers nothing yet.
    QList<QByteArray> Handle(qint64 asker, const QByteArray& message, qint64* signedIn,
        const QString& source = QString(), Deferred* deferred = nullptr);

    // Whether the message asks for password hashing (a sign-in, a new
    // password).
    static bool NeedsHashing(const QByteArray& message);
    // What the check of such a request reads: its fields, without anything
    // after them (a request that waits for its turn is kept so, as small as
    // its fields allow, however large it came). Handled, it is answered as
    // the whole request would be. Any other request comes back whole.
    static QByteArray CheckedPart(const QByteArray& message);
    // The account whose password a request checks: the one a sign-in
    // names, the asker's for a new password (empty for other requests).
    QString CheckedAccount(qint64 asker, const QByteArray& message);
    // The answer to such a request that is not taken now (its connection
    // has too many waiting): a sign-in is told to try later as a locked one
    // is, a new password is refused.
    static QList<QByteArray> Busy(const QByteArray& message);

    // Presence of a user as the relay knows it and the asker may see it (the
    // QueryCertainUser answer).
    std::function<int(qint64 asker, qint64 id)> presenceOf;
    // Who may see the user's presence changed: his visibility, or his
    // friends.
    std::function<void(qint64 user)> seenByChanged;
    // A message was left with the service for the receiver; the asker asked
    // for the messages left for him.
    std::function<void(qint64 receiver)> messagesLeft;
    std::function<void(qint64 asker)> messagesAsked;
    // Clock in milliseconds (tests move it).
    std::function<qint64()> now;

    // Messages and friend requests one account may leave with the service a
    // second, each kind on its own, after a burst of LEAVE_BURST; 0 for no
    // limit. What is past it is refused before anything is looked up or
    // stored. Each one left costs the service's one thread the work of
    // making room for it, so both stay small: many accounts leaving all they
    // may at once must not hold everybody else's requests and relayed
    // messages up for seconds. A user leaves a message only for somebody
    // who is away, as fast as he types, or the few his client still had
    // waiting when it signs in again.
    void SetLeaveRate(int perSecond);
    static constexpr int LEAVE_BURST = 30;

    // Wrong passwords of one account from one source address within the
    // window that lock that account for that address.
    static constexpr int LOCK_FAILURES = SignInLockout::FAILURES;
    static constexpr qint64 LOCK_WINDOW_MS = SignInLockout::WINDOW_MS;
    static constexpr int MAX_GROUPS = 50;
    static constexpr int MAX_PHONES = 200;
    // Offline and verification messages stored for one receiver (each kind
    // on its own): from all his friends together, from one friend, from one
    // sender he does not list as a friend, and from all such together; so
    // strangers never take his friends' room.
    static constexpr int MAX_STORED_PER_RECEIVER = 1000;
    static constexpr int MAX_STORED_FROM_FRIEND = 500;
    static constexpr int MAX_STORED_FROM_STRANGER = 20;
    static constexpr int MAX_STORED_FROM_STRANGERS = 200;
    static constexpr int MAX_SEARCH_RESULTS = 50;
    // Friends one account may add (a list made longer by others, or before,
    // is kept): each costs every request for the list, and nobody can watch
    // more of them.
    static constexpr int MAX_FRIENDS = 10000;
    // Advanced searches one account may make a second, after a burst: each
    // may read every account in the store on the service's one thread.
    static constexpr int SEARCHES_PER_SECOND = 1;
    static constexpr int SEARCH_BURST = 10;
    static constexpr int MAX_SERVICE_CENTRES = 50;
    static constexpr int FRIENDS_PER_PACKET = 40;
    static constexpr int MESSAGES_PER_ANSWER = 16;
    // Text one sender's turn at the receiver's stored messages gives (one
    // message at least).
    static constexpr int OFFLINE_TURN_BYTES = 4096;
    static constexpr int MAX_OFFLINE_RECEIVERS = 100;

private:
    using Answers = QList<QByteArray>;
    Answers Login(WireReader& in, const QString& source, qint64* signedIn, Deferred* deferred);
    Answers LoginChecked(const QString& account, const QString& source, qint64 user, bool matches,
        qint64* signedIn);
    // Takes a try of the account's password from the address for checking:
    // it counts against the lock until `job` settles it.
    void TakeTry(const QString& account, const QString& source, const std::shared_ptr<bool>& matches, Deferred& job);
    // Too many wrong passwords for the account from this address lately.
    bool Locked(const QString& account, const QString& source);
    // Runs the job here when there is no `deferred` to leave it in.
    static Answers Defer(Deferred job, qint64* signedIn, Deferred* deferred);
    Answers FriendList(qint64 asker, WireReader& in);
    Answers UserById(qint64 asker, WireReader& in);
    Answers SearchByLogin(qint64 asker, WireReader& in);
    Answers UserByLogin(qint64 asker, WireReader& in);
    Answers UpdateProfile(qint64 asker, WireReader& in);
    Answers UpdatePassword(qint64 asker, WireReader& in, const QString& source, Deferred* deferred);
    Answers Balance(qint64 asker, WireReader& in);
    Answers AddContact(qint64 asker, WireReader& in);
    Answers RemoveFriend(qint64 asker, WireReader& in);
    Answers AdvancedSearch(qint64 asker, WireReader& in);
    Answers GroupList(qint64 asker, WireReader& in);
    Answers CreateGroup(qint64 asker, WireReader& in);
    Answers DeleteGroup(qint64 asker, WireReader& in);
    Answers RenameGroup(qint64 asker, WireReader& in);
    Answers ChangeGroup(qint64 asker, WireReader& in);
    Answers QueryUser(qint64 asker, WireReader& in);
    Answers PhoneBook(qint64 asker, WireReader& in);
    Answers AddPhone(qint64 asker, WireReader& in);
    Answers DeletePhone(qint64 asker, WireReader& in);
    Answers ReplacePhone(qint64 asker, WireReader& in);
    Answers OfflineMessages(qint64 asker, WireReader& in);
    Answers SaveOffline(qint64 asker, WireReader& in);
    // QueryPersonalUrl and GetSystemBroadcast: one stored text (the
    // personal-URL base, the broadcast).
    Answers SettingText(
        qint64 asker, WireReader& in, serviceprotocol::MessageType answerType, const QString& key, int limit);
    Answers SetPrivacy(qint64 asker, WireReader& in);
    Answers GetPrivacy(qint64 asker, WireReader& in);
    Answers SaveVerify(qint64 asker, WireReader& in);
    Answers VerifyMessages(qint64 asker, WireReader& in);
    Answers ServiceCentres(qint64 asker, WireReader& in);
    Answers IsContact(qint64 asker, WireReader& in);

    // Whether the receiver has room for one more of the sender's messages:
    // within the sender's share and his kind's room; what is stored already
    // is never deleted to make room.
    bool MayStore(qint64 receiver, qint64 sender, const ServiceStore::StoredCounts& held);
    // Whether the asker may see the user's phone numbers, e-mail and home
    // page: himself always, others as the user's visibility allows.
    bool MaySeeDetails(qint64 asker, const UserRecord& user);
    // The record as the asker may see it.
    UserRecord AsSeenBy(qint64 asker, UserRecord user);
    // The record by id as the asker may see it: a hidden user shows a
    // stranger no more than who he is.
    UserRecord ByIdAsSeenBy(qint64 asker, const UserRecord& user);
    // Reads OWN (type, cluster, unit) and checks it names the asker.
    bool ReadOwn(qint64 asker, WireReader& in, bool clusterFirst = false);
    // Reads an id (type, cluster, unit) naming one of our accounts: its unit
    // id, or 0 when the words do not name one.
    static qint64 ReadId(WireReader& in, bool clusterFirst = false);
    static void WriteUser(WireWriter& w, const UserRecord& r, bool contactForm = false);
    static void WriteId(WireWriter& w, qint64 id, bool clusterFirst = false);
    static QByteArray Header(serviceprotocol::MessageType type, int result, int flag);
    static QByteArray Refused(serviceprotocol::MessageType type, int result, int flag)
    {
        return Header(type, result, flag);
    }

    ServiceStore& m_store;
    SignInLockout m_lockout;
    // Offline messages are deleted only once their receiver surely has them:
    // the rows of the last answer to each account's sign-in, confirmed by its
    // next offline request. A new sign-in forgets them, so they are answered
    // again, as are all after a restart.
    QHash<qint64, QList<qint64>> m_offlineSent;
    // The same for stored verification messages.
    QHash<qint64, QList<qint64>> m_verifySent;
    // Whose stored messages each receiver was given last, of those she lists
    // as friends and of the others, and which class's turn comes next: the
    // two take turns, so a friend's messages wait behind one stranger's
    // turn at most, however many strangers left her some.
    struct OfflineTurn {
        qint64 after[2] = { 0, 0 }; // [0] strangers, [1] friends
        bool friendsNext = true;
    };
    QHash<qint64, OfflineTurn> m_offlineTurn;
    AccountAllowance m_offlineAllowance;
    AccountAllowance m_verifyAllowance;
    AccountAllowance m_searchAllowance;
};
