/*
 * Drives UserDatabase against real SQLite files in a temporary folder: the schema and seed rows of
 * a new file, reopening, refusal of unsuitable files, the write-ahead log, the chat-history index
 * and closing by event. UserDatabase is used through static calls, and Open() puts the database on
 * Qt's default connection, so a plain QSqlQuery in a test reaches the same file. The usual path is
 * Open, raw SQL to inspect or alter the file, Close, then Open again to see what was kept or
 * repaired. A query that is still alive is finished before Close, so that no statement holds the
 * connection.
 */
#include "tests/client/bridge/bridgetestsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class UserDatabaseTest : public ::testing::Test
{
protected:
    // An invalid QTemporaryDir has an empty path, which would turn Path() into "/msg" at the root
    // of the file system. A fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Runs also after an ASSERT has left a test early, so the next test never starts with this
    // one's database open. It comes before `dir` is destroyed, so the files are closed before
    // their folder is removed.
    void TearDown() override { UserDatabase::Close(); }

    QString Path() const { return dir.path() + "/msg"; }

    // First column of the first row as a number. A failed statement or an empty result gives -1,
    // which no count can be, so an error is not mistaken for zero rows. The query dies on return
    // and leaves nothing open for Close to trip over.
    static int Count(const QString& sql)
    {
        QSqlQuery q;
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // GoogleTest builds a new fixture object for each test, so each one starts in an empty folder
    // of its own.
    QTemporaryDir dir;
};

TEST_F(UserDatabaseTest, NewFileGetsElevenTablesAndTwoSeedGroups)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QStringList tables = UserDatabase::TableNames();
    // Both lists are sorted because only the set of names matters here, not the order in which
    // either function gives them.
    tables.sort();
    QStringList all = UserDatabase::AllTableNames();
    all.sort();
    EXPECT_EQ(tables, all);
    // The comparison above would still hold if both functions lost the same table; the fixed
    // number catches that.
    EXPECT_EQ(all.size(), 11);

    QSqlQuery q;
    // Ordered by id, since the two seed rows have id and group_index crossed: id 0 has index 1,
    // and id 1 has index 0.
    ASSERT_TRUE(q.exec("select id, group_index, group_name, group_desp from base_group_info order by id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Service Center"));
    // A null and an empty QString compare equal, so NULL and empty text both pass.
    EXPECT_EQ(q.value(3).toString(), QString());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("My Friends"));
    EXPECT_FALSE(q.next());
}

// Every table and column of the file, with its declared type, as users'
// existing files hold them: a renamed, moved or retyped column would leave
// those files unreadable.
TEST_F(UserDatabaseTest, TablesAndColumnsAreThoseOfExistingFiles)
{
    struct Table
    {
        const char* name;
        const char* columns; // after "id integer" (the primary key), in order
    };
    // The schema is written out by hand instead of being asked from UserDatabase, so a change
    // there shows up as a difference here.
    const Table tables[] = {
        {"base_chat_history",
         "chat_participant_loginid varchar(32), sender_avatar_index integer, sender_nickname varchar(32), "
         "sender_loginid varchar(32), sender_globalid_unittype integer, sender_globalid_clusterid integer, "
         "sender_globalid_unitid integer, receiver_avatar_index integer, receiver_nickname varchar(32), "
         "receiver_loginid varchar(32), receiver_globalid_unittype integer, receiver_globalid_clusterid integer, "
         "receiver_globalid_unitid integer, datetime varchar(20), font varchar(20), color varchar(20), "
         "plain_msg text, msg text"},
        {"base_group_info", "group_index integer, group_name varchar(32), group_desp text"},
        {"base_friend_info",
         "friend_status integer, friend_pictureindex integer, friend_loginid varchar(32), "
         "friend_nickname varchar(32), friend_country varchar(32), friend_province varchar(32), "
         "friend_city varchar(32), friend_email varchar(32), friend_phone varchar(32), "
         "friend_cellphone varchar(32), friend_homepage varchar(32), friend_content text, friend_age integer, "
         "friend_gender integer, friend_group_index integer, friend_globalid_unittype integer, "
         "friend_globalid_clusterid integer, friend_globalid_unitid integer"},
        {"base_friend_memo_info",
         "friend_globalid_unittype integer, friend_globalid_clusterid integer, friend_globalid_unitid integer, "
         "friend_memo_nickname varchar(32), friend_memo_realname varchar(32), friend_memo_address varchar(32), "
         "friend_memo_email varchar(32), friend_memo_phone varchar(32), friend_memo_cellphone varchar(32), "
         "friend_memo text"},
        {"phone_book",
         "phone_index integer, phone_name varchar(32), country_code varchar(20), phone_number varchar(32), "
         "code varchar(20)"},
        {"recent_contact",
         "loginid integer, nickname varchar(32), content text, picture_index integer, globalid_unittype integer, "
         "globalid_clusterid integer, globalid_unitid integer"},
        {"call_records",
         "type integer, startdatetime varchar(32), duration varchar(20), loginid varchar(32), "
         "nickname varchar(32), globalid_unittype integer, globalid_clusterid integer, globalid_unitid integer"},
        {"system_broadcast", "plain_content text, content text"},
        {"current_user_info",
         "loginid varchar(32), nickname varchar(32), country varchar(32), province varchar(32), city varchar(32), "
         "email varchar(32), phone varchar(32), cellphone varchar(32), homepage varchar(32), content text, "
         "pictureindex integer, age integer, gender integer, globalid_unittype integer, "
         "globalid_clusterid integer, globalid_unitid integer"},
        {"missed_calls",
         "user_loginid varchar(32), user_nickname varchar(32), picture_index integer, globalid_unittype integer, "
         "globalid_clusterid integer, globalid_unitid integer, incoming_times integer, "
         "latestcall_datetime varchar(32)"},
        {"stranger",
         "stranger_status integer, stranger_pictureindex integer, stranger_loginid varchar(32), "
         "stranger_nickname varchar(32), stranger_country varchar(32), stranger_province varchar(32), "
         "stranger_city varchar(32), stranger_email varchar(32), stranger_phone varchar(32), "
         "stranger_cellphone varchar(32), stranger_homepage varchar(32), stranger_content text, "
         "stranger_age integer, stranger_gender integer, stranger_globalid_unittype integer, "
         "stranger_globalid_clusterid integer, stranger_globalid_unitid integer"},
    };
    ASSERT_TRUE(UserDatabase::Open(Path()));

    QStringList expectedNames;
    for (const Table& t : tables)
        expectedNames << QString::fromLatin1(t.name);
    expectedNames.sort();
    QStringList names;
    QSqlQuery list;
    // The name filter drops SQLite's internal tables, such as the sqlite_sequence that
    // autoincrement keys bring along.
    ASSERT_TRUE(list.exec("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                          "order by name"));
    while (list.next())
        names << list.value(0).toString();
    EXPECT_EQ(names, expectedNames);

    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        // Name, declared type and primary-key flag of each column, in order
        // (SQLite shows its standard type names in capitals; they are the
        // same types).
        QStringList expected {QStringLiteral("id integer pk")};
        // Splitting at comma and space works because no declared type contains that pair. For
        // phone_book it gives five columns, six entries with the id.
        for (const QString& column : QString::fromLatin1(t.columns).split(QStringLiteral(", ")))
            expected << column;
        QStringList columns;
        QSqlQuery info;
        // Each row of table_info describes one column: field 1 is its name, 2 its declared type, 5
        // its place in the primary key, with 0 for a column outside the key.
        ASSERT_TRUE(info.exec(QStringLiteral("pragma table_info(%1)").arg(QString::fromLatin1(t.name))));
        while (info.next()) {
            QString column = info.value(1).toString() + QLatin1Char(' ') + info.value(2).toString().toLower();
            if (info.value(5).toInt() != 0)
                column += QStringLiteral(" pk");
            columns << column;
        }
        // Lists compare element by element, so a moved column fails just as a missing or extra one
        // does.
        EXPECT_EQ(columns, expected);
    }
    // The key is the autoincrement kind: ids of deleted rows are never reused.
    QSqlQuery sequence;
    // SQLite creates this bookkeeping table when the first autoincrement table is made, so its
    // presence tells that kind of key from a plain integer primary key.
    EXPECT_TRUE(sequence.exec("select count(*) from sqlite_master where name = 'sqlite_sequence'") && sequence.next()
                && sequence.value(0).toInt() == 1);
}

TEST_F(UserDatabaseTest, ReopeningRestoresDroppedTablesAndKeepsRows)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QSqlQuery q;
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, msg) values ('7', 'kept')"));
    ASSERT_TRUE(q.exec("drop table phone_book"));
    ASSERT_TRUE(q.exec("drop table base_friend_info"));
    // Releases the statement, which would otherwise still be using the connection when Close runs.
    q.finish();
    UserDatabase::Close();

    ASSERT_TRUE(UserDatabase::Open(Path()));
    // Nine tables were left after the two drops, so 11 means that both came back.
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);
    EXPECT_EQ(Count("select count(*) from base_chat_history"), 1);
    // Still the two seed groups: seeding again on each open would make four.
    EXPECT_EQ(Count("select count(*) from base_group_info"), 2);
}

TEST_F(UserDatabaseTest, EmptyFileFromAnUnfinishedLoginGetsItsTables)
{
    {
        // Opening for writing creates the file with no bytes in it, and the block closes it before
        // SQLite gets it. SQLite takes a file of zero length as a new, empty database.
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(UserDatabase::Open(Path()));
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);
    EXPECT_EQ(Count("select count(*) from base_group_info"), 2);
}

TEST_F(UserDatabaseTest, CloseIsHarmlessAndAFileThatIsNoDatabaseFails)
{
    // No database has been opened yet in this test, so both calls find nothing to close.
    UserDatabase::Close();
    UserDatabase::Close();
    EXPECT_FALSE(UserDatabase::IsOpen());
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A full page without SQLite's header. SQLite reads the header only when a statement first
        // needs the file, so making a connection alone would not reveal the problem; Open has to
        // notice it and return false.
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(UserDatabase::Open(Path()));
    EXPECT_FALSE(UserDatabase::Open(QString()));
    UserDatabase::Close();
    EXPECT_FALSE(UserDatabase::IsOpen());
    // With nothing open, a data call must report failure through its result.
    EXPECT_FALSE(UserDatabase::DeleteStranger(1, 1, 1));
}

// A link, or a fifo, in the place of the database or of one of its log
// files: nothing is opened, nothing is waited on, and nothing is written
// through the link.
TEST_F(UserDatabaseTest, OnlyRegularFilesOfItsOwnAreOpened)
{
    // Never created by the test itself, so if it exists later, something was written through a
    // link.
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    const struct
    {
        const char* name;
        QString path;
        bool fifo;
    } cases[] = {
        {"a link to nowhere as the database", Path(), false},
        {"a fifo as the write-ahead log", Path() + QStringLiteral("-wal"), true},
        {"a fifo as the shared index", Path() + QStringLiteral("-shm"), true},
        {"a link as the journal", Path() + QStringLiteral("-journal"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // mkfifo and unlink take the name as bytes in the file system's encoding, not as a
        // QString.
        const QByteArray name = QFile::encodeName(c.path);
        if (c.fifo) {
            // Opening a fifo for reading normally blocks until a writer comes, so an Open that did
            // not look at the file type first could hang here instead of failing.
            ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
        } else {
            // The second argument is the link, the first its target. As the target is missing, a
            // plain create through the link would make it.
            ASSERT_TRUE(QFile::link(elsewhere, c.path));
        }
        EXPECT_FALSE(UserDatabase::Open(Path()));
        EXPECT_FALSE(QFileInfo::exists(elsewhere));
        UserDatabase::Close();
        // unlink removes the link or fifo itself, never a link's target. Its success also shows
        // that Open left the obstacle where it was.
        ASSERT_EQ(::unlink(name.constData()), 0);
        // The result is ignored: the database file need not exist here, but if a refused Open left
        // one, the next case must not inherit it.
        QFile::remove(Path());
    }
    // Nothing in the way: it opens.
    EXPECT_TRUE(UserDatabase::Open(Path()));
}

QString Text(const QString& sql)
{
    QSqlQuery q;
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Every query-plan line of a statement, joined.
QString Plan(const QString& statement)
{
    // Field 3 of a plan row is its readable detail. A statement that fails to prepare gives an
    // empty plan, so callers need at least one check for text that must be present.
    QSqlQuery q;
    QStringList lines;
    if (q.exec(QStringLiteral("explain query plan ") + statement))
        while (q.next())
            lines << q.value(3).toString();
    return lines.join(QStringLiteral(" | "));
}

TEST_F(UserDatabaseTest, OpensInWriteAheadLogModeWithNormalSyncs)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    EXPECT_EQ(Text("pragma journal_mode"), QStringLiteral("wal"));
    // 1 is NORMAL: syncs at checkpoints, none at each commit.
    EXPECT_EQ(Text("pragma synchronous"), QStringLiteral("1"));
    QSqlQuery q;
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, msg) values ('7', 'logged')"));
    // The committed row sits in the log while the connection is open, so the log file must exist
    // by now.
    EXPECT_TRUE(QFile::exists(Path() + "-wal"));
    q.finish();
    UserDatabase::Close();
    // The last connection folds the log back into the file.
    EXPECT_FALSE(QFile::exists(Path() + "-wal"));
    ASSERT_TRUE(UserDatabase::Open(Path()));
    // The log file is gone, so finding the row proves that it had reached the main file.
    EXPECT_EQ(Count("select count(*) from base_chat_history where msg = 'logged'"), 1);
}

// A contact's count and pages go through the contact index, in id order,
// without a scan of the table or a sort.
TEST_F(UserDatabaseTest, ContactCountAndPagesUseTheContactIndex)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    const QString index = QString::fromLatin1(UserDatabase::ChatHistoryIndex);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = '%1' and "
                                   "tbl_name = 'base_chat_history'")
                        .arg(index)),
              1);
    // The forms a history view needs: count, page by offset (skip 9900, give 100), page after an
    // id, page before an id, the whole text and delete. Index entries with the same contact are
    // kept in rowid order, and the integer primary key is the rowid, so ordering by id needs no
    // sort in either direction.
    const QString statements[] = {
        "select count(id) from base_chat_history where chat_participant_loginid='a'",
        "select * from base_chat_history where chat_participant_loginid='a' order by id asc limit 9900, 100",
        "select * from base_chat_history where chat_participant_loginid='a' and id > 5 order by id asc limit 100",
        "select * from base_chat_history where chat_participant_loginid='a' and id < 500 order by id desc limit 100",
        "select msg from base_chat_history where chat_participant_loginid='a' order by id asc",
        "delete from base_chat_history where chat_participant_loginid='a'",
    };
    for (const QString& statement : statements) {
        const QString plan = Plan(statement);
        // Must hold for the two checks below to mean anything, since an empty plan would satisfy
        // both of them.
        EXPECT_TRUE(plan.contains(index)) << statement.toStdString() << ": " << plan.toStdString();
        EXPECT_FALSE(plan.contains("SCAN base_chat_history")) << statement.toStdString();
        // SQLite names a temporary B-tree in the plan when it has to sort the rows itself.
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << statement.toStdString();
    }
}

// A file written in the old journal mode, with records in it, opens with
// every row and value as it was, and in the log mode from then on.
TEST_F(UserDatabaseTest, AnOldFileKeepsItsRowsAndGetsTheLogModeAndIndex)
{
    const QString dump = "select * from base_chat_history order by id";
    // One string per row, its 19 values (the id and 18 columns) joined by a bar, so that two dumps
    // can be compared whole.
    auto rows = [&dump] {
        QStringList all;
        QSqlQuery q;
        if (!q.exec(dump))
            return all;
        while (q.next()) {
            QStringList row;
            for (int c = 0; c < 19; ++c)
                row << q.value(c).toString();
            all << row.join('|');
        }
        return all;
    };
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QSqlQuery q;
    // Back to the journal mode of files that older clients wrote.
    ASSERT_TRUE(q.exec("pragma journal_mode=DELETE"));
    // Without the index the file looks like one made before it existed, and the next Open has to
    // build it.
    ASSERT_TRUE(q.exec(QStringLiteral("drop index %1").arg(QLatin1String(UserDatabase::ChatHistoryIndex))));
    // Each %1 in the text takes the same number, so i = 2 gives contact '2', nickname 'N2' and
    // 'text 2'. The rows get ids 1 to 3.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(q.exec(QStringLiteral("insert into base_chat_history (chat_participant_loginid, sender_nickname, "
                                          "datetime, plain_msg, msg) values ('%1', 'N%1', '(2026-12-14 03:0%1:00)', "
                                          "'text %1', '<p>text %1</p>')")
                               .arg(i)));
    // Removes id 2 and leaves 1 and 3, a gap that must survive the reopening unchanged.
    ASSERT_TRUE(q.exec("delete from base_chat_history where chat_participant_loginid = '1'"));
    q.finish();
    const QStringList before = rows();
    ASSERT_EQ(before.size(), 2);
    UserDatabase::Close();

    ASSERT_TRUE(UserDatabase::Open(Path()));
    EXPECT_EQ(Text("pragma journal_mode"), QStringLiteral("wal"));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);
    EXPECT_TRUE(Plan("select count(id) from base_chat_history where chat_participant_loginid='2'")
                    .contains(QLatin1String(UserDatabase::ChatHistoryIndex)));
    // Autoincrement goes on after the deleted row's id.
    QSqlQuery again;
    ASSERT_TRUE(again.exec("insert into base_chat_history (chat_participant_loginid) values ('3')"));
    // Ids 1 to 3 were given out before the reopening, so the new row gets 4.
    EXPECT_EQ(Count("select max(id) from base_chat_history"), 4);
}

TEST_F(UserDatabaseTest, CloseDatabaseEventClosesIt)
{
    // Declared before the recorders and the manager that use it, so it is destroyed after them.
    std::vector<std::string> events;
    RecordingCallObject call(&events);
    RecordingNotices notices(&events);
    CommMgr mgr(&call, &notices);
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QEvent event(QEvent::Type(CommMgr::kCloseDatabaseEvent));
    // sendEvent delivers before it returns and does not take ownership, so the event can live on
    // the stack and the result can be checked at once.
    QCoreApplication::sendEvent(&mgr, &event);
    EXPECT_FALSE(UserDatabase::IsOpen());
}

} // namespace
