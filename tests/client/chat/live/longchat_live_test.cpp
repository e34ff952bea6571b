// The longest messages a sender with the longest login id the service gives
// and a nickname of 50 Chinese characters may send: between two real
// clients over the running local service they arrive (in pieces, with
// their sending time) and are recorded once each; left with the service
// while the receiver is away, each copy's time text is the time alone and
// the receiver records each once, at the time it was sent.
#include "tests/client/chat/live/chatlivetest.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

const char kAddress[] = "127.0.0.84";
// The sender's nickname: 50 Chinese characters.
const char kSeed[] = R"({
  "accounts": [
    {"login": "840000001", "password": "send-84001", "nickname": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"},
    {"login": "840000002", "password": "recv-84002", "nickname": "Receiver"}
  ],
  "friends": [ {"owner": "840000001", "friend": "840000002", "mutual": true} ]
})";
constexpr int kMessages = 4;

struct Row
{
    QString text;
    QString time;
};

QList<Row> Rows(const QString& path, const QString& sql)
{
    QList<Row> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next())
                    rows.append({q.value(0).toString(), q.value(1).toString()});
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return rows;
}

// How often each "<word> <i>" message is among the rows.
QHash<int, int> Numbered(const QList<Row>& rows, const QString& word)
{
    QHash<int, int> seen;
    for (const Row& r : rows) {
        const qsizetype at = r.text.lastIndexOf(word + QLatin1Char(' '));
        if (at >= 0)
            ++seen[r.text.mid(at + word.size() + 1).trimmed().toInt()];
    }
    return seen;
}

class LongChatLiveTest : public ChatLiveTest
{
protected:
    LongChatLiveTest()
        : ChatLiveTest(kAddress, kSeed)
    {
    }


};

TEST_F(LongChatLiveTest, TheLongestMessagesArriveLiveAndFromTheServiceOnceEach)
{
    const QString history = QStringLiteral("select plain_msg, datetime from base_chat_history where "
                                           "chat_participant_loginid='840000001' and sender_loginid='840000001'");
    // Each client keeps its own folders for the whole test.
    PeerProcess receiver;
    PeerProcess sender;
    SignIn(receiver, "840000002 recv-84002");
    const QString database = receiver.WaitForPrefix(QStringLiteral("database "), 5000).mid(9);
    ASSERT_FALSE(database.isEmpty());
    SignIn(sender, "840000001 send-84001");
    sender.Send(QStringLiteral("burst 840000002 %1 1 full").arg(kMessages));
    ASSERT_TRUE(sender.WaitFor(QStringLiteral("burst done %1").arg(kMessages), 60000))
        << sender.Lines().join('\n').toStdString();
    receiver.Stop();
    const QList<Row> live = Rows(database, history);
    const QHash<int, int> bursts = Numbered(live, QStringLiteral("burst"));
    ASSERT_EQ(bursts.size(), kMessages);
    for (auto it = bursts.begin(); it != bursts.end(); ++it)
        EXPECT_EQ(it.value(), 1) << "burst " << it.key();
    // They are the longest: padded, whole.
    for (const Row& r : live)
        EXPECT_GT(r.text.count(QLatin1Char('x')), 300) << r.text.toStdString();

    // The receiver is away: the messages are left with the service.
    sender.Send(QStringLiteral("offline 840000002 %1 full").arg(kMessages));
    ASSERT_TRUE(sender.WaitFor(QStringLiteral("offline done %1").arg(kMessages), 120000))
        << sender.Lines().join('\n').toStdString();
    sender.Stop();
    const QList<Row> held = Rows(m_service.DatabasePath(),
                                 QStringLiteral("select text, time from offline_messages order by id"));
    ASSERT_EQ(held.size(), kMessages);
    const QRegularExpression timeForm(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    for (const Row& r : held)
        EXPECT_TRUE(timeForm.match(r.time).hasMatch()) << r.time.toStdString();
    SignIn(receiver, "840000002 recv-84002");
    ASSERT_TRUE(receiver.WaitFor(QStringLiteral("offline kept 1"), 30000)) << receiver.Lines().join('\n').toStdString();
    receiver.Stop();
    const QList<Row> all = Rows(database, history);
    const QHash<int, int> notes = Numbered(all, QStringLiteral("note"));
    ASSERT_EQ(notes.size(), kMessages);
    for (auto it = notes.begin(); it != notes.end(); ++it)
        EXPECT_EQ(it.value(), 1) << "note " << it.key();
    // Recorded at the time the service holds for it, which is when it was sent.
    QStringList heldTimes;
    for (const Row& r : held)
        heldTimes << QStringLiteral("(%1)").arg(r.time);
    for (const Row& r : all) {
        if (r.text.contains(QLatin1String("note "))) {
            EXPECT_TRUE(heldTimes.contains(r.time)) << r.time.toStdString();
        }
    }
}

} // namespace
