/*
 * Keeps the accounts, friends, groups, phone books, waiting messages, sign-in records and settings
 * of the service in one SQLite database. Open prepares the file, the tables and the indexes and
 * has to succeed before the other methods are of use; each of those looks the connection up by the
 * name in m_connection, so they share one connection and any transaction on it. Simple writes go
 * through Exec, while reads build their own query and copy rows into plain records. Waiting
 * messages are read in batches and stay stored until the caller passes their row ids to a delete
 * method. LoadSeed fills the database through the same methods from a JSON file.
 */
#include "service/servicestore.h"

#include "platform/owneronly.h"

#include "interfaces/serviceprotocol.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A LIKE pattern that matches `text` anywhere, with a backslash as the escape
// character for the pattern's own wildcards.
QString ContainsPattern(const QString& text)
{
    // The backslash has to be escaped along with the wildcards, or one typed by the user would
    // escape the character after it. For example 50%_a becomes %50\%\_a%, where the outer two
    // percent signs alone act as wildcards. An empty text gives %%, which matches any non-null
    // value, so Search skips empty fields.
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

// Applies to new proofs only. The count is stored with each account and Matches uses the stored
// one, so changing this number leaves existing passwords working.
constexpr int PBKDF2_ITERATIONS = 20000;
// Has to stay a multiple of 4, because MakeProof fills the salt in 32-bit words.
constexpr int SALT_BYTES = 16;
// The full length of a SHA-256 result. Digest uses this length for stored proofs too, so another
// value would make SameBytes reject the hashes already in the database.
constexpr int HASH_BYTES = 32;
using serviceprotocol::FIRST_CUSTOM_GROUP;

// Run at every Open, where IF NOT EXISTS makes them harmless on a database that has the tables.
// For the same reason a column added here does not reach an existing table; it also needs an ALTER
// TABLE step in Open, as login_failures.address has. AUTOINCREMENT keeps SQLite from giving the id
// of a deleted row to a new one, which matters because other tables hold account ids without
// foreign keys.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY AUTOINCREMENT, login TEXT UNIQUE NOT NULL,"
    " salt BLOB NOT NULL, hash BLOB NOT NULL, iterations INTEGER NOT NULL, nickname TEXT, country TEXT,"
    " province TEXT, city TEXT, email TEXT, phone TEXT, cellphone TEXT, homepage TEXT, intro TEXT,"
    " picture INTEGER, age INTEGER, gender INTEGER, visibility INTEGER, privacy INTEGER, balance INTEGER,"
    " price INTEGER, service_centre INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS groups (owner INTEGER, idx INTEGER, name TEXT, PRIMARY KEY(owner, idx))",
    "CREATE TABLE IF NOT EXISTS friends (owner INTEGER, friend INTEGER, grp INTEGER, PRIMARY KEY(owner, friend))",
    "CREATE TABLE IF NOT EXISTS phonebook (owner INTEGER, idx INTEGER, name TEXT, number TEXT, country_key TEXT,"
    " country_code TEXT, code INTEGER, PRIMARY KEY(owner, idx))",
    "CREATE TABLE IF NOT EXISTS offline_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, receiver INTEGER,"
    " chat_id INTEGER, receivers BLOB, receiver_count INTEGER, time TEXT, sender INTEGER, text TEXT)",
    "CREATE TABLE IF NOT EXISTS verify_messages (id INTEGER PRIMARY KEY AUTOINCREMENT, receiver INTEGER,"
    " time TEXT, text TEXT, type INTEGER, sender INTEGER)",
    "CREATE TABLE IF NOT EXISTS login_failures (login TEXT, at INTEGER, address TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS sign_in_addresses (login TEXT NOT NULL, address TEXT NOT NULL, at INTEGER,"
    " PRIMARY KEY(login, address))",
};

// After the columns of earlier versions are there: a failed sign-in is
// counted and pruned through an index, never a scan; so are one receiver's
// stored messages and friend requests, counted, given way and fetched at
// every request that leaves or asks for them, whatever others' hold.
const char* const kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS login_failures_key ON login_failures (login, address, at)",
    "CREATE INDEX IF NOT EXISTS login_failures_at ON login_failures (at)",
    "CREATE INDEX IF NOT EXISTS offline_messages_receiver ON offline_messages (receiver, sender)",
    "CREATE INDEX IF NOT EXISTS verify_messages_receiver ON verify_messages (receiver, sender)",
};

// Addresses kept per account that signed in from them.
constexpr int SIGN_IN_ADDRESSES_PER_ACCOUNT = 32;

// ReadUser takes these columns by position, so a change of order or number here has to be made
// there and in the column list of Friends as well.
const char* const kUserColumns = "id, login, nickname, country, province, city, email, phone, cellphone, homepage,"
                                 " intro, picture, age, gender, visibility, privacy, balance, price";

// Compares without stopping at the first difference: the XOR of each pair is gathered in diff,
// which stays 0 only if all pairs are equal. The time taken therefore does not tell how many
// leading bytes matched. Arrays of different length are unequal at once.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a.at(i)) ^ uchar(b.at(i));
    return diff == 0;
}

} // namespace

// Qt keeps connections in a process-wide registry by name, so the random part lets several stores
// exist side by side without replacing each other's connection. No database is opened yet.
ServiceStore::ServiceStore()
    : m_connection(QStringLiteral("oxu-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ServiceStore::~ServiceStore() { Close(); }

// Returns false at the first step that fails, with the reason in `error` if the caller gave one. A
// connection that was already registered by then stays so until Close, which the destructor calls.
bool ServiceStore::Open(const QString& path, QString* error)
{
    // Password hashes and stored messages: the file and its journal are the
    // owner's alone (SQLite gives the journal the database file's mode).
    const bool onDisk = !path.isEmpty() && path != QLatin1String(":memory:");
    if (onDisk && !platform::OwnerOnly::PrepareFile(path, error))
        return false;
    // Registers the connection under m_connection, from where the other methods fetch it. Qt ties
    // a connection to the thread that created it, so the store is to be used from the thread that
    // called Open.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // With a write-ahead log, readers and a writer do not block each other. In that mode
    // synchronous=NORMAL keeps the database consistent after a power loss, though the last commits
    // may be rolled back. An in-memory database keeps its own journal mode, and the results of
    // both statements are not checked.
    Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    // Comes after the journal mode is set, since the switch to WAL is what can bring the -wal and
    // -shm files into being.
    if (onDisk)
        for (const char* suffix : { "-wal", "-shm", "-journal" })
            platform::OwnerOnly::RestrictFile(path + QLatin1String(suffix));
    for (const char* sql : kSchema) {
        if (!Exec(QString::fromLatin1(sql))) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
    }
    // Databases of earlier versions counted failed sign-ins per account only.
    if (!HasColumn(QStringLiteral("login_failures"), QStringLiteral("address"))
        && !Exec(QStringLiteral("ALTER TABLE login_failures ADD COLUMN address TEXT NOT NULL DEFAULT ''"))) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // One of these indexes names the address column, so on an older database this loop would fail
    // if it ran before the column was added.
    for (const char* sql : kIndexes) {
        if (!Exec(QString::fromLatin1(sql))) {
            if (error)
                *error = db.lastError().text();
            return false;
        }
    }
    return true;
}

// table_info gives one row per column with the name at position 1. A table name cannot be bound as
// a value here, so it is put into the text and has to be a fixed name from this code. The result
// is also false when the table does not exist or the statement fails.
bool ServiceStore::HasColumn(const QString& table, const QString& column)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return false;
    while (q.next())
        if (q.value(1).toString() == column)
            return true;
    return false;
}

void ServiceStore::Close()
{
    // Makes a second call, or a call without a successful addDatabase before it, do nothing.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The false keeps Qt from opening the connection just to close it. The block ends the life
        // of this handle before removeDatabase, which warns and leaves queries unusable if a
        // handle is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

// Prepares one statement, binds the values to its question marks in list order and runs it. True
// means that the statement ran, not that it touched a row: an UPDATE or DELETE that matches
// nothing succeeds too. Callers that need to know the difference check first, as RemoveFriend
// does, or read numRowsAffected, as DeletePhone does.
bool ServiceStore::Exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec();
}

// Accepts 1 to 9 ASCII digits; digits of other scripts are refused. Logins are stored and compared
// as text, so 007 and 7 are two different accounts.
bool ServiceStore::ValidLogin(const QString& login)
{
    if (login.isEmpty() || login.size() > 9)
        return false;
    for (QChar c : login)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The password is hashed as UTF-8, so the result depends on its exact code points. Changing the
// algorithm or the encoding would invalidate the stored hashes.
QByteArray ServiceStore::Digest(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(
        QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, HASH_BYTES);
}

// Draws a fresh salt each time, so two accounts with the same password get different hashes. The
// result holds what Matches needs later: salt, iteration count and hash.
ServiceStore::PasswordProof ServiceStore::MakeProof(const QString& password)
{
    PasswordProof p;
    p.salt = QByteArray(SALT_BYTES, Qt::Uninitialized);
    // Four 32-bit words cover the 16 bytes, so nothing of the uninitialized buffer is left in the
    // salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(p.salt.data()), SALT_BYTES / 4);
    p.iterations = PBKDF2_ITERATIONS;
    p.hash = Digest(password, p.salt, p.iterations);
    return p;
}

// Derives the hash again with the salt and count of the proof and compares it with the stored one.
// A count of 0 or less, as from a damaged row, never matches.
bool ServiceStore::Matches(const PasswordProof& proof, const QString& password)
{
    return proof.iterations > 0 && SameBytes(Digest(password, proof.salt, proof.iterations), proof.hash);
}

// Gives nothing both for an unknown id and for a failed query, which CheckPassword treats alike as
// a wrong password.
std::optional<ServiceStore::PasswordProof> ServiceStore::ProofOf(qint64 id)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT salt, hash, iterations FROM accounts WHERE id = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return PasswordProof { q.value(0).toByteArray(), q.value(1).toByteArray(), q.value(2).toInt() };
}

// Writes the three values in one statement, so a hash is never stored with the salt or count of
// another. An unknown id still gives true, as no row has to match.
bool ServiceStore::SetProof(qint64 id, const PasswordProof& p)
{
    return Exec(QStringLiteral("UPDATE accounts SET salt = ?, hash = ?, iterations = ? WHERE id = ?"),
        { p.salt, p.hash, p.iterations, id });
}

// Checks login and password, then inserts the row with a new proof. Returns the new id, or 0 on
// failure; ids start at 1, so 0 is free for that. A login already taken is refused by the UNIQUE
// column, and its message reaches the caller as the SQLite error text. The service_centre flag is
// left at its default of 0.
qint64 ServiceStore::AddAccount(const UserRecord& r, const QString& password, QString* error)
{
    if (!ValidLogin(r.login)) {
        if (error)
            *error = QStringLiteral("a login id is 1 to 9 digits");
        return 0;
    }
    // One byte stays for the terminator of the change-password request.
    constexpr int maxPassword = serviceprotocol::PASSWORD_BYTES - 1;
    // The limit counts UTF-8 bytes and not characters, so a password with accented letters reaches
    // it sooner: é takes two bytes.
    if (password.isEmpty() || password.toUtf8().size() > maxPassword) {
        if (error)
            *error = QStringLiteral("a password is 1 to %1 UTF-8 bytes").arg(maxPassword);
        return 0;
    }
    const PasswordProof proof = MakeProof(password);
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral(
        "INSERT INTO accounts (login, salt, hash, iterations, nickname, country, province, city, email, phone,"
        " cellphone, homepage, intro, picture, age, gender, visibility, privacy, balance, price)"
        " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // The order has to follow the column list of the INSERT, since binding goes by position.
    for (const QVariant& v : QVariantList { r.login, proof.salt, proof.hash, proof.iterations, r.nickname, r.country, r.province, r.city, r.email, r.phone, r.cellphone,
             r.homepage, r.intro, r.picture, r.age, r.gender, r.visibility, r.privacy, r.balance, r.price })
        q.addBindValue(v);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

// The query has to stand on a row whose first 18 columns are those of kUserColumns in that order.
// Columns after them are left to the caller, as Friends does with the group. A NULL column becomes
// an empty string or 0.
UserRecord ServiceStore::ReadUser(const QSqlQuery& q)
{
    UserRecord r;
    r.id = q.value(0).toLongLong();
    r.login = q.value(1).toString();
    r.nickname = q.value(2).toString();
    r.country = q.value(3).toString();
    r.province = q.value(4).toString();
    r.city = q.value(5).toString();
    r.email = q.value(6).toString();
    r.phone = q.value(7).toString();
    r.cellphone = q.value(8).toString();
    r.homepage = q.value(9).toString();
    r.intro = q.value(10).toString();
    r.picture = q.value(11).toInt();
    r.age = q.value(12).toInt();
    r.gender = q.value(13).toInt();
    r.visibility = q.value(14).toInt();
    r.privacy = q.value(15).toInt();
    r.balance = q.value(16).toInt();
    r.price = q.value(17).toInt();
    return r;
}

std::optional<UserRecord> ServiceStore::FindById(qint64 id)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE id = ?").arg(QLatin1String(kUserColumns)));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return ReadUser(q);
}

std::optional<UserRecord> ServiceStore::FindByLogin(const QString& login)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE login = ?").arg(QLatin1String(kUserColumns)));
    q.addBindValue(login);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return ReadUser(q);
}

bool ServiceStore::CheckPassword(qint64 id, const QString& password)
{
    const std::optional<PasswordProof> proof = ProofOf(id);
    return proof && Matches(*proof, password);
}

// Takes a new salt and the current iteration count, so an account with an older count moves to the
// current one when its password changes.
bool ServiceStore::SetPassword(qint64 id, const QString& password) { return SetProof(id, MakeProof(password)); }

// Leaves login, password, visibility, privacy, balance and price alone; these have their own
// setters or never change here. The homepage stands before the phone numbers in this statement,
// unlike in kUserColumns, and the value list follows that order.
bool ServiceStore::UpdateProfile(const UserRecord& r)
{
    return Exec(QStringLiteral("UPDATE accounts SET nickname = ?, country = ?, province = ?, city = ?, email = ?,"
                               " homepage = ?, phone = ?, cellphone = ?, intro = ?, age = ?, gender = ?,"
                               " picture = ? WHERE id = ?"),
        { r.nickname, r.country, r.province, r.city, r.email, r.homepage, r.phone, r.cellphone, r.intro, r.age,
            r.gender, r.picture, r.id });
}

bool ServiceStore::SetPrivacy(qint64 id, int visibility, int privacy)
{
    return Exec(QStringLiteral("UPDATE accounts SET visibility = ?, privacy = ? WHERE id = ?"),
        { visibility, privacy, id });
}

// Stores the given amounts as they are; a caller that wants to add or subtract has to work out the
// new balance first.
bool ServiceStore::SetBalance(qint64 id, int balance, int price)
{
    return Exec(QStringLiteral("UPDATE accounts SET balance = ?, price = ? WHERE id = ?"), { balance, price, id });
}

// The flag is not part of kUserColumns, so records read from the database do not carry it.
// ServiceCentres finds these accounts by it.
bool ServiceStore::SetServiceCentre(qint64 id, bool on)
{
    return Exec(QStringLiteral("UPDATE accounts SET service_centre = ? WHERE id = ?"), { on ? 1 : 0, id });
}

QList<UserRecord> ServiceStore::ServiceCentres(int max)
{
    QList<UserRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT %1 FROM accounts WHERE service_centre = 1 ORDER BY id LIMIT ?")
                  .arg(QLatin1String(kUserColumns)));
    q.addBindValue(max);
    if (q.exec())
        while (q.next())
            out.append(ReadUser(q));
    return out;
}

// Builds the statement from the fields that are set. Login, nickname and email are alternatives,
// while place, gender and age each narrow the result. A login of 12, a nickname of ann and a city
// give visibility <> n AND (login LIKE ? OR nickname LIKE ?) AND city = ?, followed by the limit.
// Hidden accounts never appear, and with no field set the first `max` other accounts by id are
// returned. A failed query gives an empty list.
QList<UserRecord> ServiceStore::Search(const SearchQuery& s, int max)
{
    QString sql = QStringLiteral("SELECT %1 FROM accounts WHERE visibility <> %2")
                      .arg(QLatin1String(kUserColumns))
                      .arg(serviceprotocol::VISIBILITY_HIDDEN);
    // Each condition added to the text appends its value here in the same step, because the
    // question marks are bound in order at the end.
    QVariantList values;
    QStringList keys;
    // Login ids and nicknames match any part, without regard to case
    // (SQLite's LIKE folds ASCII letters); what the user typed is a bound
    // value whose wildcards are escaped, so it only ever matches itself.
    if (!s.login.isEmpty()) {
        keys << QStringLiteral("login LIKE ? ESCAPE '\\'");
        values << ContainsPattern(s.login);
    }
    if (!s.nickname.isEmpty()) {
        keys << QStringLiteral("nickname LIKE ? ESCAPE '\\'");
        values << ContainsPattern(s.nickname);
    }
    if (!s.email.isEmpty()) {
        keys << QStringLiteral("email = ?");
        values << s.email;
    }
    // The brackets are needed because AND binds tighter than OR; without them a matching nickname
    // would bypass the visibility condition and the filters after it.
    if (!keys.isEmpty())
        sql += QStringLiteral(" AND (") + keys.join(QStringLiteral(" OR ")) + u')';
    // The column names come from this fixed list and go into the text; what the user typed is only
    // ever bound.
    const QPair<const char*, QString> places[] = { { "country", s.country }, { "province", s.province },
        { "city", s.city } };
    for (const auto& p : places) {
        if (!p.second.isEmpty()) {
            sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(p.first));
            values << p.second;
        }
    }
    // Any value other than 0 and 1 means that gender does not matter.
    if (s.gender == 0 || s.gender == 1) {
        sql += QStringLiteral(" AND gender = ?");
        values << s.gender;
    }
    // A lower bound of 0 or less and an upper bound of 1000 or more stand for no limit. Both
    // bounds are inclusive.
    if (s.ageLower > 0) {
        sql += QStringLiteral(" AND age >= ?");
        values << s.ageLower;
    }
    if (s.ageUpper < 1000) {
        sql += QStringLiteral(" AND age <= ?");
        values << s.ageUpper;
    }
    sql += QStringLiteral(" ORDER BY id LIMIT ?");
    values << max;
    QList<UserRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (q.exec())
        while (q.next())
            out.append(ReadUser(q));
    return out;
}

void ServiceStore::NoteLoginFailure(const QString& login, const QString& address, qint64 atMs)
{
    Exec(QStringLiteral("INSERT INTO login_failures (login, at, address) VALUES (?, ?, ?)"), { login, atMs, address });
}

// Counts failures of this login from this address at or after sinceMs, up to `max`. The inner
// LIMIT stops the search, so with a max of 5 and 40 matching rows the result is 5 and five rows
// are read. A failed query counts as 0.
int ServiceStore::LoginFailuresSince(const QString& login, const QString& address, qint64 sinceMs, int max)
{
    // Through the index, and no further than the caller needs.
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM login_failures WHERE login = ? AND address = ?"
                             " AND at >= ? LIMIT ?)"));
    q.addBindValue(login);
    q.addBindValue(address);
    q.addBindValue(sinceMs);
    q.addBindValue(max);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

void ServiceStore::ClearLoginFailures(const QString& login, const QString& address)
{
    Exec(QStringLiteral("DELETE FROM login_failures WHERE login = ? AND address = ?"), { login, address });
}

// Deletes at most `max` rows older than beforeMs, so one call stays short however many have piled
// up. A result equal to `max` means that more may be left; 0 also stands for a failed query. A row
// exactly at beforeMs stays, which fits LoginFailuresSince, where the same time still counts.
int ServiceStore::PruneLoginFailures(qint64 beforeMs, int max)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // The limit sits in a subquery because SQLite supports LIMIT directly on a DELETE only when
    // built with that option. The table declares no key of its own, so rows are named by SQLite's
    // rowid.
    q.prepare(QStringLiteral("DELETE FROM login_failures WHERE rowid IN"
                             " (SELECT rowid FROM login_failures WHERE at < ? LIMIT ?)"));
    q.addBindValue(beforeMs);
    q.addBindValue(max);
    return q.exec() ? q.numRowsAffected() : 0;
}

qint64 ServiceStore::LoginFailureRows()
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM login_failures")) && q.next() ? q.value(0).toLongLong() : 0;
}

bool ServiceStore::SignedInFrom(const QString& login, const QString& address)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT 1 FROM sign_in_addresses WHERE login = ? AND address = ?"));
    q.addBindValue(login);
    q.addBindValue(address);
    return q.exec() && q.next();
}

void ServiceStore::NoteSignInAddress(const QString& login, const QString& address, qint64 atMs)
{
    // Login and address form the key, so a repeated sign-in replaces the row and renews its time
    // instead of adding another.
    Exec(QStringLiteral("INSERT OR REPLACE INTO sign_in_addresses (login, address, at) VALUES (?, ?, ?)"),
        { login, address, atMs });
    // The latest few per account.
    Exec(QStringLiteral("DELETE FROM sign_in_addresses WHERE login = ? AND address NOT IN"
                        " (SELECT address FROM sign_in_addresses WHERE login = ? ORDER BY at DESC LIMIT ?)"),
        { login, login, SIGN_IN_ADDRESSES_PER_ACCOUNT });
}

// Lists the friends of one owner by account id, each with the group the owner put them in. The
// join leaves out a friendship whose account no longer exists, whereas FriendCount and FriendIds
// read the friends table alone.
QList<UserRecord> ServiceStore::Friends(qint64 owner)
{
    QList<UserRecord> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT a.id, a.login, a.nickname, a.country, a.province, a.city, a.email, a.phone,"
                             " a.cellphone, a.homepage, a.intro, a.picture, a.age, a.gender, a.visibility, a.privacy,"
                             " a.balance, a.price, f.grp FROM friends f JOIN accounts a ON a.id = f.friend"
                             " WHERE f.owner = ? ORDER BY a.id"));
    q.addBindValue(owner);
    if (q.exec()) {
        while (q.next()) {
            UserRecord r = ReadUser(q);
            // Position 18 is f.grp, right after the 18 columns that ReadUser takes.
            r.group = q.value(18).toInt();
            out.append(r);
        }
    }
    return out;
}

// Group numbers of friends have to be 0 or more, since FriendGroup answers -1 when there is no
// friendship or the query fails.
bool ServiceStore::IsFriend(qint64 owner, qint64 other) { return FriendGroup(owner, other) >= 0; }

QSet<qint64> ServiceStore::FriendIds(qint64 owner)
{
    QSet<qint64> ids;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT friend FROM friends WHERE owner = ?"));
    q.addBindValue(owner);
    if (q.exec())
        while (q.next())
            ids.insert(q.value(0).toLongLong());
    return ids;
}

int ServiceStore::FriendGroup(qint64 owner, qint64 other)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT grp FROM friends WHERE owner = ? AND friend = ?"));
    q.addBindValue(owner);
    q.addBindValue(other);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Stores one direction only; a mutual friendship takes a second call with the ids swapped. Adding
// the same pair again fails on the primary key and leaves the old group in place.
bool ServiceStore::AddFriend(qint64 owner, qint64 other, int group)
{
    return Exec(QStringLiteral("INSERT INTO friends (owner, friend, grp) VALUES (?, ?, ?)"), { owner, other, group });
}

int ServiceStore::FriendCount(qint64 owner)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM friends WHERE owner = ?"));
    q.addBindValue(owner);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

bool ServiceStore::RemoveFriend(qint64 owner, qint64 other)
{
    // Exec would report success for a DELETE that finds nothing, so this check is what lets the
    // caller learn that there was no friendship. The opposite direction is not touched.
    if (!IsFriend(owner, other))
        return false;
    return Exec(QStringLiteral("DELETE FROM friends WHERE owner = ? AND friend = ?"), { owner, other });
}

bool ServiceStore::MoveFriend(qint64 owner, qint64 other, int group)
{
    return Exec(QStringLiteral("UPDATE friends SET grp = ? WHERE owner = ? AND friend = ?"), { group, owner, other });
}

QList<QPair<int, QString>> ServiceStore::Groups(qint64 owner)
{
    QList<QPair<int, QString>> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT idx, name FROM groups WHERE owner = ? ORDER BY idx"));
    q.addBindValue(owner);
    if (q.exec())
        while (q.next())
            out.append({ q.value(0).toInt(), q.value(1).toString() });
    return out;
}

// Counts the stored groups; the default group has no row and is not included.
int ServiceStore::GroupCount(qint64 owner) { return int(Groups(owner).size()); }

// The default group exists for each owner without a row in the table, so it is answered before the
// query.
bool ServiceStore::HasGroup(qint64 owner, int index)
{
    if (index == serviceprotocol::DEFAULT_GROUP)
        return true;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT 1 FROM groups WHERE owner = ? AND idx = ?"));
    q.addBindValue(owner);
    q.addBindValue(index);
    return q.exec() && q.next();
}

// Takes the lowest free number and returns it, or -1 if the insert fails. Groups come sorted by
// number, so the first one that differs from the expected number marks a gap. With first, first+1
// and first+3 in use, where first is FIRST_CUSTOM_GROUP, the loop stops at the third and returns
// first+2.
int ServiceStore::CreateGroup(qint64 owner, const QString& name)
{
    int index = FIRST_CUSTOM_GROUP;
    for (const auto& g : Groups(owner)) {
        if (g.first != index)
            break;
        ++index;
    }
    if (!Exec(QStringLiteral("INSERT INTO groups (owner, idx, name) VALUES (?, ?, ?)"), { owner, index, name }))
        return -1;
    return index;
}

// Moves the group's friends to group 0 and removes the group, both or neither. The move matters
// because CreateGroup hands out freed numbers again: friends left behind would turn up in the next
// group that gets this number. Built-in groups and unknown numbers are refused.
bool ServiceStore::DeleteGroup(qint64 owner, int index)
{
    if (index < FIRST_CUSTOM_GROUP || !HasGroup(owner, index))
        return false;
    // Exec fetches the same connection by name, so its statements run inside the transaction begun
    // on this handle.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    db.transaction();
    const bool ok = Exec(QStringLiteral("UPDATE friends SET grp = 0 WHERE owner = ? AND grp = ?"), { owner, index })
        && Exec(QStringLiteral("DELETE FROM groups WHERE owner = ? AND idx = ?"), { owner, index });
    if (ok)
        db.commit();
    else
        db.rollback();
    return ok;
}

bool ServiceStore::RenameGroup(qint64 owner, int index, const QString& name)
{
    if (index < FIRST_CUSTOM_GROUP || !HasGroup(owner, index))
        return false;
    return Exec(QStringLiteral("UPDATE groups SET name = ? WHERE owner = ? AND idx = ?"), { name, owner, index });
}

QList<PhoneItem> ServiceStore::PhoneBook(qint64 owner)
{
    QList<PhoneItem> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT idx, name, number, country_key, country_code, code FROM phonebook"
                             " WHERE owner = ? ORDER BY idx"));
    q.addBindValue(owner);
    if (q.exec()) {
        while (q.next()) {
            PhoneItem p;
            p.index = q.value(0).toInt();
            p.name = q.value(1).toString();
            p.number = q.value(2).toString();
            p.countryKey = q.value(3).toString();
            p.countryCode = q.value(4).toString();
            p.code = q.value(5).toInt();
            out.append(p);
        }
    }
    return out;
}

int ServiceStore::PhoneCount(qint64 owner) { return int(PhoneBook(owner).size()); }

// Returns the number given to the new entry, or -1 on failure. The number in `p` is ignored.
int ServiceStore::AddPhone(qint64 owner, const PhoneItem& p)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // One above the highest number in use: 1 for an empty phone book, 6 after 1, 2 and 5. Unlike
    // with groups, gaps are not filled.
    q.prepare(QStringLiteral("SELECT COALESCE(MAX(idx), 0) + 1 FROM phonebook WHERE owner = ?"));
    q.addBindValue(owner);
    if (!q.exec() || !q.next())
        return -1;
    const int index = q.value(0).toInt();
    if (!Exec(QStringLiteral("INSERT INTO phonebook (owner, idx, name, number, country_key, country_code, code)"
                             " VALUES (?, ?, ?, ?, ?, ?, ?)"),
            { owner, index, p.name, p.number, p.countryKey, p.countryCode, p.code }))
        return -1;
    return index;
}

bool ServiceStore::DeletePhone(qint64 owner, int index)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("DELETE FROM phonebook WHERE owner = ? AND idx = ?"));
    q.addBindValue(owner);
    q.addBindValue(index);
    return q.exec() && q.numRowsAffected() > 0;
}

// The owner and p.index select the entry to overwrite. SQLite counts a matched row as affected
// even if its values stay the same, so false means that the entry does not exist or the statement
// failed.
bool ServiceStore::ReplacePhone(qint64 owner, const PhoneItem& p)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("UPDATE phonebook SET name = ?, number = ?, country_key = ?, country_code = ?,"
                             " code = ? WHERE owner = ? AND idx = ?"));
    for (const QVariant& v : QVariantList { p.name, p.number, p.countryKey, p.countryCode, p.code, owner, p.index })
        q.addBindValue(v);
    return q.exec() && q.numRowsAffected() > 0;
}

// Counts a receiver's stored rows in one pass. In SQLite a comparison yields 0 or 1, so SUM over
// it counts the matches. With rows from senders 7, 7, 9, 9 and 12, friend 7 alone and `sender` 9,
// the result is 2 from the sender, 2 from friends and 3 from strangers; the sender's own rows are
// also part of one of the last two.
ServiceStore::StoredCounts ServiceStore::CountStored(const QString& table, qint64 receiver, qint64 sender)
{
    // The table name is one of ours, never a caller's text.
    QSqlQuery q(QSqlDatabase::database(m_connection));
    // SUM over no rows is NULL, hence the COALESCE. The values are bound in the order of the
    // question marks in the text: sender, receiver as the owner of friends, receiver of the rows.
    q.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(sender = ?), 0), COALESCE(SUM(sender IN"
                             " (SELECT friend FROM friends WHERE owner = ?)), 0) FROM %1 WHERE receiver = ?")
                  .arg(table));
    q.addBindValue(sender);
    q.addBindValue(receiver);
    q.addBindValue(receiver);
    StoredCounts c;
    if (!q.exec() || !q.next())
        return c;
    const int total = q.value(0).toInt();
    c.fromSender = q.value(1).toInt();
    c.fromFriends = q.value(2).toInt();
    c.fromStrangers = total - c.fromFriends;
    return c;
}

// Deletes the listed rows in one transaction, so a failure leaves all of them stored. The receiver
// in the condition keeps an id that belongs to someone else from being deleted. Ids that match
// nothing are no error, and an empty list succeeds. SQLite does not nest transactions, so this
// cannot be called inside another one.
bool ServiceStore::DeleteRows(const QString& table, qint64 receiver, const QList<qint64>& rowIds)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return false;
    for (qint64 id : rowIds) {
        if (!Exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND receiver = ?").arg(table), { id, receiver })) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

ServiceStore::StoredCounts ServiceStore::OfflineCounts(qint64 receiver, qint64 sender)
{
    return CountStored(QStringLiteral("offline_messages"), receiver, sender);
}

bool ServiceStore::StoreOffline(qint64 receiver, const OfflineMessage& m)
{
    return Exec(QStringLiteral("INSERT INTO offline_messages (receiver, chat_id, receivers, receiver_count, time,"
                               " sender, text) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        { receiver, m.chatId, m.receivers, m.receiverCount, m.time, m.sender, m.text });
}

// Picks one sender, then returns messages of one chat from that sender, oldest first, bounded by
// `max` rows and `textBytes` of text. `friends` chooses between senders who are the receiver's
// friends and those who are not. Nothing is deleted: the caller passes the rowId values to
// DeleteOffline, and until then the same rows can be returned again.
QList<OfflineMessage> ServiceStore::OfflineChat(qint64 receiver, int max, qint64 after, int textBytes, bool friends)
{
    QList<OfflineMessage> out;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // The next sender of the class with something stored, through the
    // receiver's index.
    qint64 sender = 0;
    // Looks for the next sender id above `after`, then starts again from the lowest, so that
    // passing the last sender served gives each one a turn. With senders 3, 8 and 12 stored, an
    // `after` of 8 finds 12, and an `after` of 12 finds nothing in the first round and 3 in the
    // second.
    for (const qint64 from : { after, qint64(0) }) {
        QSqlQuery next(db);
        next.prepare(QStringLiteral("SELECT sender FROM offline_messages WHERE receiver = ? AND sender > ?"
                                    " AND sender %1 IN (SELECT friend FROM friends WHERE owner = ?)"
                                    " ORDER BY sender LIMIT 1")
                         .arg(friends ? QString() : QStringLiteral("NOT")));
        next.addBindValue(receiver);
        next.addBindValue(from);
        next.addBindValue(receiver);
        if (next.exec() && next.next()) {
            sender = next.value(0).toLongLong();
            break;
        }
    }
    // The search asks for ids above 0, so 0 is free to mean that no sender of this class has
    // anything stored.
    if (sender == 0)
        return out;
    // The sender's oldest message decides which chat is returned. Messages of the sender's other
    // chats wait until this one's have been deleted.
    QSqlQuery first(db);
    first.prepare(QStringLiteral("SELECT chat_id FROM offline_messages WHERE receiver = ? AND sender = ?"
                                 " ORDER BY id LIMIT 1"));
    first.addBindValue(receiver);
    first.addBindValue(sender);
    if (!first.exec() || !first.next())
        return out;
    const int chatId = first.value(0).toInt();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT id, chat_id, receivers, receiver_count, time, sender, text FROM offline_messages"
                             " WHERE receiver = ? AND sender = ? AND chat_id = ? ORDER BY id LIMIT ?"));
    q.addBindValue(receiver);
    q.addBindValue(sender);
    q.addBindValue(chatId);
    q.addBindValue(max);
    if (!q.exec())
        return out;
    qint64 bytes = 0;
    while (q.next()) {
        OfflineMessage m;
        m.rowId = q.value(0).toLongLong();
        m.chatId = q.value(1).toInt();
        m.receivers = q.value(2).toByteArray();
        m.receiverCount = q.value(3).toInt();
        m.time = q.value(4).toString();
        m.sender = q.value(5).toLongLong();
        m.text = q.value(6).toString();
        // Measured as UTF-8, which can be longer than the number of characters.
        bytes += m.text.toUtf8().size();
        // The first message is taken whatever its size, or one larger than the limit would never
        // be delivered and would hold up those behind it. With a limit of 1000, sizes 400, 500 and
        // 300 add up to 400, 900 and 1200, so two are returned. Stopping here instead of skipping
        // keeps the order unbroken.
        if (!out.isEmpty() && bytes > textBytes)
            break;
        out.append(m);
    }
    return out;
}

bool ServiceStore::DeleteOffline(qint64 receiver, const QList<qint64>& rowIds)
{
    return DeleteRows(QStringLiteral("offline_messages"), receiver, rowIds);
}

ServiceStore::StoredCounts ServiceStore::VerifyCounts(qint64 receiver, qint64 sender)
{
    return CountStored(QStringLiteral("verify_messages"), receiver, sender);
}

bool ServiceStore::StoreVerify(qint64 receiver, const VerifyMessage& m)
{
    return Exec(QStringLiteral("INSERT INTO verify_messages (receiver, time, text, type, sender) VALUES (?, ?, ?, ?, ?)"),
        { receiver, m.time, m.text, m.type, m.sender });
}

// Returns the oldest `max` requests in the order they were stored. They stay in the table until
// DeleteVerify is called with their rowId values, so a second call before that returns the same
// ones.
QList<VerifyMessage> ServiceStore::VerifyBatch(qint64 receiver, int max)
{
    QList<VerifyMessage> out;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT id, time, text, type, sender FROM verify_messages WHERE receiver = ?"
                             " ORDER BY id LIMIT ?"));
    q.addBindValue(receiver);
    q.addBindValue(max);
    if (!q.exec())
        return out;
    while (q.next()) {
        VerifyMessage m;
        m.rowId = q.value(0).toLongLong();
        m.time = q.value(1).toString();
        m.text = q.value(2).toString();
        m.type = q.value(3).toInt();
        m.sender = q.value(4).toLongLong();
        out.append(m);
    }
    return out;
}

bool ServiceStore::DeleteVerify(qint64 receiver, const QList<qint64>& rowIds)
{
    return DeleteRows(QStringLiteral("verify_messages"), receiver, rowIds);
}

// The fallback serves for a missing key and for a failed query alike; a key stored with an empty
// value returns that value.
QString ServiceStore::Setting(const QString& key, const QString& fallback)
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : fallback;
}

bool ServiceStore::SetSetting(const QString& key, const QString& value)
{
    return Exec(QStringLiteral("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)"), { key, value });
}

// Loads settings, then accounts with their groups and phone books, then friendships, which need
// both accounts to exist. Loading stops at the first bad account, phone-book entry or friendship.
// No transaction spans the load, so what was stored before that point stays.
bool ServiceStore::LoadSeed(const QString& path, QString* error)
{
    QFile f(path);
    // The size is checked before readAll, so a file above 16 MiB is refused without being read
    // into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 16 * 1024 * 1024) {
        if (error)
            *error = QStringLiteral("cannot read the seed file ") + path;
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("the seed is not a JSON object: ") + pe.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonObject settings = root.value(QStringLiteral("settings")).toObject();
    // Settings are overwritten at each load, unlike accounts. Values have to be JSON strings,
    // since toString gives an empty string for numbers and booleans.
    for (auto it = settings.begin(); it != settings.end(); ++it)
        SetSetting(it.key(), it.value().toString());
    for (const QJsonValue& v : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject a = v.toObject();
        UserRecord r;
        r.login = a.value(QStringLiteral("login")).toString();
        if (FindByLogin(r.login))
            continue; // seeds are loaded once; a second load keeps what exists
        r.nickname = a.value(QStringLiteral("nickname")).toString();
        r.country = a.value(QStringLiteral("country")).toString();
        r.province = a.value(QStringLiteral("province")).toString();
        r.city = a.value(QStringLiteral("city")).toString();
        r.email = a.value(QStringLiteral("email")).toString();
        r.phone = a.value(QStringLiteral("phone")).toString();
        r.cellphone = a.value(QStringLiteral("cellphone")).toString();
        r.homepage = a.value(QStringLiteral("homepage")).toString();
        r.intro = a.value(QStringLiteral("intro")).toString();
        r.picture = a.value(QStringLiteral("picture")).toInt();
        r.age = a.value(QStringLiteral("age")).toInt();
        r.gender = a.value(QStringLiteral("gender")).toInt();
        r.visibility = a.value(QStringLiteral("visibility")).toInt();
        r.privacy = a.value(QStringLiteral("privacy")).toInt();
        r.balance = a.value(QStringLiteral("balance")).toInt();
        // A missing price becomes -1, while the other missing numbers become 0.
        r.price = a.value(QStringLiteral("price")).toInt(-1);
        QString why;
        // A missing or malformed login or password is caught by the checks in AddAccount and ends
        // the load with its message.
        const qint64 id = AddAccount(r, a.value(QStringLiteral("password")).toString(), &why);
        if (id <= 0) {
            if (error)
                *error = QStringLiteral("account %1: %2").arg(r.login, why);
            return false;
        }
        if (a.value(QStringLiteral("serviceCentre")).toBool())
            SetServiceCentre(id, true);
        // New accounts have no groups, so these are numbered from FIRST_CUSTOM_GROUP in the order
        // listed. The "group" of a friendship further down refers to these numbers.
        for (const QJsonValue& g : a.value(QStringLiteral("groups")).toArray())
            CreateGroup(id, g.toString());
        for (const QJsonValue& p : a.value(QStringLiteral("phonebook")).toArray()) {
            const QJsonObject entry = p.toObject();
            PhoneItem item;
            item.name = entry.value(QStringLiteral("name")).toString();
            item.number = entry.value(QStringLiteral("number")).toString();
            item.countryKey = entry.value(QStringLiteral("countryKey")).toString();
            item.countryCode = entry.value(QStringLiteral("countryCode")).toString();
            item.code = entry.value(QStringLiteral("code")).toInt();
            if (item.number.isEmpty() || AddPhone(id, item) <= 0) {
                if (error)
                    *error = QStringLiteral("account %1: a phone-book entry cannot be stored (it needs a number)").arg(r.login);
                return false;
            }
        }
    }
    for (const QJsonValue& v : root.value(QStringLiteral("friends")).toArray()) {
        const QJsonObject fr = v.toObject();
        const auto owner = FindByLogin(fr.value(QStringLiteral("owner")).toString());
        const auto other = FindByLogin(fr.value(QStringLiteral("friend")).toString());
        // A friendship of an account with itself is refused here too, under the same message.
        if (!owner || !other || owner->id == other->id) {
            if (error)
                *error = QStringLiteral("a friendship names an unknown account");
            return false;
        }
        const int group = fr.value(QStringLiteral("group")).toInt();
        // The check for an existing friendship keeps its group on a second load. A group the owner
        // does not have is replaced by 0.
        if (!IsFriend(owner->id, other->id))
            AddFriend(owner->id, other->id, HasGroup(owner->id, group) ? group : 0);
        // A friendship counts as mutual unless the seed says false. The opposite direction goes
        // into group 0, because the given number belongs to the owner's groups and not to the
        // friend's.
        if (fr.value(QStringLiteral("mutual")).toBool(true) && !IsFriend(other->id, owner->id))
            AddFriend(other->id, owner->id, 0);
    }
    return true;
}
