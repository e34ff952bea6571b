// The FTP client over libcurl against a real FTP server (pyftpdlib) in the
// test's private network: the queued commands, byte-exact stores under the
// given names, and each kind of failure reported on the right command.
#include "crashreporter/ftpclient.h"
#include "tests/crashreporter/ftpserver.h"
#include "tests/crashreporter/privatenetwork.h"
#include "tests/crashreporter/testutil.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What was observed at the moment one command finished. The copy is needed because the client's
// own command and error change as its queue moves on.
struct Finished
{
    int id;
    bool error;
    FtpClient::Command command;
    FtpClient::Error code;
};

// Records every finished command as the client reports it.
struct Recorder
{
    // Both lambdas capture this, so the recorder must stay at its address while the client can
    // still emit. They run inside the signal, which is when currentCommand() and error() still
    // belong to the command with that id.
    explicit Recorder(FtpClient& ftp)
    {
        QObject::connect(&ftp, &FtpClient::commandFinished, [this, &ftp](int id, bool error) {
            finished.push_back({id, error, ftp.currentCommand(), ftp.error()});
        });
        QObject::connect(&ftp, &FtpClient::done, [this](bool) { ++doneCount; });
    }
    std::vector<Finished> finished;
    int doneCount = 0;
};

TEST(PrivateNetwork, TheTestsRunInTheirOwnNetwork)
{
    EXPECT_TRUE(PrivateNetwork::Problem().isEmpty()) << PrivateNetwork::Problem().toStdString();
}

TEST(FtpClient, LogsInStoresEachFileByteExactUnderItsNameAndCloses)
{
    FtpServer server;
    ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();

    // The explicit length of 29 keeps the bytes after the embedded zero; without it the array
    // would end at 17. The mix of \r\n, \n and zero would show up any text-mode conversion.
    QByteArray text("report\r\nline two\n\0with a zero", 29);
    QBuffer small(&text);
    small.open(QIODevice::ReadOnly);
    // The devices are passed as pointers to queued commands, so they are declared ahead of the
    // client and outlive it.
    QTemporaryFile big;
    ASSERT_TRUE(big.open());
    QByteArray bigData(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (char& c : bigData)
        c = char(QRandomGenerator::global()->generate());
    big.write(bigData);
    // Writing leaves the position at the end, where a read would find nothing to send.
    big.seek(0);
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);

    FtpClient ftp;
    Recorder rec(ftp);
    const int c = ftp.connectToHost(QStringLiteral("127.0.0.1"));
    const int l = ftp.login(QString::fromLatin1(FtpServer::kUser), QString::fromLatin1(FtpServer::kPassword));
    const int p1 = ftp.put(&small, QStringLiteral("crash.txt"));
    // Names that mean something to URLs or to FTP paths arrive as they are.
    const int p2 = ftp.put(&big, QStringLiteral("core dump;type=a#1?.bin"));
    const int p3 = ftp.put(&empty, QStringLiteral("empty"));
    const int x = ftp.close();
    ASSERT_TRUE(SpinUntil([&] { return rec.doneCount > 0; }, 30000)) << server.Log().toStdString();

    ASSERT_EQ(rec.finished.size(), 6u) << ftp.errorString().toStdString() << server.Log().toStdString();
    const std::vector<std::pair<int, FtpClient::Command>> expected {
        {c, FtpClient::ConnectToHost}, {l, FtpClient::Login}, {p1, FtpClient::Put},
        {p2, FtpClient::Put}, {p3, FtpClient::Put}, {x, FtpClient::Close}};
    // Comparing ids in order shows that the queue runs first in, first out. The size was asserted
    // above, so the index stays in range.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rec.finished[i].id, expected[i].first) << i;
        EXPECT_EQ(rec.finished[i].command, expected[i].second) << i;
        EXPECT_FALSE(rec.finished[i].error) << i << ": " << ftp.errorString().toStdString();
    }
    EXPECT_EQ(ftp.state(), FtpClient::Unconnected);
    EXPECT_EQ(ftp.currentCommand(), FtpClient::None);
    EXPECT_EQ(server.Received(QStringLiteral("crash.txt")), text);
    EXPECT_EQ(server.Received(QStringLiteral("core dump;type=a#1?.bin")), bigData);
    // Received() gives an empty array for a missing file too, so the listing is what proves that
    // "empty" was created. Files() sorts by name, hence "core" before "crash".
    EXPECT_EQ(server.Files(), QStringList({QStringLiteral("core dump;type=a#1?.bin"), QStringLiteral("crash.txt"),
                                           QStringLiteral("empty")}));
    // One log-in serves every store.
    EXPECT_EQ(server.Log().count(QStringLiteral("USER 'reporter' logged in")), 1) << server.Log().toStdString();
}

// One way to fail: the server and log-in to set up, and the command and error expected from it.
struct FailureCase
{
    const char* name;
    bool serverWritable;
    const char* host;
    quint16 port;
    const char* password;
    // Index of the command that fails (0 connect, 1 login, 2 put).
    size_t failing;
    FtpClient::Error error;
};

TEST(FtpClient, EachFailureIsReportedOnItsCommandAndDropsWhatWaited)
{
    // Each row changes one thing from a working setup. In "nobody listening" the server still runs
    // on port 21 while the client dials 2121.
    const FailureCase cases[] = {
        {"wrong password", true, "127.0.0.1", 21, "wrong", 1, FtpClient::LoginRefused},
        {"store refused", false, "127.0.0.1", 21, FtpServer::kPassword, 2, FtpClient::PutRefused},
        {"nobody listening", true, "127.0.0.1", 2121, FtpServer::kPassword, 0, FtpClient::ConnectionRefused},
        {"not a host name", true, "bad host/x", 21, FtpServer::kPassword, 0, FtpClient::HostNotFound},
        {"unknown host", true, "no-such-host.invalid", 21, FtpServer::kPassword, 0, FtpClient::HostNotFound},
    };
    for (const FailureCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        // A new server for each case starts with an empty folder. Its destructor waits for the
        // process to end, so port 21 can be bound again in the next round.
        FtpServer server(fc.serverWritable);
        ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
        QByteArray data("x");
        QBuffer file(&data);
        file.open(QIODevice::ReadOnly);

        FtpClient ftp;
        ftp.setTimeouts(5, 5);
        Recorder rec(ftp);
        ftp.connectToHost(QString::fromLatin1(fc.host), fc.port);
        ftp.login(QString::fromLatin1(FtpServer::kUser), QString::fromLatin1(fc.password));
        ftp.put(&file, QStringLiteral("crash.txt"));
        // Sharing one buffer between both puts is fine here, as no case gets past the first put.
        ftp.put(&file, QStringLiteral("core"));
        ASSERT_TRUE(SpinUntil([&] { return rec.doneCount > 0; }, 30000));

        // Everything up to the failing command finished, nothing after it.
        ASSERT_EQ(rec.finished.size(), fc.failing + 1);
        // With "wrong password", failing is 1: two commands finished, entry 0 (connect) without
        // error and entry 1 (login) with LoginRefused. With failing 0 the loop checks nothing.
        for (size_t i = 0; i < fc.failing; ++i)
            EXPECT_FALSE(rec.finished[i].error) << i;
        EXPECT_TRUE(rec.finished.back().error);
        EXPECT_EQ(rec.finished.back().code, fc.error) << ftp.errorString().toStdString();
        EXPECT_FALSE(ftp.errorString().isEmpty());
        // The error text may be shown or logged, so it must not carry the password. In the first
        // case this also bars the word "wrong" from the message.
        EXPECT_FALSE(ftp.errorString().contains(QString::fromLatin1(fc.password)));
        EXPECT_FALSE(ftp.hasPendingCommands());
        // A refused or dropped store must not leave even an empty file behind.
        EXPECT_TRUE(server.Files().isEmpty());
    }
}

TEST(FtpClient, AServerThatNeverAnswersTimesOut)
{
    // Accepts the connection and says nothing, not even its greeting.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 2122));
    // The sockets remain children of the server, which deletes them; the list only shows that a
    // connection came in.
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held.push_back(s);
    });

    FtpClient ftp;
    ftp.setTimeouts(2, 2);
    Recorder rec(ftp);
    ftp.connectToHost(QStringLiteral("127.0.0.1"), 2122);
    ftp.login(QString::fromLatin1(FtpServer::kUser), QString::fromLatin1(FtpServer::kPassword));
    ASSERT_TRUE(SpinUntil([&] { return rec.doneCount > 0; }, 30000));
    // The timeout counts against the connect command, and the waiting login is dropped without a
    // report of its own.
    ASSERT_EQ(rec.finished.size(), 1u);
    EXPECT_EQ(rec.finished[0].command, FtpClient::ConnectToHost);
    EXPECT_EQ(rec.finished[0].code, FtpClient::TimedOut) << ftp.errorString().toStdString();
    // An accepted connection proves that the client timed out waiting for the greeting, not while
    // reaching the port.
    EXPECT_FALSE(held.empty());
}

} // namespace
