// The service killed (SIGKILL) after it answered a batch of offline
// messages and before the receiver's next request confirmed it: the service
// answers that batch again when the receiver signs in anew, whether the
// receiver only reconnects or was killed too and starts again from its
// program folder, and every message is in the receiver's account database
// exactly once, none lost.
// A sender and a receiver, each a real client in its own process, over the
// running local service; the receiver's core withholds its second
// offline-message request, so the kill falls between answer and
// confirmation every time.
#include "tests/client/chat/live/chatlivetest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const char kAddress[] = "127.0.0.66";
const char kSeed[] = R"({
  "accounts": [
    {"login": "66001", "password": "send-66001", "nickname": "Sender"},
    {"login": "66002", "password": "recv-66002", "nickname": "Receiver"}
  ],
  "friends": [ {"owner": "66001", "friend": "66002", "mutual": true} ]
})";
// More than one batch: the service answers 16 at most.
constexpr int kNotes = 21;

// How often each note is in a database file, and the file's check.
QHash<int, int> NotesIn(const QString& path, const QString& sql, QString* integrity = nullptr)
{
    QHash<int, int> notes;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=3000"));
        if (db.open()) {
            QSqlQuery check(db);
            if (integrity && check.exec(QStringLiteral("pragma integrity_check")) && check.next())
                *integrity = check.value(0).toString();
            QSqlQuery rows(db);
            if (rows.exec(sql)) {
                while (rows.next()) {
                    const QString text = rows.value(0).toString();
                    const qsizetype at = text.lastIndexOf(QLatin1String("note "));
                    if (at >= 0)
                        ++notes[text.mid(at + 5).trimmed().toInt()];
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return notes;
}

int Total(const QHash<int, int>& notes)
{
    int n = 0;
    for (int c : notes)
        n += c;
    return n;
}

class OfflineKillLiveTest : public ChatLiveTest
{
protected:
    OfflineKillLiveTest()
        : ChatLiveTest(kAddress, kSeed)
    {
    }

    void TearDown() override { qunsetenv("OXU_CORE_FAULTS"); }

    // Fills the service, holds the receiver's confirmation, kills the
    // service, and checks what the receiver stored; `restart`: the receiver
    // is killed too and started again before it signs in anew.
    void Run(bool restart);

    QHash<int, int> Held() const
    {
        return NotesIn(m_service.DatabasePath(), QStringLiteral("select text from offline_messages"));
    }

};

TEST_F(OfflineKillLiveTest, ABatchAnsweredAgainAfterTheServiceWasKilledIsStoredOnce)
{
    Run(false);
}

TEST_F(OfflineKillLiveTest, ABatchAnsweredAgainToAReceiverThatStartedAgainIsStoredOnce)
{
    Run(true);
}

void OfflineKillLiveTest::Run(bool restart)
{
    // The receiver is away while the sender writes.
    {
        PeerProcess sender;
        ASSERT_TRUE(sender.Start(Program(), m_address)) << sender.Lines().join('\n').toStdString();
        LogIn(sender, "66001 send-66001");
        sender.Send(QStringLiteral("offline 66002 %1").arg(kNotes));
        ASSERT_TRUE(sender.WaitFor(QStringLiteral("offline done %1").arg(kNotes), 60000))
            << sender.Lines().join('\n').toStdString();
        sender.Stop();
    }
    ASSERT_EQ(Total(Held()), kNotes);

    // The receiver's second request, which would confirm the first batch,
    // never reaches the service.
    qputenv("OXU_CORE_FAULTS", "hold-offline-2");
    PeerProcess receiver;
    ASSERT_TRUE(receiver.Start(Program(), m_address)) << receiver.Lines().join('\n').toStdString();
    qunsetenv("OXU_CORE_FAULTS");
    LogIn(receiver, "66002 recv-66002");
    const QString database = receiver.WaitForPrefix(QStringLiteral("database "), 5000).mid(9);
    ASSERT_FALSE(database.isEmpty());
    ASSERT_TRUE(receiver.WaitFor(QStringLiteral("offline kept 1"), 30000)) << receiver.Lines().join('\n').toStdString();
    const QString received = QStringLiteral("select plain_msg from base_chat_history where sender_loginid='66001'");
    const int firstBatch = Total(NotesIn(database, received));
    ASSERT_GT(firstBatch, 0);
    ASSERT_LT(firstBatch, kNotes);
    receiver.Settle(300);
    // Nothing was confirmed: the service still holds every note.
    ASSERT_EQ(Total(Held()), kNotes);

    m_service.Kill();
    ASSERT_TRUE(receiver.WaitFor(QStringLiteral("signed out"), 30000)) << receiver.Lines().join('\n').toStdString();
    if (restart) {
        // Nothing of the first run stays in any process.
        receiver.Kill();
        ASSERT_TRUE(receiver.Start(Program(), m_address))
            << receiver.Lines().join('\n').toStdString();
    }
    ASSERT_TRUE(m_service.Start()) << m_service.Output().toStdString();
    ASSERT_EQ(Total(Held()), kNotes) << "the killed service lost what it held";

    // Signed in again: the first batch comes again, then the rest.
    LogIn(receiver, "66002 recv-66002");
    QDeadlineTimer deadline(60000);
    while (!Held().isEmpty() && !deadline.hasExpired())
        receiver.Settle(200);
    EXPECT_TRUE(Held().isEmpty()) << "the service still holds " << Total(Held()) << " notes";
    receiver.Settle(500);
    receiver.Stop();

    QString integrity;
    const QHash<int, int> stored = NotesIn(database, received, &integrity);
    EXPECT_EQ(integrity, QStringLiteral("ok"));
    for (int i = 0; i < kNotes; ++i)
        EXPECT_EQ(stored.value(i), 1) << "note " << i;
    EXPECT_EQ(Total(stored), kNotes);
    std::printf("first batch %d notes, all %d stored %d times in all\n", firstBatch, kNotes, Total(stored));
}

} // namespace
