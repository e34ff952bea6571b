// A receiving client whose chat history cannot be written (its disk full)
// or whose received-message table was left by another build: every message
// of a sender's burst is answered as arrived and shown once, the user is
// told once that the history cannot be saved; the table of another shape is
// kept aside and the messages are recorded in a new one. Two real clients
// over the running local service, each its own process.
#include "tests/client/chat/live/chatlivetest.h"
#include "tests/client/chat/smalldisk.h"
#include "tests/noskip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char kAddress[] = "127.0.0.38";
const char kSeed[] = R"({
  "accounts": [
    {"login": "38001", "password": "send-38001", "nickname": "Sender"},
    {"login": "38002", "password": "recv-38002", "nickname": "Receiver"}
  ],
  "friends": [ {"owner": "38001", "friend": "38002", "mutual": true} ]
})";
constexpr int kBurst = 6;

// Runs `sql` on the database file; the first column of each row.
QStringList Rows(const QString& path, const QString& sql)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next())
                    rows << q.value(0).toString();
            } else {
                rows << QStringLiteral("error ") + q.lastError().text();
            }
        } else {
            rows << QStringLiteral("error ") + db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

class HistoryFaultLiveTest : public ChatLiveTest
{
protected:
    HistoryFaultLiveTest()
        : ChatLiveTest(kAddress, kSeed)
    {
    }


    // The sender's burst reaches the receiver, set up by `damage` between
    // its first sign-in and its second; how often each message is shown
    // and how often the user was told. `stopped` looks at the receiver's
    // database after it stopped (while its folder is there).
    void Burst(const std::function<void(const QString&)>& damage, const std::function<void()>& signedIn,
               const std::function<void(const QString&)>& stopped, QHash<int, int>* shown, int* told)
    {
        QString path;
        QString* database = &path;
        PeerProcess receiver;
        ASSERT_TRUE(receiver.Start(Program(), m_address))
            << receiver.Lines().join('\n').toStdString();
        LogIn(receiver, "38002 recv-38002");
        *database = receiver.WaitForPrefix(QStringLiteral("database "), 5000).mid(9);
        ASSERT_FALSE(database->isEmpty());
        receiver.Stop();
        damage(*database);
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(receiver.Start(Program(), m_address))
            << receiver.Lines().join('\n').toStdString();
        LogIn(receiver, "38002 recv-38002");
        receiver.Settle(500);
        signedIn();
        if (HasFatalFailure())
            return;

        PeerProcess sender;
        ASSERT_TRUE(sender.Start(Program(), m_address)) << sender.Lines().join('\n').toStdString();
        LogIn(sender, "38001 send-38001");
        // One at a time: each waits for its answer.
        sender.Send(QStringLiteral("burst 38002 %1 1").arg(kBurst));
        EXPECT_TRUE(sender.WaitFor(QStringLiteral("burst done %1").arg(kBurst), 60000))
            << sender.Lines().join('\n').toStdString();
        sender.Stop();
        // Resends of a message not answered would come a second apart.
        receiver.Settle(2500);
        const int mark = receiver.Mark();
        receiver.Send(QStringLiteral("shown"));
        const QString toldLine = receiver.WaitForPrefix(QStringLiteral("shown told "), 10000);
        ASSERT_FALSE(toldLine.isEmpty()) << receiver.Lines().join('\n').toStdString();
        *told = toldLine.mid(11).toInt();
        for (const QString& line : receiver.Since(mark)) {
            const QStringList words = line.split(u' ');
            if (words.size() == 3 && words[0] == QLatin1String("shown") && words[1] != QLatin1String("told"))
                shown->insert(words[1].toInt(), words[2].toInt());
        }
        receiver.Stop();
        stopped(path);
    }

};

QHash<int, int> EachOnce()
{
    QHash<int, int> once;
    for (int i = 0; i < kBurst; ++i)
        once.insert(i, 1);
    return once;
}

TEST_F(HistoryFaultLiveTest, AFullDiskShowsEachMessageOnceAnswersItAndTellsTheUserOnce)
{
    const QString problem = SmallDisk::EnterOwnMounts();
    if (!problem.isEmpty())
        OXU_SKIP_OR_FAIL(problem.toStdString());
    QString folder;
    std::unique_ptr<SmallDisk> disk;
    QHash<int, int> shown;
    int told = -1;
    Burst(
        [&](const QString& path) {
            // The account's folder moves onto a disk of 4 MB.
            folder = QFileInfo(path).absolutePath();
            const QString old = folder + QStringLiteral(".old");
            ASSERT_TRUE(QDir().rename(folder, old));
            ASSERT_TRUE(QDir().mkdir(folder));
            disk = std::make_unique<SmallDisk>(folder, 4);
            ASSERT_TRUE(disk->problem().isEmpty()) << disk->problem().toStdString();
            for (const QString& name : QDir(old).entryList(QDir::Files | QDir::Hidden))
                ASSERT_TRUE(QFile::copy(old + u'/' + name, folder + u'/' + name)) << name.toStdString();
        },
        [&] { ASSERT_TRUE(disk && disk->fill()); }, [](const QString&) {}, &shown, &told);
    disk.reset();
    EXPECT_EQ(shown, EachOnce());
    EXPECT_EQ(told, 1);
}

TEST_F(HistoryFaultLiveTest, AReceivedMessageTableOfAnotherShapeIsKeptAsideAndMadeAnew)
{
    QHash<int, int> shown;
    int told = -1;
    QStringList recorded;
    QStringList noted;
    QStringList aside;
    Burst(
        [](const QString& path) {
            const QString create = QStringLiteral("create table received_chat (id integer primary key, sender text)");
            Rows(path, create);
            Rows(path, QStringLiteral("insert into received_chat (sender) values ('another build')"));
            ASSERT_EQ(Rows(path, QStringLiteral("select sender from received_chat")),
                      QStringList{QStringLiteral("another build")});
        },
        [] {},
        [&](const QString& path) {
            recorded = Rows(path, QStringLiteral("select count(*) from base_chat_history where sender_loginid='38001'"));
            noted = Rows(path, QStringLiteral("select count(*) from received_chat"));
            aside = Rows(path, QStringLiteral("select sender from received_chat_unreadable"));
        },
        &shown, &told);
    EXPECT_EQ(shown, EachOnce());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(recorded, QStringList{QString::number(kBurst)});
    EXPECT_EQ(noted, QStringList{QString::number(kBurst)});
    EXPECT_EQ(aside, QStringList{QStringLiteral("another build")});
}

} // namespace
