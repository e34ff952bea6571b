#include "service/requesthandler.h"

#include "service/wirereader.h"
#include "service/wirewriter.h"

#include <QDateTime>

namespace {

// Text limits of the receiving buffers: every text stays one byte below.
constexpr int LIMIT_LOGIN = 99;
constexpr int LIMIT_SHORT = 51;  // nickname, country, province, city, group name, phone name
constexpr int LIMIT_LONG = 99;   // e-mail, phone, cellphone, home page, phone number
constexpr int LIMIT_INTRO = 303;
constexpr int LIMIT_PASSWORD = 37;
constexpr int LIMIT_COUNTRY_KEY = 64;
constexpr int LIMIT_COUNTRY_CODE = 32;
constexpr int LIMIT_TIME = 40;
constexpr int LIMIT_OFFLINE_TEXT = 1800;
constexpr int LIMIT_URL = 200;
constexpr int LIMIT_BROADCAST = 2048;
constexpr int LIMIT_REMOVED_LOGIN = 195;
constexpr int LIMIT_LOGIN_REQUEST = 161;

constexpr int RESULT_OK = 0;
constexpr int RESULT_REFUSED = -1;
constexpr int RESULT_WRONG_OLD_PASSWORD = -7;
constexpr int RESULT_UNKNOWN_ACCOUNT = -15;
constexpr int RESULT_WRONG_PASSWORD = -16;
constexpr int RESULT_LOCKED = -44;
constexpr int RESULT_EXISTS = -2;
constexpr int PRESENCE_OFFLINE = 1;

struct PhoneFields {
    PhoneItem item;
    bool ok = false;
};

PhoneFields ReadPhone(WireReader& in)
{
    PhoneFields f;
    f.item.name = in.LStr(LIMIT_SHORT);
    f.item.number = in.LStr(LIMIT_LONG);
    f.item.countryKey = in.LStr(LIMIT_COUNTRY_KEY);
    f.item.countryCode = in.LStr(LIMIT_COUNTRY_CODE);
    f.item.code = in.Int();
    f.ok = in.Ok();
    return f;
}

} // namespace

RequestHandler::RequestHandler(ServiceStore& store)
    : now([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_store(store)
{
}

QByteArray RequestHandler::Header(int type, int result, int flag)
{
    WireWriter w;
    w.Int(type).Int(result).Int(flag);
    return w.Data();
}

void RequestHandler::WriteId(WireWriter& w, qint64 id, bool clusterFirst)
{
    if (clusterFirst)
        w.Id(id ? ID_CLUSTER : 0, id ? ID_UNIT_TYPE : 0, int(id));
    else
        w.Id(id ? ID_UNIT_TYPE : 0, id ? ID_CLUSTER : 0, int(id));
}

void RequestHandler::WriteUser(WireWriter& w, const UserRecord& r, bool contactForm)
{
    // The user record carries length-prefixed texts and the id type first;
    // the add-contact record 0-terminated texts and the id cluster first.
    const std::pair<const QString*, int> texts[] = { { &r.login, LIMIT_LOGIN }, { &r.nickname, LIMIT_SHORT },
        { &r.country, LIMIT_SHORT }, { &r.province, LIMIT_SHORT }, { &r.city, LIMIT_SHORT },
        { &r.email, LIMIT_LONG }, { &r.phone, LIMIT_LONG }, { &r.cellphone, LIMIT_LONG },
        { &r.homepage, LIMIT_LONG }, { &r.intro, LIMIT_INTRO } };
    for (const auto& t : texts) {
        if (contactForm)
            w.Str(*t.first, t.second);
        else
            w.LStr(*t.first, t.second);
    }
    w.Int(r.picture).Int(r.age).Int(r.gender);
    WriteId(w, r.id, contactForm);
}

bool RequestHandler::ReadOwn(qint64 asker, WireReader& in, bool clusterFirst)
{
    const qint64 id = ReadId(in, clusterFirst);
    return in.Ok() && asker > 0 && id == asker;
}

qint64 RequestHandler::ReadId(WireReader& in, bool clusterFirst)
{
    const int a = in.Int(), b = in.Int(), unit = in.Int();
    const int type = clusterFirst ? b : a;
    const int cluster = clusterFirst ? a : b;
    if (!in.Ok() || type != ID_UNIT_TYPE || cluster != ID_CLUSTER || unit <= 0)
        return 0;
    return unit;
}

QList<QByteArray> RequestHandler::Handle(qint64 asker, const QByteArray& message, qint64* signedIn)
{
    if (signedIn)
        *signedIn = 0;
    WireReader in(message);
    const uint32_t type = in.U32();
    if (!in.Ok())
        return {};
    switch (type) {
    case 15100: return Login(in, signedIn);
    case 15102: return FriendList(asker, in);
    case 15104: return UserById(asker, in);
    case 15106: return SearchByLogin(asker, in);
    case 15108: return UserByLogin(asker, in);
    case 15110: return UpdateProfile(asker, in);
    case 15112: return UpdatePassword(asker, in);
    case 15114: return Balance(asker, in);
    case 15116: return AddContact(asker, in);
    case 15118: return RemoveFriend(asker, in);
    case 15124: return AdvancedSearch(asker, in);
    case 15126: return GroupList(asker, in);
    case 15128: return CreateGroup(asker, in);
    case 15130: return DeleteGroup(asker, in);
    case 15132: return RenameGroup(asker, in);
    case 15134: return ChangeGroup(asker, in);
    case 15136: return QueryUser(asker, in);
    case 15140: return PhoneBook(asker, in);
    case 15142: return AddPhone(asker, in);
    case 15144: return DeletePhone(asker, in);
    case 15146: return ReplacePhone(asker, in);
    case 15148: return OfflineMessages(asker, in);
    case 15150: return SaveOffline(asker, in);
    case 15152: return SettingText(asker, in, 15153, QStringLiteral("url_base"), LIMIT_URL);
    case 15154: return SettingText(asker, in, 15155, QStringLiteral("broadcast"), LIMIT_BROADCAST);
    case 15156: return SetPrivacy(asker, in);
    case 15158: return GetPrivacy(asker, in);
    case 15160: return SaveVerify(asker, in);
    case 15162: return VerifyMessages(asker, in);
    case 15164: return ServiceCentres(asker, in);
    case 15166: return IsContact(asker, in);
    default: return {}; // peer messages and unknown types are not ours to answer
    }
}

RequestHandler::Answers RequestHandler::Login(WireReader& in, qint64* signedIn)
{
    const QString account = in.Str(LIMIT_LOGIN_REQUEST);
    const QString password = in.Str(LIMIT_LOGIN_REQUEST);
    WireWriter w;
    w.Int(15101);
    std::optional<UserRecord> user;
    if (in.Ok() && ServiceStore::ValidLogin(account))
        user = m_store.FindByLogin(account);
    if (!user) {
        w.Int(RESULT_UNKNOWN_ACCOUNT);
        return { w.Data() };
    }
    const qint64 t = now();
    if (m_store.LoginFailuresSince(account, t - LOCK_WINDOW_MS) >= LOCK_FAILURES) {
        w.Int(RESULT_LOCKED);
        return { w.Data() };
    }
    if (!m_store.CheckPassword(user->id, password)) {
        m_store.NoteLoginFailure(account, t);
        w.Int(RESULT_WRONG_PASSWORD);
        return { w.Data() };
    }
    m_store.ClearLoginFailures(account);
    if (signedIn)
        *signedIn = user->id;
    w.Int(RESULT_OK);
    WriteUser(w, *user);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::FriendList(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15103, RESULT_REFUSED, flag) };
    const QList<UserRecord> friends = m_store.Friends(asker);
    const int total = int(friends.size());
    const int packets = total <= FRIENDS_PER_PACKET ? 1 : (total + FRIENDS_PER_PACKET - 1) / FRIENDS_PER_PACKET;
    Answers out;
    for (int p = 0; p < packets; ++p) {
        WireWriter w;
        w.Int(15103).Int(RESULT_OK).Int(flag).Int(total).Int(packets);
        const int first = p * FRIENDS_PER_PACKET;
        const int n = std::min(FRIENDS_PER_PACKET, total - first);
        if (packets != 1)
            w.Int(n);
        for (int i = first; i < first + n; ++i) {
            const UserRecord& f = friends.at(i);
            w.LStr(f.login, LIMIT_LOGIN)
                .LStr(f.nickname, LIMIT_SHORT)
                .LStr(f.phone, LIMIT_LONG)
                .LStr(f.cellphone, LIMIT_LONG)
                .LStr(f.intro, LIMIT_INTRO)
                .Int(f.picture)
                .Int(f.group);
            WriteId(w, f.id);
        }
        out.append(w.Data());
    }
    return out;
}

RequestHandler::Answers RequestHandler::UserById(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const qint64 id = ReadId(in, true);
    std::optional<UserRecord> user;
    if (in.Ok() && asker > 0 && id > 0)
        user = m_store.FindById(id);
    if (!user)
        return { Refused(15105, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15105).Int(RESULT_OK).Int(flag);
    WriteUser(w, *user);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::SearchByLogin(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const QString login = in.Str(LIMIT_LOGIN);
    if (!in.Ok() || asker <= 0)
        return { Refused(15107, RESULT_REFUSED, flag) };
    std::optional<UserRecord> user;
    if (ServiceStore::ValidLogin(login))
        user = m_store.FindByLogin(login);
    if (user && user->visibility == 2 && user->id != asker)
        user.reset();
    WireWriter w;
    w.Int(15107).Int(RESULT_OK).Int(flag).Int(user ? 1 : 0);
    if (user)
        WriteUser(w, *user);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::UserByLogin(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    const QString login = in.Str(LIMIT_LOGIN);
    std::optional<UserRecord> user;
    if (in.Ok() && asker > 0 && ServiceStore::ValidLogin(login))
        user = m_store.FindByLogin(login);
    if (!user)
        return { Refused(15109, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15109).Int(RESULT_OK).Int(flag);
    WriteUser(w, *user);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::UpdateProfile(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15111, RESULT_REFUSED, flag) };
    std::optional<UserRecord> user = m_store.FindById(asker);
    UserRecord r = user.value_or(UserRecord());
    r.nickname = in.LStr(LIMIT_SHORT);
    r.country = in.LStr(LIMIT_SHORT);
    r.province = in.LStr(LIMIT_SHORT);
    r.city = in.LStr(LIMIT_SHORT);
    r.email = in.LStr(LIMIT_LONG);
    r.homepage = in.LStr(LIMIT_LONG);
    r.phone = in.LStr(LIMIT_LONG);
    r.cellphone = in.LStr(LIMIT_LONG);
    r.intro = in.LStr(LIMIT_INTRO);
    r.age = in.Int();
    r.gender = in.Int();
    r.picture = in.Int();
    if (!user || !in.Ok() || r.nickname.trimmed().isEmpty() || r.age < 0 || r.age > 200 || r.gender < 0
        || r.gender > 2 || r.picture < 0)
        return { Refused(15111, RESULT_REFUSED, flag) };
    return { Header(15111, m_store.UpdateProfile(r) ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::UpdatePassword(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const QString oldPassword = in.Str(LIMIT_PASSWORD);
    const QString newPassword = in.Str(LIMIT_PASSWORD);
    if (!own || !in.Ok() || newPassword.isEmpty())
        return { Refused(15113, RESULT_REFUSED, flag) };
    if (!m_store.CheckPassword(asker, oldPassword))
        return { Refused(15113, RESULT_WRONG_OLD_PASSWORD, flag) };
    return { Header(15113, m_store.SetPassword(asker, newPassword) ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::Balance(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in, true);
    const int flag = in.Int();
    WireWriter w;
    std::optional<UserRecord> user;
    if (own && in.Ok())
        user = m_store.FindById(asker);
    w.Int(15115).Int(user ? RESULT_OK : RESULT_REFUSED).Int(flag);
    w.Int(user ? user->balance : 0).Int(user ? user->price : -1);
    return { w.Data() };
}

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
        if (m_store.IsFriend(asker, other))
            result = RESULT_EXISTS;
        else
            result = m_store.AddFriend(asker, other, 0) ? RESULT_OK : RESULT_REFUSED;
    }
    const UserRecord r = result == RESULT_OK ? *user : UserRecord();
    WireWriter w;
    w.Int(15117).Int(result).Int(flag);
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
        if (const auto user = m_store.FindById(other))
            login = user->login;
        if (m_store.RemoveFriend(asker, other))
            result = RESULT_OK;
    }
    WireWriter w;
    w.Int(15119).Int(result).Int(flag).Str(login, LIMIT_REMOVED_LOGIN);
    WriteId(w, in.Ok() ? other : 0);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::AdvancedSearch(qint64 asker, WireReader& in)
{
    const int flag = in.Int();
    SearchQuery q;
    q.login = in.LStr(LIMIT_LOGIN);
    q.nickname = in.LStr(LIMIT_SHORT);
    q.email = in.LStr(LIMIT_LONG);
    // The country's place in the client's list: 0 is its first entry, "any
    // country", whose shown name must not become a condition.
    const uint32_t countryIndex = in.U32();
    q.country = in.LStr(LIMIT_SHORT);
    if (countryIndex == 0)
        q.country.clear();
    q.province = in.LStr(LIMIT_SHORT);
    q.city = in.LStr(LIMIT_SHORT);
    q.gender = in.Int();
    q.ageUpper = in.Int();
    q.ageLower = in.Int();
    if (!in.Ok() || asker <= 0)
        return { Refused(15125, RESULT_REFUSED, flag) };
    QList<UserRecord> found = m_store.Search(q, MAX_SEARCH_RESULTS + 1);
    found.removeIf([asker](const UserRecord& r) { return r.id == asker; });
    if (found.size() > MAX_SEARCH_RESULTS)
        found.resize(MAX_SEARCH_RESULTS);
    WireWriter w;
    w.Int(15125).Int(RESULT_OK).Int(flag).Int(int(found.size()));
    for (const UserRecord& r : found) {
        w.LStr(r.login, LIMIT_LOGIN).LStr(r.nickname, LIMIT_SHORT).Int(r.picture);
        WriteId(w, r.id);
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::GroupList(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15127, RESULT_REFUSED, flag) };
    const auto groups = m_store.Groups(asker);
    WireWriter w;
    w.Int(15127).Int(RESULT_OK).Int(flag).Int(int(groups.size()));
    for (const auto& g : groups)
        w.Int(g.first).LStr(g.second, LIMIT_SHORT);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::CreateGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const QString name = in.LStr(LIMIT_SHORT);
    if (!own || !in.Ok() || name.trimmed().isEmpty() || m_store.GroupCount(asker) >= MAX_GROUPS)
        return { Refused(15129, RESULT_REFUSED, flag) };
    const int index = m_store.CreateGroup(asker, name);
    if (index < 0)
        return { Refused(15129, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15129).Int(RESULT_OK).Int(flag).Int(index).Str(name, LIMIT_SHORT);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::DeleteGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    if (!own || !in.Ok() || !m_store.DeleteGroup(asker, index))
        return { Refused(15131, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15131).Int(RESULT_OK).Int(flag).Int(index);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::RenameGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    const QString name = in.LStr(LIMIT_SHORT);
    if (!own || !in.Ok() || name.trimmed().isEmpty() || !m_store.RenameGroup(asker, index, name))
        return { Refused(15133, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15133).Int(RESULT_OK).Int(flag).Int(index).Str(name, LIMIT_SHORT);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::ChangeGroup(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int from = in.Int();
    const int to = in.Int();
    const qint64 other = ReadId(in);
    int result = RESULT_REFUSED;
    // Group 1 holds the service centres and takes no friend.
    if (own && in.Ok() && other > 0 && to != 1 && m_store.HasGroup(asker, to) && m_store.IsFriend(asker, other))
        result = m_store.MoveFriend(asker, other, to) ? RESULT_OK : RESULT_REFUSED;
    WireWriter w;
    w.Int(15135).Int(result).Int(flag);
    WriteId(w, in.Ok() ? other : 0);
    w.Int(from).Int(to);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::QueryUser(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 other = ReadId(in);
    const bool ok = own && in.Ok() && other > 0 && m_store.FindById(other).has_value();
    WireWriter w;
    w.Int(15137).Int(ok ? RESULT_OK : RESULT_REFUSED).Int(flag);
    w.Int(ok && presenceOf ? presenceOf(other) : PRESENCE_OFFLINE);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::PhoneBook(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15141, RESULT_REFUSED, flag) };
    const QList<PhoneItem> items = m_store.PhoneBook(asker);
    Answers out;
    if (items.isEmpty()) {
        WireWriter w;
        w.Int(15141).Int(RESULT_OK).Int(flag).Int(0);
        out.append(w.Data());
    }
    for (const PhoneItem& p : items) {
        WireWriter w;
        w.Int(15141).Int(RESULT_OK).Int(flag).Int(int(items.size()));
        w.Int(p.index)
            .LStr(p.name, LIMIT_SHORT)
            .LStr(p.number, LIMIT_LONG)
            .LStr(p.countryKey, LIMIT_COUNTRY_KEY)
            .LStr(p.countryCode, LIMIT_COUNTRY_CODE)
            .Int(p.code);
        out.append(w.Data());
    }
    return out;
}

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
    w.Int(15143).Int(result).Int(flag).Int(result == RESULT_OK ? index : 0);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::DeletePhone(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    const bool ok = own && in.Ok() && m_store.DeletePhone(asker, index);
    return { Header(15145, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::ReplacePhone(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int index = in.Int();
    PhoneFields f = ReadPhone(in);
    f.item.index = index;
    const bool ok = own && f.ok && !f.item.number.isEmpty() && m_store.ReplacePhone(asker, f.item);
    return { Header(15147, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::OfflineMessages(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15149, RESULT_REFUSED, flag) };
    const QList<OfflineMessage> messages = m_store.TakeOfflineChat(asker, MESSAGES_PER_ANSWER);
    WireWriter w;
    w.Int(15149).Int(RESULT_OK).Int(flag).Int(messages.isEmpty() ? 0 : 1);
    if (!messages.isEmpty()) {
        w.Int(messages.first().chatId).Int(int(messages.size()));
        for (const OfflineMessage& m : messages) {
            w.Int(m.receiverCount).Bytes(m.receivers).Str(m.time, LIMIT_TIME);
            WriteId(w, m.sender);
            w.Str(m.text, LIMIT_OFFLINE_TEXT);
        }
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::SaveOffline(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    OfflineMessage m;
    m.chatId = in.Int();
    const uint32_t count = in.U32();
    if (!own || !in.Ok() || count > MAX_OFFLINE_RECEIVERS)
        return { Refused(15151, RESULT_REFUSED, flag) };
    WireWriter ids;
    for (uint32_t i = 0; i < count; ++i) {
        const int a = in.Int(), b = in.Int(), c = in.Int();
        ids.Id(a, b, c);
    }
    m.receivers = ids.Data();
    m.receiverCount = int(count);
    m.time = in.Str(LIMIT_TIME);
    const qint64 receiver = ReadId(in);
    m.text = in.Str(LIMIT_OFFLINE_TEXT);
    m.sender = asker;
    const bool ok = in.Ok() && receiver > 0 && m_store.FindById(receiver).has_value()
        && m_store.OfflineCount(receiver) < MAX_STORED_PER_RECEIVER && m_store.StoreOffline(receiver, m);
    return { Header(15151, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::SettingText(
    qint64 asker, WireReader& in, int answerType, const QString& key, int limit)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(answerType, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(answerType).Int(RESULT_OK).Int(flag).Str(m_store.Setting(key), limit);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::SetPrivacy(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const int visibility = in.Int();
    const int privacy = in.Int();
    const bool ok = own && in.Ok() && visibility >= 0 && visibility <= 2 && m_store.SetPrivacy(asker, visibility, privacy);
    return { Header(15157, ok ? RESULT_OK : RESULT_REFUSED, flag) };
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
        return { Refused(15159, RESULT_REFUSED, flag) };
    WireWriter w;
    w.Int(15159).Int(RESULT_OK).Int(flag);
    WriteId(w, user->id);
    w.Int(user->visibility).Int(user->privacy);
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::SaveVerify(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    const qint64 receiver = ReadId(in);
    VerifyMessage m;
    m.time = in.Str(LIMIT_TIME);
    m.text = in.Str(LIMIT_OFFLINE_TEXT);
    m.type = in.Int();
    m.sender = asker;
    const bool ok = own && in.Ok() && receiver > 0 && receiver != asker && m_store.FindById(receiver).has_value()
        && m_store.VerifyCount(receiver) < MAX_STORED_PER_RECEIVER && m_store.StoreVerify(receiver, m);
    return { Header(15161, ok ? RESULT_OK : RESULT_REFUSED, flag) };
}

RequestHandler::Answers RequestHandler::VerifyMessages(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15163, RESULT_REFUSED, flag) };
    const QList<VerifyMessage> messages = m_store.TakeVerify(asker, MESSAGES_PER_ANSWER);
    WireWriter w;
    w.Int(15163).Int(RESULT_OK).Int(flag).Int(int(messages.size()));
    for (const VerifyMessage& m : messages) {
        const UserRecord sender = m_store.FindById(m.sender).value_or(UserRecord());
        w.Str(m.time, LIMIT_TIME).Str(m.text, LIMIT_OFFLINE_TEXT).Int(m.type);
        w.Str(sender.login, LIMIT_LOGIN).Str(sender.nickname, LIMIT_SHORT).Int(sender.picture);
        WriteId(w, sender.id);
    }
    return { w.Data() };
}

RequestHandler::Answers RequestHandler::ServiceCentres(qint64 asker, WireReader& in)
{
    const bool own = ReadOwn(asker, in);
    const int flag = in.Int();
    if (!own || !in.Ok())
        return { Refused(15165, RESULT_REFUSED, flag) };
    const QList<UserRecord> centres = m_store.ServiceCentres(MAX_SERVICE_CENTRES);
    WireWriter w;
    w.Int(15165).Int(RESULT_OK).Int(flag).Int(int(centres.size()));
    for (const UserRecord& r : centres) {
        w.Str(r.login, LIMIT_LOGIN).Str(r.nickname, LIMIT_SHORT).Int(r.picture);
        w.Str(r.phone, LIMIT_LONG).Str(r.cellphone, LIMIT_LONG);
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
    w.Int(15167).Int(user ? RESULT_OK : RESULT_REFUSED).Int(flag);
    WriteId(w, user ? user->id : 0);
    w.Int(user ? user->visibility : 0).Int(user ? user->privacy : 0);
    w.Int(user && m_store.IsFriend(user->id, asker) ? 1 : 0);
    return { w.Data() };
}
