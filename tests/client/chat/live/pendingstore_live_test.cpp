// A sender whose store of waiting messages cannot be written (its disk is
// full) sends three messages to a receiver too slow to answer: the user is
// told once; once the disk has room again the store holds them, so that
// when the sender is killed (SIGKILL) within the resend time, and the
// receiver too, the sender's next run leaves them with the service and the
// receiver gets each once. Two real clients over the running local
// service, each its own process.
#include "tests/client/chat/live/chatlivetest.h"
#include "tests/client/chat/smalldisk.h"
#include "tests/noskip.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const char kAddress[] = "127.0.0.109";
const char kSeed[] = R"({
  "accounts": [
    {"login": "10901", "password": "send-10901", "nickname": "Sender"},
    {"login": "10902", "password": "recv-10902", "nickname": "Receiver"}
  ],
  "friends": [ {"owner": "10901", "friend": "10902", "mutual": true} ]
})";
constexpr int kMessages = 3;

// The messages a store file holds (its lines after the first).
int StoredIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = file.readAll().split('\n');
    int n = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        n += !lines[i].isEmpty();
    return n;
}

class PendingStoreLiveTest : public ChatLiveTest
{
protected:
    PendingStoreLiveTest()
        : ChatLiveTest(kAddress, kSeed)
    {
    }
};

TEST_F(PendingStoreLiveTest, AFullDiskIsToldAndTheStoreWrittenOnceThereIsRoomSoAKillLosesNothing)
{
    const QString problem = SmallDisk::EnterOwnMounts();
    if (!problem.isEmpty())
        OXU_SKIP_OR_FAIL(problem.toStdString());
    PeerProcess receiver;
    PeerProcess sender;
    // The sender's account folder moves onto a disk of 2 MB.
    SignIn(sender, "10901 send-10901");
    const QString database = sender.WaitForPrefix(QStringLiteral("database "), 5000).mid(9);
    ASSERT_FALSE(database.isEmpty());
    sender.Stop();
    const QString folder = QFileInfo(database).absolutePath();
    const QString old = folder + QStringLiteral(".old");
    ASSERT_TRUE(QDir().rename(folder, old));
    ASSERT_TRUE(QDir().mkdir(folder));
    SmallDisk disk(folder, 2);
    ASSERT_TRUE(disk.problem().isEmpty()) << disk.problem().toStdString();
    for (const QString& name : QDir(old).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(old + u'/' + name, folder + u'/' + name)) << name.toStdString();
    const QString store = folder + QStringLiteral("/pendingchat");

    SignIn(receiver, "10902 recv-10902");
    SignIn(sender, "10901 send-10901");
    sender.Settle(500);
    ASSERT_TRUE(disk.fill());
    // The receiver is slow: nothing of the sender's is answered.
    receiver.Send(QStringLiteral("stall 30000"));
    sender.Send(QStringLiteral("send 10902 %1").arg(kMessages));
    ASSERT_TRUE(sender.WaitFor(QStringLiteral("sent %1").arg(kMessages), 10000)) << sender.Lines().join('\n').toStdString();
    sender.Send(QStringLiteral("store"));
    EXPECT_TRUE(sender.WaitFor(QStringLiteral("store told 1"), 5000)) << sender.Lines().join('\n').toStdString();
    EXPECT_EQ(StoredIn(store), 0);
    // Room again: the store holds the three well within the resend time.
    ASSERT_TRUE(disk.empty());
    QDeadlineTimer deadline(5000);
    while (StoredIn(store) < kMessages && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(StoredIn(store), kMessages);
    sender.Send(QStringLiteral("store"));
    EXPECT_TRUE(sender.WaitFor(QStringLiteral("store told 1"), 5000));
    sender.Kill();
    receiver.Kill();

    // The sender's next run leaves them with the service; the receiver's
    // sign-in gets each once.
    SignIn(sender, "10901 send-10901");
    sender.Settle(1500);
    SignIn(receiver, "10902 recv-10902");
    EXPECT_TRUE(receiver.WaitFor(QStringLiteral("offline kept 1"), 30000)) << receiver.Lines().join('\n').toStdString();
    const int mark = receiver.Mark();
    receiver.Send(QStringLiteral("shown"));
    ASSERT_FALSE(receiver.WaitForPrefix(QStringLiteral("shown told "), 10000).isEmpty());
    QHash<int, int> shown;
    for (const QString& line : receiver.Since(mark)) {
        const QStringList words = line.split(u' ');
        if (words.size() == 3 && words[0] == QLatin1String("shown") && words[1] != QLatin1String("told"))
            shown.insert(words[1].toInt(), words[2].toInt());
    }
    QHash<int, int> once;
    for (int i = 0; i < kMessages; ++i)
        once.insert(i, 1);
    EXPECT_EQ(shown, once);
    receiver.Stop();
    sender.Stop();
}

} // namespace
