/*
 * Opens the account's SQLite database, brings its tables up to the built-in list and runs a few
 * deletes and a bulk store on it. The functions meet through Qt's default connection, which Open
 * registers and Close removes. Open vets the path, narrows the permissions, connects, sets the
 * journal mode, creates tables and then the index, and that order matters. Changes that span
 * several statements go through a transaction, so a failure leaves the earlier state in place.
 */
#include "client/bridge/userdatabase.h"

#include "client/shell/commonlog.h"
#include "platform/owneronly.h"
#include "platform/wintext.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// One table of the schema; CreateStatement joins name and columns into SQL.
struct TableDef
{
    const char* name;
    // Leaves out the id column, which CreateStatement puts in front.
    const char* columns;
    // True for the tables CreateBaseTables makes in a first transaction of their own; the others
    // are left to CreateMissingTables.
    bool base;
};

// A table added here also appears in existing files at their next Open. A column added to an entry
// does not: present tables are recognised by name alone and left as they are.
const TableDef kTables[] = {
    {"base_chat_history",
     "chat_participant_loginid varchar(32), sender_avatar_index integer, sender_nickname varchar(32), "
     "sender_loginid varchar(32), sender_globalid_unittype integer, sender_globalid_clusterid integer, "
     "sender_globalid_unitid integer, receiver_avatar_index integer, receiver_nickname varchar(32), "
     "receiver_loginid varchar(32), receiver_globalid_unittype integer, receiver_globalid_clusterid integer, "
     "receiver_globalid_unitid integer, datetime varchar(20), font varchar(20), color varchar(20), "
     "plain_msg text, msg text",
     true},
    {"base_group_info", "group_index integer, group_name varchar(32), group_desp text", true},
    {"base_friend_info",
     "friend_status integer, friend_pictureindex integer, friend_loginid varchar(32), "
     "friend_nickname varchar(32), friend_country varchar(32), friend_province varchar(32), "
     "friend_city varchar(32), friend_email varchar(32), friend_phone varchar(32), "
     "friend_cellphone varchar(32), friend_homepage varchar(32), friend_content text, friend_age integer, "
     "friend_gender integer, friend_group_index integer, friend_globalid_unittype integer, "
     "friend_globalid_clusterid integer, friend_globalid_unitid integer",
     true},
    {"base_friend_memo_info",
     "friend_globalid_unittype integer, friend_globalid_clusterid integer, friend_globalid_unitid integer, "
     "friend_memo_nickname varchar(32), friend_memo_realname varchar(32), friend_memo_address varchar(32), "
     "friend_memo_email varchar(32), friend_memo_phone varchar(32), friend_memo_cellphone varchar(32), "
     "friend_memo text",
     true},
    {"phone_book",
     "phone_index integer, phone_name varchar(32), country_code varchar(20), phone_number varchar(32), "
     "code varchar(20)",
     false},
    {"recent_contact",
     "loginid integer, nickname varchar(32), content text, picture_index integer, globalid_unittype integer, "
     "globalid_clusterid integer, globalid_unitid integer",
     false},
    {"call_records",
     "type integer, startdatetime varchar(32), duration varchar(20), loginid varchar(32), "
     "nickname varchar(32), globalid_unittype integer, globalid_clusterid integer, globalid_unitid integer",
     false},
    {"system_broadcast", "plain_content text, content text", false},
    {"current_user_info",
     "loginid varchar(32), nickname varchar(32), country varchar(32), province varchar(32), city varchar(32), "
     "email varchar(32), phone varchar(32), cellphone varchar(32), homepage varchar(32), content text, "
     "pictureindex integer, age integer, gender integer, globalid_unittype integer, "
     "globalid_clusterid integer, globalid_unitid integer",
     false},
    {"missed_calls",
     "user_loginid varchar(32), user_nickname varchar(32), picture_index integer, globalid_unittype integer, "
     "globalid_clusterid integer, globalid_unitid integer, incoming_times integer, "
     "latestcall_datetime varchar(32)",
     false},
    {"stranger",
     "stranger_status integer, stranger_pictureindex integer, stranger_loginid varchar(32), "
     "stranger_nickname varchar(32), stranger_country varchar(32), stranger_province varchar(32), "
     "stranger_city varchar(32), stranger_email varchar(32), stranger_phone varchar(32), "
     "stranger_cellphone varchar(32), stranger_homepage varchar(32), stranger_content text, "
     "stranger_age integer, stranger_gender integer, stranger_globalid_unittype integer, "
     "stranger_globalid_clusterid integer, stranger_globalid_unitid integer",
     false},
};

// The values are positional: the id, then the columns of base_group_info in table order. 'My
// Friends' thus has id 1 but group_index 0, so the two numbers must not be mixed up.
const char* const kSeedRows[] = {
    "insert into base_group_info values(0, 1, 'Service Center', '')",
    "insert into base_group_info values(1, 0, 'My Friends', '')",
};

void LogSqlError(const QSqlQuery& query)
{
    // The named string owns the buffer that utf16() points into and has to live until the log call
    // returns.
    const QString text = query.lastError().text();
    WriteCommonLog(nullptr, 1000, u"User database statement failed: %s",
                   reinterpret_cast<const char16_t*>(text.utf16()));
}

// Runs `work` between begin and commit; any failure rolls everything back.
template <typename Work>
bool InTransaction(Work work)
{
    // The callers keep their QSqlQuery inside `work`, so it is destroyed before the commit or
    // rollback.
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen() || !db.transaction())
        return false;
    // A failed commit can leave the transaction open, so it is rolled back just like failed work.
    if (!work() || !db.commit()) {
        db.rollback();
        return false;
    }
    return true;
}

// The seed rows go in with the creation of the group table, inside the caller's transaction: the
// table is not committed without them, and a table already present is not seeded again.
bool ExecCreate(QSqlQuery& query, const QString& table, const QString& statement)
{
    if (!query.exec(statement)) {
        LogSqlError(query);
        return false;
    }
    if (table == QLatin1String("base_group_info")) {
        for (const char* seed : kSeedRows) {
            if (!query.exec(QString::fromLatin1(seed))) {
                LogSqlError(query);
                return false;
            }
        }
    }
    return true;
}

} // namespace

QStringList UserDatabase::AllTableNames()
{
    QStringList names;
    for (const TableDef& t : kTables)
        names << QString::fromLatin1(t.name);
    return names;
}

QString UserDatabase::CreateStatement(const QString& table)
{
    // For "system_broadcast" this gives "create table system_broadcast (id integer primary key
    // autoincrement, plain_content text, content text)". A name outside the list gives an empty
    // string.
    for (const TableDef& t : kTables) {
        if (table == QLatin1String(t.name))
            return QStringLiteral("create table %1 (id integer primary key autoincrement, %2)")
                .arg(table, QString::fromLatin1(t.columns));
    }
    return {};
}

bool UserDatabase::Open(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Noted before connecting, because SQLite creates a missing file and the choice between new
    // and existing would be lost.
    const bool existed = info.exists();
    // A connection left from a failed open is replaced, not duplicated.
    Close();
    // Only a regular file of the account's own folder is a database, and so
    // are its log files: SQLite would take a fifo or a device for one and
    // fail at each statement with no clear reason, and would write the
    // history through a link to wherever it points.
    const auto foreign = [](const QFileInfo& f) { return f.isSymLink() || (f.exists() && !f.isFile()); };
    // A missing file passes, since it is about to be created. A link is tested for separately
    // because QFileInfo::exists follows it and reports false when the target is gone.
    bool refused = foreign(info);
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        refused = refused || foreign(QFileInfo(path + QLatin1String(suffix)));
    if (refused) {
        WriteCommonLog(nullptr, 1000, u"User database cannot be opened: not a regular file");
        return false;
    }
    // The chat history is the owner's alone. The database's log files take
    // the file's permissions when they are made; older ones are narrowed.
    if (!platform::OwnerOnly::PrepareFile(path))
        WriteCommonLog(nullptr, 1000, u"User database cannot be made owner-only");
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        platform::OwnerOnly::RestrictFile(path + QLatin1String(suffix));
    // Without a name this registers the default connection, the one that each QSqlQuery() and
    // QSqlDatabase::database() here picks up.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(path);
    // After a failure the connection stays registered but closed: IsOpen reports false, and the
    // next Open or Close removes it.
    if (!db.open()) {
        const QString text = db.lastError().text();
        WriteCommonLog(nullptr, 1000, u"User database cannot be opened: %s",
                       reinterpret_cast<const char16_t*>(text.utf16()));
        return false;
    }
    // Has to come before the tables are created, as SQLite cannot switch to the write-ahead log
    // inside a transaction.
    UseWriteAheadLog();
    // A file left empty by a first login that never finished is treated as
    // new, so the account gets its tables after all.
    const bool ok = (!existed || TableNames().isEmpty()) ? CreateBaseTables() : CreateMissingTables();
    // The index needs the chat table, so it follows table creation, and its failure does not
    // change the result. A false result here still leaves the connection open.
    CreateChatHistoryIndex();
    return ok;
}

void UserDatabase::UseWriteAheadLog()
{
    // A committed row is in the log file before the statement returns, so a
    // killed program loses none; the log is synced at its checkpoints, not
    // at every commit, so a chat record costs no sync of its own. The mode
    // stays with the file; the tables and rows are untouched by it.
    QSqlQuery query;
    if (!query.exec(QStringLiteral("pragma journal_mode=WAL")) || !query.next()
        || query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        // The file works as before in its old mode (for example on a file
        // system without shared memory for the log's index).
        WriteCommonLog(nullptr, 1000, u"User database stays in its journal mode");
        return;
    }
    query.finish();
    // Reached only in write-ahead mode, where NORMAL cannot corrupt the file on a power cut.
    // Unlike the journal mode, this setting belongs to the connection and is made again at each
    // Open.
    if (!query.exec(QStringLiteral("pragma synchronous=NORMAL")))
        LogSqlError(query);
}

void UserDatabase::CreateChatHistoryIndex()
{
    // Counting and paging one contact's records walk the records of that
    // contact in id order instead of the whole table. An index is no table:
    // the table list and the rows stay as they are.
    if (!TableNames().contains(QStringLiteral("base_chat_history")))
        return;
    QSqlQuery query;
    // "if not exists" lets this run at each Open. Entries with the same login id are kept in rowid
    // order, and the rowid is the table's id column.
    if (!query.exec(QStringLiteral("create index if not exists %1 on base_chat_history (chat_participant_loginid)")
                        .arg(QLatin1String(ChatHistoryIndex))))
        LogSqlError(query);
}

bool UserDatabase::CreateBaseTables()
{
    // If one base table fails, all of them are rolled back.
    const bool ok = InTransaction([] {
        QSqlQuery query;
        for (const TableDef& t : kTables) {
            if (!t.base)
                continue;
            const QString name = QString::fromLatin1(t.name);
            if (!ExecCreate(query, name, CreateStatement(name)))
                return false;
        }
        return true;
    });
    // CreateMissingTables stands first so that it runs even when ok is false; it then tries the
    // base tables again, but the result stays false.
    return CreateMissingTables() && ok;
}

bool UserDatabase::CreateMissingTables()
{
    // Read once before the transaction, which works because each name occurs once in kTables. With
    // nothing missing, an empty transaction is committed and the result is true.
    const QStringList present = TableNames();
    return InTransaction([&present] {
        QSqlQuery query;
        for (const TableDef& t : kTables) {
            const QString name = QString::fromLatin1(t.name);
            if (present.contains(name, Qt::CaseSensitive))
                continue;
            if (!ExecCreate(query, name, CreateStatement(name)))
                return false;
        }
        return true;
    });
}

QStringList UserDatabase::TableNames()
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isValid())
        return {};
    QStringList names = db.tables(QSql::Tables);
    // SQLite makes this table itself for autoincrement ids. Left in, it could make a file without
    // tables of ours look filled to the check in Open.
    names.removeAll(QStringLiteral("sqlite_sequence"));
    return names;
}

void UserDatabase::Close()
{
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The false keeps Qt from opening a closed connection just to close it. The inner block
        // destroys this handle before removeDatabase, which needs the connection out of use;
        // callers must not keep a query alive across Close either.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool UserDatabase::IsOpen()
{
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    // Without the false argument, database() would open a closed connection and the question would
    // change its own answer.
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

// The three numbers together identify the stranger. True means the statement ran, even if no row
// matched.
bool UserDatabase::DeleteStranger(int unitType, int clusterId, int unitId)
{
    if (!IsOpen())
        return false;
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from stranger where stranger_globalid_unittype=? and "
                                 "stranger_globalid_clusterid=? and stranger_globalid_unitid=?"));
    query.addBindValue(unitType);
    query.addBindValue(clusterId);
    query.addBindValue(unitId);
    return query.exec();
}

bool UserDatabase::DeleteChatHistoryWith(const QString& loginId)
{
    if (!IsOpen())
        return false;
    QSqlQuery query;
    // The column names the contact of the conversation, so sent and received records go together.
    // The index from CreateChatHistoryIndex serves this condition.
    query.prepare(QStringLiteral("delete from base_chat_history where chat_participant_loginid=?"));
    query.addBindValue(loginId);
    return query.exec();
}

// Replaces the whole table with the given list; an empty list leaves it empty and returns true.
bool UserDatabase::StoreFriends(const CFriendInfoArray& friends)
{
    if (!IsOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database();
    // The delete and the inserts share one transaction, so a failure halfway brings the previous
    // list back.
    if (!db.transaction())
        return false;
    QSqlQuery clear;
    bool ok = clear.exec(QStringLiteral("delete from base_friend_info"));
    QSqlQuery insert;
    // Prepared once and run per friend. The id is left out, so SQLite assigns it and does not
    // reuse old ones: storing three friends twice in a new table gives ids 1 to 3, then 4 to 6.
    // Nothing should refer to these ids across stores.
    ok = ok
        && insert.prepare(QStringLiteral(
            "insert into base_friend_info (friend_status, friend_pictureindex, friend_loginid, friend_nickname, "
            "friend_country, friend_province, friend_city, friend_email, friend_phone, friend_cellphone, "
            "friend_homepage, friend_content, friend_age, friend_gender, friend_group_index, "
            "friend_globalid_unittype, friend_globalid_clusterid, friend_globalid_unitid) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (const StructFriendInfo& f : friends) {
        if (!ok)
            break;
        // Binding is by position and starts over after each exec, so these 18 calls must keep the
        // order and number of the columns above.
        insert.addBindValue(f.nStatus);
        insert.addBindValue(f.nPictureIndex);
        insert.addBindValue(platform::FromWide(f.szLoginID, LOGIN_ID_LEN));
        insert.addBindValue(platform::FromWide(f.szNickName, NICKNAME_LEN));
        insert.addBindValue(platform::FromWide(f.szCountry, AREA_LEN));
        insert.addBindValue(platform::FromWide(f.szProvince, AREA_LEN));
        insert.addBindValue(platform::FromWide(f.szCity, AREA_LEN));
        insert.addBindValue(platform::FromWide(f.szEmail, LONG_FIELD_LEN));
        insert.addBindValue(platform::FromWide(f.szPhone, LONG_FIELD_LEN));
        insert.addBindValue(platform::FromWide(f.szCellphone, LONG_FIELD_LEN));
        insert.addBindValue(platform::FromWide(f.szHomepage, LONG_FIELD_LEN));
        insert.addBindValue(platform::FromWide(f.szIntro, INTRO_LEN));
        insert.addBindValue(f.nAge);
        insert.addBindValue(f.nGender);
        insert.addBindValue(f.nGroupIndex);
        insert.addBindValue(f.globalID.nUnitType);
        insert.addBindValue(f.globalID.nClusterId);
        insert.addBindValue(f.globalID.nUnitID);
        ok = insert.exec();
    }
    // A failed commit falls through to the same rollback as a failed insert.
    if (ok && db.commit())
        return true;
    db.rollback();
    WriteCommonLog(nullptr, 1000, u"Friend table not written");
    return false;
}
