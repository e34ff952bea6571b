// A receiving client killed (SIGKILL) in the middle of a burst of chat
// messages: every message that it answered as arrived is in its account
// database afterwards, and the file is whole. Two real clients over the
// running local service, each its own process.
#include "tests/client/chat/live/chatlivetest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

const char kAddress[] = "127.0.0.37";
const char kSeed[] = R"({
  "accounts": [
    {"login": "37001", "password": "send-37001", "nickname": "Sender"},
    {"login": "37002", "password": "recv-37002", "nickname": "Receiver"}
  ],
  "friends": [ {"owner": "37001", "friend": "37002", "mutual": true} ]
})";
constexpr int kBurst = 3000;
// Answers seen before the kill: the receiver is well into the burst.
constexpr int kAnswersBeforeKill = 150;

QSet<int> NumbersAfter(const QStringList& lines, const QString& prefix)
{
    QSet<int> numbers;
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            numbers.insert(line.mid(prefix.size()).toInt());
    return numbers;
}

class ChatKillLiveTest : public ChatLiveTest
{
protected:
    ChatKillLiveTest()
        : ChatLiveTest(kAddress, kSeed)
    {
    }


};

TEST_F(ChatKillLiveTest, EveryAnsweredMessageIsInTheKilledReceiversDatabase)
{
    PeerProcess receiver;
    PeerProcess sender;
    SignIn(receiver, "37002 recv-37002");
    const QString database = receiver.WaitForPrefix(QStringLiteral("database "), 5000).mid(9);
    ASSERT_FALSE(database.isEmpty());
    SignIn(sender, "37001 send-37001");

    sender.Send(QStringLiteral("burst 37002 %1 16").arg(kBurst));
    int answers = 0;
    QDeadlineTimer deadline(120000);
    while (answers < kAnswersBeforeKill && !deadline.hasExpired()) {
        if (!sender.WaitForPrefix(QStringLiteral("ack "), 10000).isEmpty())
            ++answers;
        else
            break;
    }
    ASSERT_EQ(answers, kAnswersBeforeKill) << sender.Lines().join('\n').toStdString();
    receiver.Kill();
    // Answers already under way arrive; then the burst gives up.
    ASSERT_FALSE(sender.WaitForPrefix(QStringLiteral("burst stalled "), 30000).isEmpty())
        << sender.Lines().mid(sender.Lines().size() - 5).join('\n').toStdString();
    sender.Stop();

    const QSet<int> answered = NumbersAfter(sender.Lines(), QStringLiteral("ack "));
    ASSERT_GE(answered.size(), kAnswersBeforeKill);
    ASSERT_LT(answered.size(), kBurst) << "the receiver was killed after the whole burst";
    // The receiver itself only reports what its chat manager kept.
    const QSet<int> kept = NumbersAfter(receiver.Lines(), QStringLiteral("kept "));
    EXPECT_TRUE(answered - kept == QSet<int>());

    // The killed client's file, with its log, read as the next sign-in would.
    ASSERT_TRUE(QFileInfo::exists(database));
    QSet<int> stored;
    QString integrity;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
        db.setDatabaseName(database);
        ASSERT_TRUE(db.open());
        QSqlQuery check(db);
        ASSERT_TRUE(check.exec(QStringLiteral("pragma integrity_check")) && check.next());
        integrity = check.value(0).toString();
        QSqlQuery rows(db);
        ASSERT_TRUE(rows.exec(QStringLiteral("select plain_msg from base_chat_history where "
                                             "chat_participant_loginid='37001' and sender_loginid='37001'")));
        while (rows.next()) {
            const QString text = rows.value(0).toString();
            if (text.startsWith(QLatin1String("burst ")))
                stored.insert(text.mid(6).toInt());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("killed"));
    EXPECT_EQ(integrity, QStringLiteral("ok"));
    const QSet<int> lost = answered - stored;
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " answered messages missing, of " << answered.size();
    std::printf("answered %d, stored %d, kept as reported %d before the kill\n", int(answered.size()),
                int(stored.size()), int(kept.size()));
}

} // namespace
