// An account with more friends than any list the client collects in pieces
// had room for signs in through the real logic layer and core library, every
// friend reaches it, and the presence of each of them, the last included.
#include "tests/outside/clidriver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace servicetest;

namespace {

// Past 10 000 and past the number of others one user may watch.
constexpr int kFriends = 10100;
constexpr int kFirstFriendLogin = 70000000;

// Adds `count` friends to the account `owner` straight into the stopped
// service's database, in one transaction; they share the owner's password
// proof (hashing each would take minutes; only the last one signs in). Their
// ids in `ids`.
bool AddFriends(const QString& db, const QString& owner, int count, QList<int>& ids, QString* error)
{
    bool ok = false;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("friends"));
        sql.setDatabaseName(db);
        ok = sql.open() && sql.transaction();
        QSqlQuery q(sql);
        ok = ok && q.prepare(QStringLiteral("SELECT id, salt, hash, iterations FROM accounts WHERE login = ?"));
        q.addBindValue(owner);
        ok = ok && q.exec() && q.next();
        const QVariant ownerId = q.value(0), salt = q.value(1), hash = q.value(2), iterations = q.value(3);
        QSqlQuery add(sql);
        ok = ok && add.prepare(QStringLiteral(
            "INSERT INTO accounts (login, salt, hash, iterations, nickname, intro, picture, visibility, privacy,"
            " balance, price) VALUES (?, ?, ?, ?, ?, '', 0, 0, 0, 0, 0)"));
        QSqlQuery link(sql);
        ok = ok && link.prepare(QStringLiteral(
            "INSERT INTO friends (owner, friend, grp) VALUES (?, (SELECT id FROM accounts WHERE login = ?), 0)"));
        for (int i = 0; ok && i < count; ++i) {
            const QString login = QString::number(kFirstFriendLogin + i);
            for (const QVariant& v : { QVariant(login), salt, hash, iterations, QVariant(QStringLiteral("F%1").arg(i)) })
                add.addBindValue(v);
            link.addBindValue(ownerId);
            link.addBindValue(login);
            // The connection's last row id: taken before the link's insert.
            ok = add.exec();
            ids.append(add.lastInsertId().toInt());
            ok = ok && link.exec();
        }
        if (!ok && error)
            *error = add.lastError().text() + link.lastError().text() + sql.lastError().text();
        ok = ok && sql.commit();
        sql.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("friends"));
    return ok;
}

class LargeFriendList : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        s_service = new RunningService(QStringLiteral("127.0.1.69"));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
        ASSERT_EQ(s_service->Stop(), 0);
        QString error;
        ASSERT_TRUE(AddFriends(s_service->Database(), QStringLiteral("10001"), kFriends, s_ids, &error))
            << error.toStdString();
        ASSERT_TRUE(s_service->Start(false)) << s_service->Output().toStdString();
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_service->Stop(), 0);
        delete s_service;
    }
    static RunningService* s_service;
    static QList<int> s_ids;
};

RunningService* LargeFriendList::s_service = nullptr;
QList<int> LargeFriendList::s_ids;

TEST_F(LargeFriendList, EveryFriendArrivesAtSignIn)
{
    const CliRun run = RunCli(s_service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass"));
    EXPECT_EQ(run.exitCode, 0) << run.output.left(2000).toStdString();
    // The two seeded friends and the added ones, the last one included.
    EXPECT_TRUE(run.output.contains(QStringLiteral("friends: %1 result 0\n").arg(kFriends + 2)))
        << run.output.left(2000).toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("friend: %1 ").arg(kFirstFriendLogin + kFriends - 1)));
    EXPECT_TRUE(run.output.contains(QStringLiteral("signed in: 10001 ")));
}

// The client watches every friend it was given: the service takes all those
// watches, however many, and the last friend's presence arrives.
TEST_F(LargeFriendList, EveryFriendsPresenceArrives)
{
    ASSERT_EQ(s_ids.size(), kFriends);
    SignedInAccount alice;
    ASSERT_TRUE(alice.SignIn(s_service->Address(), QStringLiteral("10001"), QStringLiteral("alpha-pass")));
    for (int id : s_ids) {
        WireWriter w;
        w.Id(1, 1, id);
        ASSERT_TRUE(alice.relay.Send(corelink::FRAME_RELAY_WATCH, w.Data()));
    }
    const QString all = QString::number(kFriends);
    QString watches;
    PumpUntil([&] { return (watches = s_service->Admin(QStringLiteral("watches 10001"))) == all; }, 30000);
    EXPECT_EQ(watches, all);
    // The last friend signs in (he shares Alice's password) without telling
    // a presence; the admin gives him one.
    SignedInAccount last;
    ASSERT_TRUE(last.SignIn(s_service->Address(), QString::number(kFirstFriendLogin + kFriends - 1),
        QStringLiteral("alpha-pass"), 0));
    EXPECT_EQ(s_service->Admin(QStringLiteral("presence %1 3").arg(kFirstFriendLogin + kFriends - 1)),
        QStringLiteral("ok"));
    const QByteArray status = alice.relay.TakeFrame(corelink::FRAME_RELAY_STATUS, 15000);
    EXPECT_EQ(WordAt(status, 2), s_ids.last());
    EXPECT_EQ(WordAt(status, 3), 3);
}

} // namespace
