#include "tests/client/bridge/bridgetestsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

class UserDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { UserDatabase::Close(); }

    QString Path() const { return dir.path() + "/msg"; }

    static int Count(const QString& sql)
    {
        QSqlQuery q;
        if (!q.exec(sql) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    QTemporaryDir dir;
};

TEST_F(UserDatabaseTest, NewFileGetsElevenTablesAndTwoSeedGroups)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QStringList tables = UserDatabase::TableNames();
    tables.sort();
    QStringList all = UserDatabase::AllTableNames();
    all.sort();
    EXPECT_EQ(tables, all);
    EXPECT_EQ(all.size(), 11);

    QSqlQuery q;
    ASSERT_TRUE(q.exec("select id, group_index, group_name, group_desp from base_group_info order by id"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Service Center"));
    EXPECT_EQ(q.value(3).toString(), QString());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("My Friends"));
    EXPECT_FALSE(q.next());

    const QSqlRecord memo = QSqlDatabase::database().record(QStringLiteral("base_friend_memo_info"));
    ASSERT_EQ(memo.count(), 11);
    EXPECT_EQ(memo.fieldName(0), QStringLiteral("id"));
    EXPECT_EQ(memo.fieldName(4), QStringLiteral("friend_memo_nickname"));
    EXPECT_EQ(memo.fieldName(10), QStringLiteral("friend_memo"));
    EXPECT_EQ(QSqlDatabase::database().record(QStringLiteral("base_chat_history")).count(), 19);
    EXPECT_EQ(QSqlDatabase::database().record(QStringLiteral("stranger")).count(), 18);
}

TEST_F(UserDatabaseTest, ReopeningRestoresDroppedTablesAndKeepsRows)
{
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QSqlQuery q;
    ASSERT_TRUE(q.exec("insert into base_chat_history (chat_participant_loginid, msg) values ('7', 'kept')"));
    ASSERT_TRUE(q.exec("drop table phone_book"));
    ASSERT_TRUE(q.exec("drop table base_friend_info"));
    q.finish();
    UserDatabase::Close();

    ASSERT_TRUE(UserDatabase::Open(Path()));
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);
    EXPECT_EQ(Count("select count(*) from base_chat_history"), 1);
    EXPECT_EQ(Count("select count(*) from base_group_info"), 2);
}

TEST_F(UserDatabaseTest, EmptyFileFromAnUnfinishedLoginGetsItsTables)
{
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(UserDatabase::Open(Path()));
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);
    EXPECT_EQ(Count("select count(*) from base_group_info"), 2);
}

TEST_F(UserDatabaseTest, CloseIsHarmlessAndAFileThatIsNoDatabaseFails)
{
    UserDatabase::Close();
    UserDatabase::Close();
    EXPECT_FALSE(UserDatabase::IsOpen());
    {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_FALSE(UserDatabase::Open(Path()));
    EXPECT_FALSE(UserDatabase::Open(QString()));
    UserDatabase::Close();
    EXPECT_FALSE(UserDatabase::IsOpen());
    EXPECT_FALSE(UserDatabase::DeleteStranger(1, 1, 1));
}

TEST_F(UserDatabaseTest, CloseDatabaseEventClosesIt)
{
    std::vector<std::string> events;
    RecordingCallObject call(&events);
    RecordingNotices notices(&events);
    CommMgr mgr(&call, &notices);
    ASSERT_TRUE(UserDatabase::Open(Path()));
    QEvent event(QEvent::Type(CommMgr::kCloseDatabaseEvent));
    QCoreApplication::sendEvent(&mgr, &event);
    EXPECT_FALSE(UserDatabase::IsOpen());
}

} // namespace
