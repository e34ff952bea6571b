/*
 * Turns one request message of a client into answer packets: Handle reads the type, and the method
 * for that type reads the fields in wire order, checks them, calls the store and builds the
 * answer. The asker's id comes from the caller; methods that act on his own data compare it with
 * the id in the message first. Password checks become jobs whose slow part can run apart, with a
 * lockout try opened before and closed by finish or abandon. Per account, the handler remembers
 * which stored messages it handed out and whose turn is next, until a new sign-in clears that.
 */
#include "service/requesthandler.h"

#include "service/wirereader.h"
#include "service/wirewriter.h"

#include "interfaces/reservedunitids.h"

#include <QDateTime>

#include <memory>

using namespace serviceprotocol;
using Type = MessageType;

namespace {

// A phone entry as read from a request, without its index; ok tells whether the reader was still
// good after the last field.
struct PhoneFields {
    PhoneItem item;
    bool ok = false;
};

// Reads the fields in the order the client sends them, so the calls must not be rearranged. The
// index is left out because the two callers get it differently: AddPhone is given one by the
// store, while ReplacePhone reads it from the message before calling this.
PhoneFields ReadPhone(WireReader& in)
{
    PhoneFields f;
    f.item.name = in.LStr(PHONE_NAME_BYTES);
    f.item.number = in.LStr(PHONE_NUMBER_BYTES);
    f.item.countryKey = in.LStr(COUNTRY_KEY_BYTES);
    f.item.countryCode = in.LStr(COUNTRY_CODE_BYTES);
    f.item.code = in.Int();
    f.ok = in.Ok();
    return f;
}

} // namespace

// The clock is a replaceable function in milliseconds; the lockout and the allowances are handed
// its value at each use. The rate of searches is set here, those for left messages in
// SetLeaveRate.
RequestHandler::RequestHandler(ServiceStore& store)
    : now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_store(store)
    , m_lockout(store)
{
    m_searchAllowance.Set(SEARCHES_PER_SECOND, SEARCH_BURST);
}

// A whole answer for requests that return no data. The flag is the number the client sent, given
// back unchanged.
QByteArray RequestHandler::Header(MessageType type, int result, int flag)
{
    WireWriter w;
    w.Type(type).Int(result).Int(flag);
    return w.Data();
}

// Writes the three numbers of a user's global id, type first or cluster first as the packet
// demands. An id of 0 stands for no user and is written as 0, 0, 0, so no type or cluster appears
// without a unit.
void RequestHandler::WriteId(WireWriter& w, qint64 id, bool clusterFirst)
{
    if (clusterFirst)
        w.Id(id ? USER_CLUSTER : 0, id ? USER_UNIT_TYPE : 0, int(id));
    else
        w.Id(id ? USER_UNIT_TYPE : 0, id ? USER_CLUSTER : 0, int(id));
}

void RequestHandler::WriteUser(WireWriter& w, const UserRecord& r, bool contactForm)
{
    // The user record carries length-prefixed texts and the id type first;
    // the add-contact record 0-terminated texts and the id cluster first.
    const std::pair<const QString*, int> texts[] = { { &r.login, LOGIN_ID_BYTES }, { &r.nickname, NICKNAME_BYTES },
        { &r.country, AREA_BYTES }, { &r.province, AREA_BYTES }, { &r.city, AREA_BYTES },
        { &r.email, LONG_FIELD_BYTES }, { &r.phone, LONG_FIELD_BYTES }, { &r.cellphone, LONG_FIELD_BYTES },
        { &r.homepage, LONG_FIELD_BYTES }, { &r.intro, INTRO_BYTES } };
    // Both forms share this order and these byte limits; they differ in how a text is encoded and
    // in the order of the id. A text added or moved here therefore changes the sign-in, lookup and
    // add-contact answers together.
    for (const auto& t : texts) {
        if (contactForm)
            w.Str(*t.first, t.second);
        else
            w.LStr(*t.first, t.second);
    }
    w.Int(r.picture).Int(r.age).Int(r.gender);
    WriteId(w, r.id, contactForm);
}

// Decides from counts the caller has already fetched, so chat and verification messages use the
// same bounds while each kind is counted for itself. Friendship is read from the receiver's list:
// a sender who merely lists her is still a stranger here.
bool RequestHandler::MayStore(qint64 receiver, qint64 sender, const ServiceStore::StoredCounts& held)
{
    // What the service answered as kept stays until the receiver takes it:
    // a full room refuses the newcomer (his client shows the message as not
    // sent, as for any refusal), and never deletes another's message to make
    // room. One sender's share keeps him from filling the room alone. A room
    // made over-full by a friendship changed since (the receiver's to make)
    // takes nothing more until it is below its bound again.
    const bool isFriend = m_store.IsFriend(receiver, sender);
    // The counts do not yet include the new message, hence the comparison with >=: with a share of
    // 20, a sender who has 19 waiting may add one, and with 20 he is refused.
    if (held.fromSender >= (isFriend ? MAX_STORED_FROM_FRIEND : MAX_STORED_FROM_STRANGER))
        return false;
    return (isFriend ? held.fromFriends : held.fromStrangers)
        < (isFriend ? MAX_STORED_PER_RECEIVER : MAX_STORED_FROM_STRANGERS);
}

// Tells whether the asker may see contact details. For friends-only visibility it is the user's
// own list that must hold the asker, not the other way round. A hidden user shows them to nobody
// but himself, since neither of the later tests accepts that value.
bool RequestHandler::MaySeeDetails(qint64 asker, const UserRecord& user)
{
    if (asker > 0 && asker == user.id)
        return true;
    if (user.visibility == VISIBILITY_ALL)
        return true;
    return user.visibility == VISIBILITY_FRIENDS && asker > 0 && m_store.IsFriend(user.id, asker);
}

// Works on its own copy, so the caller's record stays whole. Phone, cellphone, email and homepage
// are blanked when the asker may not see them; names, area, age, intro and picture stay in.
UserRecord RequestHandler::AsSeenBy(qint64 asker, UserRecord user)
{
    if (!MaySeeDetails(asker, user)) {
        user.phone.clear();
        user.cellphone.clear();
        user.email.clear();
        user.homepage.clear();
    }
    return user;
}

// Serves the lookup by id, where a hidden user is still answered, unlike in the lookups by login
// id. The user himself gets his full record; someone on the hidden user's list gets the profile
// without contact details, because AsSeenBy then blanks them.
UserRecord RequestHandler::ByIdAsSeenBy(qint64 asker, const UserRecord& user)
{
    if (user.visibility != VISIBILITY_HIDDEN || (asker > 0 && asker == user.id) || m_store.IsFriend(user.id, asker))
        return AsSeenBy(asker, user);
    // A hidden user reaches a stranger only when he writes or calls first;
    // the stranger's client then shows who it is, as a stored verification
    // message names its sender: login id, nickname, picture.
    UserRecord shown;
    shown.id = user.id;
    shown.login = user.login;
    shown.nickname = user.nickname;
    shown.picture = user.picture;
    return shown;
}

// Reads the id that the message claims for its sender and compares it with the signed-in account.
// The three numbers are consumed even when the answer is false, so callers can go on to read the
// flag and return it with the refusal. An asker of 0 or less owns nothing.
bool RequestHandler::ReadOwn(qint64 asker, WireReader& in, bool clusterFirst)
{
    const qint64 id = ReadId(in, clusterFirst);
    return in.Ok() && asker > 0 && id == asker;
}

// Returns 0 for an id that is cut short, of another type or cluster, or outside the service's unit
// range. A wrong id does not spoil the reader, so callers have to test the result as well as
// in.Ok().
qint64 RequestHandler::ReadId(WireReader& in, bool clusterFirst)
{
    // Separate declarators are evaluated from left to right, which keeps the reads in wire order;
    // as arguments of one call their order would be open.
    const int a = in.Int(), b = in.Int(), unit = in.Int();
    const int type = clusterFirst ? b : a;
    const int cluster = clusterFirst ? a : b;
    if (!in.Ok() || type != USER_UNIT_TYPE || cluster != USER_CLUSTER
        || !reservedunitids::IsServiceUnitID(unit))
        return 0;
    return unit;
}

// With a place for it, the job is handed over and the empty list returned means that the answer
// comes later, from finish. Without one, the check and its completion run here, in that order, and
// the answer is returned directly.
RequestHandler::Answers RequestHandler::Defer(Deferred job, qint64* signedIn, Deferred* deferred)
{
    if (deferred) {
        *deferred = std::move(job);
        return {};
    }
    job.work();
    return job.finish(signedIn);
}

// An empty list has two meanings: nothing to answer, or, when deferred was filled, an answer still
// to come. The asker is the account the caller knows to be signed in on this connection, not one
// taken from the message.
QList<QByteArray> RequestHandler::Handle(
    qint64 asker, const QByteArray& message, qint64* signedIn, const QString& source, Deferred* deferred)
{
    // Both outputs are cleared before anything can return, so a value left from an earlier request
    // cannot pass for a result of this one.
    if (deferred)
        *deferred = Deferred();
    if (signedIn)
        *signedIn = 0;
    WireReader in(message);
    const auto type = MessageType(in.U32());
    // Without a readable type there is no answer type to refuse with, so such a message gets none.
    if (!in.Ok())
        return {};
    // A type whose method uses Defer must also be known to NeedsHashing, CheckedPart,
    // CheckedAccount and Busy, which read the same messages on their own.
    switch (type) {
    case Type::Login: return Login(in, source, signedIn, deferred);
    case Type::GetFriendList: return FriendList(asker, in);
    case Type::GetUserInfoByGlobalID: return UserById(asker, in);
    case Type::SearchUserByLoginID: return SearchByLogin(asker, in);
    case Type::GetUserInfoByLoginID: return UserByLogin(asker, in);
    case Type::UpdateProfile: return UpdateProfile(asker, in);
    case Type::UpdatePasswd: return UpdatePassword(asker, in, source, deferred);
    case Type::CheckBalance: return Balance(asker, in);
    case Type::AddContact: return AddContact(asker, in);
    case Type::RemoveFriend: return RemoveFriend(asker, in);
    case Type::AdvancedSearch: return AdvancedSearch(asker, in);
    case Type::GetGroupList: return GroupList(asker, in);
    case Type::CreateNewGroup: return CreateGroup(asker, in);
    case Type::DelGroup: return DeleteGroup(asker, in);
    case Type::RenameGroup: return RenameGroup(asker, in);
    case Type::ChangeUserGroup: return ChangeGroup(asker, in);
    case Type::QueryCertainUser: return QueryUser(asker, in);
    case Type::GetPhoneBook: return PhoneBook(asker, in);
    case Type::AddPhoneNumber: return AddPhone(asker, in);
    case Type::DelPhoneNumber: return DeletePhone(asker, in);
    case Type::UpdateNumberInfo: return ReplacePhone(asker, in);
    case Type::GetOfflineMsg: return OfflineMessages(asker, in);
    case Type::SaveOfflineMsg: return SaveOffline(asker, in);
    case Type::QueryPersonalUrl:
        return SettingText(asker, in, Type::QueryPersonalUrlResponse, QStringLiteral("url_base"), PERSONAL_URL_BYTES);
    case Type::GetSystemBroadcast:
        return SettingText(asker, in, Type::GetSystemBroadcastResponse, QStringLiteral("broadcast"), BROADCAST_BYTES);
    case Type::SetUserPrivacy: return SetPrivacy(asker, in);
    case Type::GetUserPrivacy: return GetPrivacy(asker, in);
    case Type::SendVerifyOfflineMsg: return SaveVerify(asker, in);
    case Type::GetVerifyOfflineMsg: return VerifyMessages(asker, in);
    case Type::GetServiceCenter: return ServiceCentres(asker, in);
    case Type::CheckIsContact: return IsContact(asker, in);
    default: return {}; // peer messages and unknown types are not ours to answer
    }
}

// Finds the account, then tests the lock, then takes a try, then checks the password. The lock
// must be tested before TakeTry, since an attempt that is turned away there opens no try and
// leaves nothing to settle.
RequestHandler::Answers RequestHandler::Login(
    WireReader& in, const QString& source, qint64* signedIn, Deferred* deferred)
{
    const QString account = in.Str(LOGIN_REQUEST_TEXT_BYTES);
    const QString password = in.Str(LOGIN_REQUEST_TEXT_BYTES);
    WireWriter w;
    w.Type(Type::LoginResponse);
    std::optional<UserRecord> user;
    // A text that does not read whole or cannot be a login id skips the lookup and is answered
    // like an account that does not exist.
    if (in.Ok() && ServiceStore::ValidLogin(account))
        user = m_store.FindByLogin(account);
    if (!user) {
        w.Int(RESULT_UNKNOWN_ACCOUNT);
        return { w.Data() };
    }
    if (Locked(account, source)) {
        w.Int(RESULT_LOCKED);
        return { w.Data() };
    }
    const std::optional<ServiceStore::PasswordProof> proof = m_store.ProofOf(user->id);
    // An account without a stored proof has nothing to compare with. The try is opened and settled
    // as wrong at once, so it counts towards the lock as any wrong password does.
    if (!proof) {
        m_lockout.Begin(account, source);
        m_lockout.Settle(account, source, false, now());
        return LoginChecked(account, source, user->id, false, signedIn);
    }
    // Shared by the closures of the job: work writes it, and finish or abandon reads it. It starts
    // as false, so nothing but a completed match can turn it true.
    auto matches = std::make_shared<bool>(false);
    Deferred job;
    // The check holds copies of the proof and the password and touches neither the handler nor the
    // store, so it can run apart from them.
    job.work = [matches, proof = *proof, password] { *matches = ServiceStore::Matches(proof, password); };
    TakeTry(account, source, matches, job);
    // The try is settled before the answer is built, so a wrong password counts even when the
    // account has changed meanwhile and another result is sent.
    job.finish = [this, matches, account, source, id = user->id](qint64* signedIn) {
        m_lockout.Settle(account, source, *matches, now());
        return LoginChecked(account, source, id, *matches, signedIn);
    };
    return Defer(std::move(job), signedIn, deferred);
}

// Opens the lockout try for a password check and gives the job its abandon step. The caller must
// have tested Locked before, and must settle the try in its own finish; a job thus ends through
// finish or abandon, not both, or the try would be closed twice.
void RequestHandler::TakeTry(
    const QString& account, const QString& source, const std::shared_ptr<bool>& matches, Deferred& job)
{
    // The try counts as wrong from now until it proves right: tries side by
    // side, on one connection or many, get no more checks than the lock
    // allows. Only a wrong one is stored.
    if (!source.isEmpty() && m_lockout.Returning(account, source))
        job.returning = account;
    m_lockout.Begin(account, source);
    // For a job whose finish will not run. If the check itself ran, its outcome is settled as
    // usual, so dropping a connection does not make a wrong password go uncounted; if it did not
    // run, the try is given back.
    job.abandon = [this, matches, account, source](bool ran) {
        if (ran)
            m_lockout.Settle(account, source, *matches, now());
        else
            m_lockout.Abandon(account, source);
    };
}

// Peeks at the type with a reader of its own, so the message stays unread for Handle. A true
// answer does not promise a deferred job: a malformed request or a locked account is still
// answered directly.
bool RequestHandler::NeedsHashing(const QByteArray& message)
{
    WireReader in(message);
    const auto type = MessageType(in.U32());
    return in.Ok() && (type == Type::Login || type == Type::UpdatePasswd);
}

// Cuts a password request down to the bytes its method will read, so that a request waiting for
// its check does not keep a long tail in memory. Messages of other types come back as they are.
QByteArray RequestHandler::CheckedPart(const QByteArray& message)
{
    WireReader in(message);
    const auto type = MessageType(in.U32());
    // The most its fields take; one that does not read whole is cut there,
    // which fails it as it failed whole.
    qsizetype most = 0;
    // The texts are read just to move the reader to their end. The calls must mirror those in
    // Login, and in UpdatePassword for the branch below, or the cut would fall in the wrong place.
    if (in.Ok() && type == Type::Login) {
        in.Str(LOGIN_REQUEST_TEXT_BYTES);
        in.Str(LOGIN_REQUEST_TEXT_BYTES);
        most = TYPE_BYTES + 2 * LOGIN_REQUEST_TEXT_BYTES;
    } else if (in.Ok() && type == Type::UpdatePasswd) {
        ReadId(in);
        in.Int();
        in.Str(PASSWORD_BYTES);
        in.Str(PASSWORD_BYTES);
        most = OWN_REQUEST_HEAD_BYTES + 2 * PASSWORD_BYTES;
    } else {
        return message;
    }
    // The bytes used are the size less what remains: a sign-in of 900 bytes with 840 left after
    // its second text keeps 60. If reading failed, the upper bound applies, limited to the bytes
    // there are.
    const qsizetype used = in.Ok() ? message.size() - in.Remaining() : std::min(message.size(), most);
    // A copy of its own: the whole request's bytes go with the request.
    return QByteArray(message.constData(), used);
}

// Names the account whose password the message would check: for a sign-in the text it carries,
// whether or not such an account exists, and for a password change the asker's current login id.
// Empty when there is none to name.
QString RequestHandler::CheckedAccount(qint64 asker, const QByteArray& message)
{
    WireReader in(message);
    const auto type = MessageType(in.U32());
    if (!in.Ok())
        return QString();
    if (type == Type::Login) {
        const QString account = in.Str(LOGIN_REQUEST_TEXT_BYTES);
        return in.Ok() ? account : QString();
    }
    if (type == Type::UpdatePasswd && asker > 0) {
        const std::optional<UserRecord> user = m_store.FindById(asker);
        return user ? user->login : QString();
    }
    return QString();
}

// The answer for a password request that is turned away without a check. The lockout is not
// touched, so this costs the account no try, although a sign-in is told the same as when it is
// locked.
QList<QByteArray> RequestHandler::Busy(const QByteArray& message)
{
    WireReader in(message);
    const auto type = MessageType(in.U32());
    if (in.Ok() && type == Type::Login)
        return { WireWriter().Type(Type::LoginResponse).Int(RESULT_LOCKED).Data() };
    if (in.Ok() && type == Type::UpdatePasswd) {
        // The id is read and dropped because the flag stands behind it, and the client needs its
        // flag back.
        ReadId(in);
        return { Refused(Type::UpdatePasswdResponse, RESULT_REFUSED, in.Int()) };
    }
    return {};
}

bool RequestHandler::Locked(const QString& account, const QString& source)
{
    return m_lockout.Locked(account, source, now());
}

// Completes a sign-in once the password result is known and the try settled. The per-account state
// is reset on success alone, so a failed attempt by someone else does not disturb what a signed-in
// user was handed.
RequestHandler::Answers RequestHandler::LoginChecked(
    const QString& account, const QString& source, qint64 id, bool matches, qint64* signedIn)
{
    WireWriter w;
    w.Type(Type::LoginResponse);
    // The record as it is now: it may have changed while the password was
    // being checked.
    const std::optional<UserRecord> user = m_store.FindById(id);
    // The login id is compared too: if the id now belongs to another login id, the password was
    // proved for a name that this record no longer has.
    if (!user || user->login != account) {
        w.Int(RESULT_UNKNOWN_ACCOUNT);
        return { w.Data() };
    }
    if (!matches) {
        w.Int(RESULT_WRONG_PASSWORD);
        return { w.Data() };
    }
    m_lockout.NoteSignIn(account, source, now());
    // A new sign-in has not confirmed what an earlier one was answered; its
    // turns at the stored messages start again from the first sender, so
    // its first answer is what an unconfirmed first answer was.
    m_offlineSent.remove(user->id);
    m_offlineTurn.remove(user->id);
    m_verifySent.remove(user->id);
    if (signedIn)
        *signedIn = user->id;
    // The record goes out unfiltered, since it is the user's own.
    w.Int(RESULT_OK);
    WriteUser(w, *user);
    return { w.Data() };
}

// Sends the list in packets of at most FRIENDS_PER_PACKET entries, each repeating the total and
// the number of packets so the client can tell when it has everything.
RequestHandler::Answers RequestHandler::FriendList(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetFriendListResponse, RESULT_REFUSED, flag) };
    const QList<UserRecord> friends = m_store.Friends(asker);
    const int total = int(friends.size());
    // Rounds up: with 20 to a packet, 45 friends give (45 + 19) / 20 = 3 packets, holding 20, 20
    // and 5. An empty list still gives one packet, as the client waits for an answer.
    const int packets = total <= FRIENDS_PER_PACKET ? 1 : (total + FRIENDS_PER_PACKET - 1) / FRIENDS_PER_PACKET;
    Answers out;
    for (int p = 0; p < packets; ++p) {
        WireWriter w;
        w.Type(Type::GetFriendListResponse).Int(RESULT_OK).Int(flag).Int(total).Int(packets);
        const int first = p * FRIENDS_PER_PACKET;
        const int n = std::min(FRIENDS_PER_PACKET, total - first);
        // A single packet leaves out its own count, which would equal the total. The client
        // decides by the number of packets whether to read this field.
        if (packets != 1)
            w.Int(n);
        for (int i = first; i < first + n; ++i) {
            // Being on the asker's list is not enough to see phone numbers; the friend's own
            // visibility decides, so they may be blank here.
            const UserRecord f = AsSeenBy(asker, friends.at(i));
            w.LStr(f.login, LOGIN_ID_BYTES)
                .LStr(f.nickname, NICKNAME_BYTES)
                .LStr(f.phone, LONG_FIELD_BYTES)
                .LStr(f.cellphone, LONG_FIELD_BYTES)
                .LStr(f.intro, INTRO_BYTES)
                .Int(f.picture)
                .Int(f.group);
            WriteId(w, f.id);
        }
        out.append(w.Data());
    }
    return out;
}

// The flag comes before the id here, and the id is cluster first. Nobody signed in, a bad id and
// an unknown user are refused alike.
RequestHandler::Answers RequestHandler::UserById(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const qint64 id = ReadId(in, true);
    std::optional<UserRecord> user;
    if (in.Ok() && asker > 0 && id > 0)
        user = m_store.FindById(id);
    if (!user)
        return { Refused(Type::GetUserInfoByGlobalIDResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::GetUserInfoByGlobalIDResponse).Int(RESULT_OK).Int(flag);
    WriteUser(w, ByIdAsSeenBy(asker, *user));
    return { w.Data() };
}

// Finding nobody is a successful search with a count of 0; a refusal means an unreadable request
// or an asker who is not signed in.
RequestHandler::Answers RequestHandler::SearchByLogin(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const QString login = in.Str(LOGIN_ID_BYTES);
    if (!in.Ok() || asker <= 0)
        return { Refused(Type::SearchUserByLoginIDResponse, RESULT_REFUSED, flag) };
    std::optional<UserRecord> user;
    if (ServiceStore::ValidLogin(login))
        user = m_store.FindByLogin(login);
    // Dropping the record here makes a hidden user look the same as one who does not exist, even
    // to friends. He can still find himself.
    if (user && user->visibility == VISIBILITY_HIDDEN && user->id != asker)
        user.reset();
    WireWriter w;
    w.Type(Type::SearchUserByLoginIDResponse).Int(RESULT_OK).Int(flag).Int(user ? 1 : 0);
    if (user)
        WriteUser(w, AsSeenBy(asker, *user));
    return { w.Data() };
}

// Same lookup as SearchByLogin, but finding nobody is a refusal here, because this answer has no
// count that could say so.
RequestHandler::Answers RequestHandler::UserByLogin(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const QString login = in.Str(LOGIN_ID_BYTES);
    std::optional<UserRecord> user;
    if (in.Ok() && asker > 0 && ServiceStore::ValidLogin(login))
        user = m_store.FindByLogin(login);
    // As in the search by login id: a hidden user is not found by others.
    if (user && user->visibility == VISIBILITY_HIDDEN && user->id != asker)
        user.reset();
    if (!user)
        return { Refused(Type::GetUserInfoByLoginIDResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::GetUserInfoByLoginIDResponse).Int(RESULT_OK).Int(flag);
    WriteUser(w, AsSeenBy(asker, *user));
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::UpdateProfile(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::UpdateProfileResponse, RESULT_REFUSED, flag) };
    // The stored record is the base, so what the request does not carry, such as the login id,
    // keeps its value. If the account is gone, an empty record lets the reading go on and the
    // check below refuses it.
    std::optional<UserRecord> user = m_store.FindById(asker);
    UserRecord r = user.value_or(UserRecord());
    r.nickname = in.LStr(NICKNAME_BYTES);
    r.country = in.LStr(AREA_BYTES);
    r.province = in.LStr(AREA_BYTES);
    r.city = in.LStr(AREA_BYTES);
    r.email = in.LStr(LONG_FIELD_BYTES);
    r.homepage = in.LStr(LONG_FIELD_BYTES);
    r.phone = in.LStr(LONG_FIELD_BYTES);
    r.cellphone = in.LStr(LONG_FIELD_BYTES);
    r.intro = in.LStr(INTRO_BYTES);
    r.age = in.Int();
    r.gender = in.Int();
    r.picture = in.Int();
    // Everything is checked after the last read, so a request that is cut short changes nothing.
    // Ages from 0 to 200 and genders from 0 to 2 pass; a nickname of blanks alone does not.
    if (!user || !in.Ok() || r.nickname.trimmed().isEmpty() || r.age < 0 || r.age > 200 || r.gender < 0
        || r.gender > 2 || r.picture < 0)
        return { Refused(Type::UpdateProfileResponse, RESULT_REFUSED, flag) };
    return { Header(Type::UpdateProfileResponse, m_store.UpdateProfile(r) ? RESULT_OK : RESULT_REFUSED, flag) };
}

// Works like Login: checks that need no hashing come first, then the lock, then a deferred check
// of the old password. The new proof is stored in finish, so the store is not touched by the part
// that may run apart.
RequestHandler::Answers RequestHandler::UpdatePassword(
    qint64 asker, WireReader& in, const QString& source, Deferred* deferred)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const QString oldPassword = in.Str(PASSWORD_BYTES);
    const QString newPassword = in.Str(PASSWORD_BYTES);
    if (!own || !in.Ok() || newPassword.isEmpty())
        return { Refused(Type::UpdatePasswdResponse, RESULT_REFUSED, flag) };
    const std::optional<UserRecord> user = m_store.FindById(asker);
    const std::optional<ServiceStore::PasswordProof> proof = m_store.ProofOf(asker);
    if (!user || !proof)
        return { Refused(Type::UpdatePasswdResponse, RESULT_REFUSED, flag) };
    // A wrong old password counts as a wrong sign-in does, for the account
    // and the address it came from.
    const QString account = user->login;
    if (Locked(account, source))
        return { Refused(Type::UpdatePasswdResponse, RESULT_LOCKED, flag) };
    // What work hands to finish. The match is a pointer of its own because TakeTry's abandon step
    // shares it; the replacement means something only when the match is true.
    struct Outcome {
        std::shared_ptr<bool> matches = std::make_shared<bool>(false);
        ServiceStore::PasswordProof replacement;
    };
    auto outcome = std::make_shared<Outcome>();
    Deferred job;
    job.work = [outcome, proof = *proof, oldPassword, newPassword] {
        *outcome->matches = ServiceStore::Matches(proof, oldPassword);
        // Making the new proof is slow as well, so it happens here, and just when the old password
        // was right.
        if (*outcome->matches)
            outcome->replacement = ServiceStore::MakeProof(newPassword);
    };
    TakeTry(account, source, outcome->matches, job);
    job.finish = [this, outcome, asker, account, source, flag](qint64*) -> Answers {
        m_lockout.Settle(account, source, *outcome->matches, now());
        if (!*outcome->matches)
            return { Refused(Type::UpdatePasswdResponse, RESULT_WRONG_OLD_PASSWORD, flag) };
        // A right old password has been settled as right by now, so a failure to store the new
        // proof is refused without counting against the account.
        const bool ok = m_store.SetProof(asker, outcome->replacement);
        return { Header(Type::UpdatePasswdResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
    };
    // A password change signs nobody in, so there is no id to return and finish ignores its
    // argument.
    return Defer(std::move(job), nullptr, deferred);
}

RequestHandler::Answers RequestHandler::Balance(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in, true);
    const int flag = in.Int();
    WireWriter w;
    std::optional<UserRecord> user;
    if (own && in.Ok())
        user = m_store.FindById(asker);
    // A refusal keeps the same layout, with a balance of 0 and a price of -1, so the client reads
    // both cases alike.
    w.Type(Type::CheckBalanceResponse).Int(user ? RESULT_OK : RESULT_REFUSED).Int(flag);
    w.Int(user ? user->balance : 0).Int(user ? user->price : -1);
    return { w.Data() };
}

// Puts the other user on the asker's list and not the reverse: friendship is one-way, and the
// other side has to add for itself. The answer holds a contact record in either case, an empty one
// when nothing was added.
RequestHandler::Answers RequestHandler::AddContact(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const bool own = ReadOwn(asker, in);
    const qint64 other = ReadId(in);
    int result = RESULT_REFUSED;
    std::optional<UserRecord> user;
    if (own && in.Ok() && other > 0 && other != asker)
        user = m_store.FindById(other);
    if (user) {
        // The order of these tests picks the result: someone already listed is reported as
        // existing even if he now rejects everyone or the list is full.
        if (m_store.IsFriend(asker, other))
            result = RESULT_EXISTS;
        // A user who rejects everyone is added only by those he has added.
        else if (AddPolicy(user->privacy) == ADD_POLICY_REJECT_ALL && !m_store.IsFriend(other, asker))
            result = RESULT_REFUSED;
        else if (m_store.FriendCount(asker) >= MAX_FRIENDS)
            result = RESULT_REFUSED;
        else
            result = m_store.AddFriend(asker, other, DEFAULT_GROUP) ? RESULT_OK : RESULT_REFUSED;
        // The asker's list decides who sees him when he is visible to friends only, so a change to
        // it changes how he is seen. It is reported after the store has accepted it.
        if (result == RESULT_OK && seenByChanged)
            seenByChanged(asker);
    }
    const UserRecord r = result == RESULT_OK ? AsSeenBy(asker, *user) : UserRecord();
    WireWriter w;
    w.Type(Type::AddContactResponse).Int(result).Int(flag);
    WriteUser(w, r, true);
    w.Int(0);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::RemoveFriend(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const bool own = ReadOwn(asker, in);
    const qint64 other = ReadId(in);
    int result = RESULT_REFUSED;
    QString login;
    if (own && in.Ok() && other > 0) {
        // The login id is looked up for the answer alone. If the other account no longer exists,
        // the entry can still be removed and the text stays empty.
        if (const auto user = m_store.FindById(other))
            login = user->login;
        if (m_store.RemoveFriend(asker, other)) {
            result = RESULT_OK;
            if (seenByChanged)
                seenByChanged(asker);
        }
    }
    WireWriter w;
    w.Type(Type::RemoveFriendResponse).Int(result).Int(flag).Str(login, REMOVED_LOGIN_ID_BYTES);
    WriteId(w, in.Ok() ? other : 0);
    return { w.Data() };
}

// Reads the conditions, then charges one search to the asker's allowance. Results carry login id,
// nickname, picture and id, so no contact details need filtering.
RequestHandler::Answers RequestHandler::AdvancedSearch(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    SearchQuery q;
    q.login = in.LStr(LOGIN_ID_BYTES);
    q.nickname = in.LStr(NICKNAME_BYTES);
    q.email = in.LStr(LONG_FIELD_BYTES);
    // The country's place in the client's list: 0 is its first entry, "any
    // country", whose shown name must not become a condition.
    const uint32_t countryIndex = in.U32();
    // The name is read even when it will be dropped, because the fields behind it depend on the
    // reader's position.
    q.country = in.LStr(AREA_BYTES);
    if (countryIndex == 0)
        q.country.clear();
    q.province = in.LStr(AREA_BYTES);
    q.city = in.LStr(AREA_BYTES);
    q.gender = in.Int();
    q.ageUpper = in.Int();
    q.ageLower = in.Int();
    // The allowance is asked last, so a request that is unreadable or comes from nobody uses none
    // of it.
    if (!in.Ok() || asker <= 0 || !m_searchAllowance.Take(asker, now()))
        return { Refused(Type::AdvancedSearchResponse, RESULT_REFUSED, flag) };
    // One more than needed is fetched because the asker may be among the results. With a limit of
    // 50, 51 are fetched: without him 50 remain, and if he was not there the last one is cut off.
    QList<UserRecord> found = m_store.Search(q, MAX_SEARCH_RESULTS + 1);
    found.removeIf([asker](const UserRecord& r) { return r.id == asker; });
    if (found.size() > MAX_SEARCH_RESULTS)
        found.resize(MAX_SEARCH_RESULTS);
    WireWriter w;
    w.Type(Type::AdvancedSearchResponse).Int(RESULT_OK).Int(flag).Int(int(found.size()));
    for (const UserRecord& r : found) {
        w.LStr(r.login, LOGIN_ID_BYTES).LStr(r.nickname, NICKNAME_BYTES).Int(r.picture);
        WriteId(w, r.id);
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::GroupList(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetGroupListResponse, RESULT_REFUSED, flag) };
    const auto groups = m_store.Groups(asker);
    WireWriter w;
    w.Type(Type::GetGroupListResponse).Int(RESULT_OK).Int(flag).Int(int(groups.size()));
    for (const auto& g : groups)
        w.Int(g.first).LStr(g.second, GROUP_NAME_BYTES);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::CreateGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const QString name = in.LStr(GROUP_NAME_BYTES);
    // A name of blanks is refused, but one that passes is stored as sent, with its outer blanks.
    // The group count is compared before adding, so MAX_GROUPS is the most an account can reach
    // this way.
    if (!own || !in.Ok() || name.trimmed().isEmpty() || m_store.GroupCount(asker) >= MAX_GROUPS)
        return { Refused(Type::CreateNewGroupResponse, RESULT_REFUSED, flag) };
    const int index = m_store.CreateGroup(asker, name);
    // A negative index is the store's sign of failure; others are passed on as the new group's
    // index.
    if (index < 0)
        return { Refused(Type::CreateNewGroupResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::CreateNewGroupResponse).Int(RESULT_OK).Int(flag).Int(index).Str(name, GROUP_NAME_BYTES);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::DeleteGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    // The store call stands last in the condition, so nothing is deleted unless the request is
    // whole and the asker's own. RenameGroup relies on the same order.
    if (!own || !in.Ok() || !m_store.DeleteGroup(asker, index))
        return { Refused(Type::DelGroupResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::DelGroupResponse).Int(RESULT_OK).Int(flag).Int(index);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::RenameGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    const QString name = in.LStr(GROUP_NAME_BYTES);
    if (!own || !in.Ok() || name.trimmed().isEmpty() || !m_store.RenameGroup(asker, index, name))
        return { Refused(Type::RenameGroupResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::RenameGroupResponse).Int(RESULT_OK).Int(flag).Int(index).Str(name, GROUP_NAME_BYTES);
    return { w.Data() };
}

// Moves a friend into another group of the asker. The group must exist and the friend must be
// listed. The old group is not checked against the store; it is read and sent back so the client
// can update its view.
RequestHandler::Answers RequestHandler::ChangeGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int from = in.Int();
    const int to = in.Int();
    const qint64 other = ReadId(in);
    int result = RESULT_REFUSED;
    // The service centres' group takes no friend.
    if (own && in.Ok() && other > 0 && to != SERVICE_CENTER_GROUP && m_store.HasGroup(asker, to)
        && m_store.IsFriend(asker, other))
        result = m_store.MoveFriend(asker, other, to) ? RESULT_OK : RESULT_REFUSED;
    WireWriter w;
    w.Type(Type::ChangeUserGroupResponse).Int(result).Int(flag);
    WriteId(w, in.Ok() ? other : 0);
    w.Int(from).Int(to);
    return { w.Data() };
}

// Whether the other user exists decides the result, and presenceOf decides the state. It is given
// the asker too, so the same user can appear differently to different people; while it is unset,
// everyone is offline.
RequestHandler::Answers RequestHandler::QueryUser(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 other = ReadId(in);
    const bool ok = own && in.Ok() && other > 0 && m_store.FindById(other).has_value();
    WireWriter w;
    w.Type(Type::QueryCertainUserResponse).Int(ok ? RESULT_OK : RESULT_REFUSED).Int(flag);
    w.Int(ok && presenceOf ? presenceOf(asker, other) : PRESENCE_OFFLINE);
    return { w.Data() };
}

// Sends one packet per entry, each with the total, so the client knows how many to expect.
RequestHandler::Answers RequestHandler::PhoneBook(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetPhoneBookResponse, RESULT_REFUSED, flag) };
    const QList<PhoneItem> items = m_store.PhoneBook(asker);
    Answers out;
    // An empty book has no entry to carry the total, so one packet with a count of 0 ends the
    // client's wait.
    if (items.isEmpty()) {
        WireWriter w;
        w.Type(Type::GetPhoneBookResponse).Int(RESULT_OK).Int(flag).Int(0);
        out.append(w.Data());
    }
    for (const PhoneItem& p : items) {
        WireWriter w;
        w.Type(Type::GetPhoneBookResponse).Int(RESULT_OK).Int(flag).Int(int(items.size()));
        w.Int(p.index)
            .LStr(p.name, PHONE_NAME_BYTES)
            .LStr(p.number, PHONE_NUMBER_BYTES)
            .LStr(p.countryKey, COUNTRY_KEY_BYTES)
            .LStr(p.countryCode, COUNTRY_CODE_BYTES)
            .Int(p.code);
        out.append(w.Data());
    }
    return out;
}

// The number must not be empty and the book must be below MAX_PHONES. The store returns an index
// above 0 on success; a refusal sends 0.
RequestHandler::Answers RequestHandler::AddPhone(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const PhoneFields f = ReadPhone(in);
    int index = 0;
    int result = RESULT_REFUSED;
    if (own && f.ok && !f.item.number.isEmpty() && m_store.PhoneCount(asker) < MAX_PHONES) {
        index = m_store.AddPhone(asker, f.item);
        result = index > 0 ? RESULT_OK : RESULT_REFUSED;
    }
    WireWriter w;
    w.Type(Type::AddPhoneNumberResponse).Int(result).Int(flag).Int(result == RESULT_OK ? index : 0);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::DeletePhone(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    const bool ok = own && in.Ok() && m_store.DeletePhone(asker, index);
    return { Header(Type::DelPhoneNumberResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::ReplacePhone(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    PhoneFields f = ReadPhone(in);
    // Set after ReadPhone, which builds a new item and would not keep an index given earlier.
    f.item.index = index;
    const bool ok = own && f.ok && !f.item.number.isEmpty() && m_store.ReplacePhone(asker, f.item);
    return { Header(Type::UpdateNumberInfoResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

// Hands out stored chat messages at least once: an answer's rows stay in the store until the next
// request confirms them. An answer lost on the way is therefore repeated after a new sign-in,
// which clears the list of rows handed out.
RequestHandler::Answers RequestHandler::OfflineMessages(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetOfflineMsgResponse, RESULT_REFUSED, flag) };
    if (messagesAsked)
        messagesAsked(asker);
    // The receiver asks again only once it has kept what it was last given.
    const QList<qint64> confirmed = m_offlineSent.take(asker);
    // The list was already taken out of the map. If deleting fails, the messages stay stored and
    // no later request deletes them unread; they can be handed out again.
    if (!confirmed.isEmpty() && !m_store.DeleteOffline(asker, confirmed))
        return { Refused(Type::GetOfflineMsgResponse, RESULT_REFUSED, flag) };
    // Senders take turns, a few kilobytes each: one sender's many messages
    // never hold back another's behind them. Her friends and the others
    // take turns as two classes, the other class when one has nothing.
    OfflineTurn& turn = m_offlineTurn[asker];
    QList<OfflineMessage> messages;
    // Tries the class whose turn it is, then the other. Both values are fixed before the loop
    // starts, so changing friendsNext inside it does not affect the second pass.
    for (const bool friends : { turn.friendsNext, !turn.friendsNext }) {
        messages = m_store.OfflineChat(asker, MESSAGES_PER_ANSWER, turn.after[friends], OFFLINE_TURN_BYTES, friends);
        if (!messages.isEmpty()) {
            // The place in the round is kept per class, so serving a stranger does not move the
            // friends' round on.
            turn.after[friends] = messages.first().sender;
            // The next turn goes to the class not served now. If it was the friends' turn but they
            // had nothing, strangers are served with friends false, and friendsNext becomes true
            // again, so friends lose no turn.
            turn.friendsNext = !friends;
            break;
        }
    }
    // With nothing waiting, the round starts afresh next time. This ends the life of what turn
    // refers to, so turn must not be used below.
    if (messages.isEmpty())
        m_offlineTurn.remove(asker);
    // These rows are what the next request will confirm. Indexing creates an entry, which is
    // removed again when it stays empty.
    QList<qint64>& sent = m_offlineSent[asker];
    for (const OfflineMessage& m : messages)
        sent.append(m.rowId);
    if (sent.isEmpty())
        m_offlineSent.remove(asker);
    WireWriter w;
    w.Type(Type::GetOfflineMsgResponse).Int(RESULT_OK).Int(flag).Int(messages.isEmpty() ? 0 : 1);
    if (!messages.isEmpty()) {
        // One chat id, taken from the first message, heads the whole answer, so a batch has to
        // belong to a single chat.
        w.Int(messages.first().chatId).Int(int(messages.size()));
        for (const OfflineMessage& m : messages) {
            // The receivers were encoded as ids when the message was saved, so they are copied as
            // bytes behind their count.
            w.Int(m.receiverCount).Bytes(m.receivers).Str(m.time, TIME_BYTES);
            WriteId(w, m.sender);
            w.Str(m.text, OFFLINE_TEXT_BYTES);
        }
    }
    return { w.Data() };
}

// Chat and verification messages have separate allowances of the same size, so using up one leaves
// the other.
void RequestHandler::SetLeaveRate(int perSecond)
{
    for (AccountAllowance* a : { &m_offlineAllowance, &m_verifyAllowance })
        a->Set(perSecond, LEAVE_BURST);
}

RequestHandler::Answers RequestHandler::SaveOffline(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    OfflineMessage m;
    m.chatId = in.Int();
    const uint32_t count = in.U32();
    // The count is unsigned, so a negative number from the client turns into a huge one and is
    // refused here, before it could drive the loop below.
    if (!own || !in.Ok() || count > MAX_OFFLINE_RECEIVERS)
        return { Refused(Type::SaveOfflineMsgResponse, RESULT_REFUSED, flag) };
    WireWriter ids;
    for (uint32_t i = 0; i < count; ++i) {
        // The receivers' ids are kept as sent, to be given back with the message; they do not
        // decide where it is stored. That is the single receiver read after them.
        const int a = in.Int(), b = in.Int(), c = in.Int();
        ids.Id(a, b, c);
    }
    m.receivers = ids.Data();
    m.receiverCount = int(count);
    m.time = in.Str(TIME_BYTES);
    const qint64 receiver = ReadId(in);
    m.text = in.Str(OFFLINE_TEXT_BYTES);
    // The sender is the signed-in account, whatever else the message contains.
    m.sender = asker;
    // The tests run from left to right and stop at the first failure. The allowance comes before
    // the store is asked, so messages to unknown or full receivers use it up too, and storing
    // comes last.
    const bool ok = in.Ok() && receiver > 0 && m_offlineAllowance.Take(asker, now())
        && m_store.FindById(receiver).has_value()
        && MayStore(receiver, asker, m_store.OfflineCounts(receiver, asker)) && m_store.StoreOffline(receiver, m);
    if (ok && messagesLeft)
        messagesLeft(receiver);
    return { Header(Type::SaveOfflineMsgResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

// Shared by the requests that return one text from the settings. Handle supplies the key, so a
// client cannot choose which setting it reads.
RequestHandler::Answers RequestHandler::SettingText(
    qint64 asker, WireReader& in, MessageType answerType, const QString& key, int limit)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(answerType, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(answerType).Int(RESULT_OK).Int(flag).Str(m_store.Setting(key), limit);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::SetPrivacy(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int visibility = in.Int();
    const int privacy = in.Int();
    // The range test relies on VISIBILITY_HIDDEN being the highest visibility value; one added
    // above it would be refused here.
    const bool ok = own && in.Ok() && visibility >= 0 && visibility <= VISIBILITY_HIDDEN
        && m_store.SetPrivacy(asker, visibility, privacy);
    if (ok && seenByChanged)
        seenByChanged(asker);
    return { Header(Type::SetUserPrivacyResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::GetPrivacy(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 other = ReadId(in);
    std::optional<UserRecord> user;
    if (own && in.Ok() && other > 0)
        user = m_store.FindById(other);
    if (!user)
        return { Refused(Type::GetUserPrivacyResponse, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Type(Type::GetUserPrivacyResponse).Int(RESULT_OK).Int(flag);
    WriteId(w, user->id);
    w.Int(user->visibility).Int(user->privacy);
    return { w.Data() };
}

// Similar to SaveOffline, with its own allowance and counts. A message to oneself is refused here,
// and the receiver is not notified through messagesLeft.
RequestHandler::Answers RequestHandler::SaveVerify(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 receiver = ReadId(in);
    VerifyMessage m;
    m.time = in.Str(TIME_BYTES);
    m.text = in.Str(OFFLINE_TEXT_BYTES);
    m.type = in.Int();
    m.sender = asker;
    const bool ok = own && in.Ok() && receiver > 0 && receiver != asker && m_verifyAllowance.Take(asker, now())
        && m_store.FindById(receiver).has_value()
        && MayStore(receiver, asker, m_store.VerifyCounts(receiver, asker)) && m_store.StoreVerify(receiver, m);
    return { Header(Type::SendVerifyOfflineMsgResponse, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::VerifyMessages(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetVerifyOfflineMsgResponse, RESULT_REFUSED, flag) };
    // As with offline messages: what was last given is deleted only when
    // the same sign-in asks again, so an answer lost on the way comes again.
    const QList<qint64> confirmed = m_verifySent.take(asker);
    if (!confirmed.isEmpty() && !m_store.DeleteVerify(asker, confirmed))
        return { Refused(Type::GetVerifyOfflineMsgResponse, RESULT_REFUSED, flag) };
    const QList<VerifyMessage> messages = m_store.VerifyBatch(asker, MESSAGES_PER_ANSWER);
    // The entry is created inside the loop, so an empty batch leaves none behind and the next
    // request has nothing to delete.
    for (const VerifyMessage& m : messages)
        m_verifySent[asker].append(m.rowId);
    WireWriter w;
    w.Type(Type::GetVerifyOfflineMsgResponse).Int(RESULT_OK).Int(flag).Int(int(messages.size()));
    for (const VerifyMessage& m : messages) {
        // The sender is shown as he is now, not as he was when he wrote. If his account is gone,
        // the message is still delivered, with empty names and an id of 0.
        const UserRecord sender = m_store.FindById(m.sender).value_or(UserRecord());
        w.Str(m.time, TIME_BYTES).Str(m.text, OFFLINE_TEXT_BYTES).Int(m.type);
        w.Str(sender.login, LOGIN_ID_BYTES).Str(sender.nickname, NICKNAME_BYTES).Int(sender.picture);
        WriteId(w, sender.id);
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::ServiceCentres(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(Type::GetServiceCenterResponse, RESULT_REFUSED, flag) };
    const QList<UserRecord> centres = m_store.ServiceCentres(MAX_SERVICE_CENTRES);
    WireWriter w;
    w.Type(Type::GetServiceCenterResponse).Int(RESULT_OK).Int(flag).Int(int(centres.size()));
    for (const UserRecord& centre : centres) {
        // Service centres follow the same visibility rule as other users, so their phone numbers
        // may be blank for this asker.
        const UserRecord r = AsSeenBy(asker, centre);
        w.Str(r.login, LOGIN_ID_BYTES).Str(r.nickname, NICKNAME_BYTES).Int(r.picture);
        w.Str(r.phone, LONG_FIELD_BYTES).Str(r.cellphone, LONG_FIELD_BYTES);
        WriteId(w, r.id);
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::IsContact(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 other = ReadId(in);
    std::optional<UserRecord> user;
    if (own && in.Ok() && other > 0)
        user = m_store.FindById(other);
    WireWriter w;
    w.Type(Type::CheckIsContactResponse).Int(user ? RESULT_OK : RESULT_REFUSED).Int(flag);
    WriteId(w, user ? user->id : 0);
    w.Int(user ? user->visibility : 0).Int(user ? user->privacy : 0);
    // This tells whether the other user lists the asker, not whether the asker lists him; together
    // with the privacy value it shows how that user treats him.
    w.Int(user && m_store.IsFriend(user->id, asker) ? 1 : 0);
    return { w.Data() };
}
