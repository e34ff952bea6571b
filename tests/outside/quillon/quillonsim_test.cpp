// The telephone-box simulator on its own: the device loop with and without a
// control channel, each command turned into its callback on the loop's
// thread with the answer written back, the client's calls as event lines,
// bad driver input, a stale or foreign socket path, and eboxctl.
#include "outside/quillon/quilloncommand.h"
#include "outside/quillon/quillonsim.h"
#include "platform/wintext.h"
#include "tests/outside/quillon/simdriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Records every callback with the thread it came on.
class RecordingCallback : public IQuillonCallback
{
public:
    // The answer to a driver carries what the callback returns, not what the command passed in:
    // "attach -3" is noted here with -3 and answered with 0.
    int OnStartEBoxServer(int result) override { return Note("OnStartEBoxServer " + QString::number(result), 0); }
    int OnVerifyNumber(int mode, LPCTSTR number) override
    {
        return Note(QStringLiteral("OnVerifyNumber %1 %2").arg(mode).arg(platform::FromWide(number)), 0);
    }
    int OnAutoForwardCertainFriend(int, StructFriendInfo* info) override
    {
        // The nickname stands in brackets so that an empty one still shows. "autofwd 7" has
        // neither login nor nickname and is noted as "0/0/7  []", with two spaces around the empty
        // login.
        return Note(QStringLiteral("OnAutoForwardCertainFriend %1/%2/%3 %4 [%5]")
                        .arg(info->globalID.nUnitType)
                        .arg(info->globalID.nClusterId)
                        .arg(info->globalID.nUnitID)
                        .arg(platform::FromWide(info->szLoginID), platform::FromWide(info->szNickName)),
                    0);
    }
    int OnRecvExternalCall() override { return Note("OnRecvExternalCall", ringResult); }
    int OnReserved() override { return Note("OnReserved", 0); }
    int OnDialAction(int key) override { return Note("OnDialAction " + QString::number(key), 0); }
    QVariant GetValue(const QString& key) override
    {
        Note("GetValue " + key, 0);
        // Only one key has a value. The invalid QVariant for other keys is what the driver sees as
        // "(none)".
        return key == QLatin1String("AutoPickupOut") ? QVariant(2) : QVariant();
    }
    int GetState() override { return Note("GetState", 2); }
    int OnForceHangup() override { return Note("OnForceHangup", 0); }

    QStringList Calls()
    {
        // Hands out a copy taken under the lock, so the test thread can look through it while the
        // loop thread goes on adding calls.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::thread::id LastThread()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_thread;
    }

    // What the next ring returns. The lock does not cover it: the test thread may change it only
    // while no command is under way.
    int ringResult = 0;

private:
    // The common end of the callbacks: stores the call and its thread under one lock, then passes
    // the result through so that an override can return it directly.
    int Note(const QString& call, int result)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls << call;
        m_thread = std::this_thread::get_id();
        return result;
    }

    // Guards m_calls and m_thread, which the loop thread writes and the test thread reads.
    std::mutex m_lock;
    QStringList m_calls;
    std::thread::id m_thread;
};

// One simulator whose device loop runs on a thread of its own, as the
// client runs it.
class SimRun
{
public:
    explicit SimRun(IQuillonCallback* callback)
    {
        // Set before the thread starts, so the loop has its callback from the first command on.
        // May be null, for a simulator without a client.
        sim.SetCallback(callback);
        m_thread = std::thread([this] {
            // Stored before Run, so a test that has had an answer from the loop can compare
            // against it.
            loopThread = std::this_thread::get_id();
            // Must be written before the promise is set: that is what lets a test read runResult
            // once Stop has returned true.
            runResult = sim.Run();
            m_done.set_value();
        });
    }
    // Covers a test that leaves early on a failed ASSERT; destroying a std::thread that is still
    // joinable would end the process.
    ~SimRun() { Stop(); }

    // True when Run returned within the bound.
    bool Stop()
    {
        // After a successful Stop the thread is no longer joinable, so the destructor's second
        // call does nothing.
        if (!m_thread.joinable())
            return true;
        sim.RequestStop();
        // std::thread has no join with a time limit, so the promise tells when Run has returned.
        // The join then waits only for the last steps of the lambda.
        const bool ended = m_doneFuture.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (ended)
            m_thread.join();
        else
            m_thread.detach();
        return ended;
    }

    QuillonSim sim;
    std::thread::id loopThread;
    // Starts as a value the tests never expect from Run: they look for 0 after a stop and -1 when
    // the stop came first.
    int runResult = -2;

private:
    std::promise<void> m_done;
    // Must stay below m_done: members are initialised in the order of their declaration, and the
    // future is taken from the promise.
    std::future<void> m_doneFuture = m_done.get_future();
    std::thread m_thread;
};

class QuillonSimTest : public ::testing::Test
{
protected:
    // Every test gets a socket path in a fresh directory. The environment belongs to the whole
    // process, so a log path set outside is cleared too. A test that wants other settings changes
    // them before it starts a simulator.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_socket = m_dir.filePath(QStringLiteral("box.sock"));
        qputenv(quillon::kSocketEnv, m_socket.toLocal8Bit());
        qunsetenv(quillon::kLogEnv);
    }
    void TearDown() override
    {
        qunsetenv(quillon::kSocketEnv);
        qunsetenv(quillon::kLogEnv);
    }

    // Members of the fixture outlive the locals of a test body, so a SimRun there has been stopped
    // before the directory and the callback go away.
    QTemporaryDir m_dir;
    QString m_socket;
    RecordingCallback m_callback;
};

TEST_F(QuillonSimTest, WithoutControlChannelTheLoopIdlesUntilAskedToStop)
{
    // Takes back what SetUp set, so the simulator has no path for a control channel.
    qunsetenv(quillon::kSocketEnv);
    SimRun run(&m_callback);
    // Leaves the loop time to create a socket or call back, so that the checks for neither mean
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(QFile::exists(m_socket));
    EXPECT_TRUE(run.Stop());
    EXPECT_EQ(run.runResult, 0);
    EXPECT_TRUE(m_callback.Calls().isEmpty());
}

TEST_F(QuillonSimTest, StopAskedBeforeRunMakesRunReturnAtOnce)
{
    QuillonSim sim;
    // The stop must come before Run here, which is why the test does without SimRun: its
    // constructor starts the loop at once.
    sim.RequestStop();
    auto result = std::async(std::launch::async, [&] { return sim.Run(); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Differs from the 0 of a loop that ran and was then stopped.
    EXPECT_EQ(result.get(), -1);
}

TEST_F(QuillonSimTest, EachCommandMakesItsCallbackOnTheLoopThreadAndAnswers)
{
    SimRun run(&m_callback);
    SimDriver driver;
    ASSERT_TRUE(driver.Connect(m_socket));
    struct Case
    {
        const char* command;
        const char* callback;
        const char* answer;
    };
    const Case cases[] = {
        {"attach", "OnStartEBoxServer 0", "result attach 0"},
        {"attach -3", "OnStartEBoxServer -3", "result attach 0"},
        {"ring", "OnRecvExternalCall", "result ring 0"},
        {"verify 0 0123456", "OnVerifyNumber 0 0123456", "result verify 0"},
        {"verify 1 *88#", "OnVerifyNumber 1 *88#", "result verify 0"},
        {"autofwd 1/1/4 bob Bob Smith", "OnAutoForwardCertainFriend 1/1/4 bob [Bob Smith]", "result autofwd 0"},
        {"autofwd 7", "OnAutoForwardCertainFriend 0/0/7  []", "result autofwd 0"},
        {"key 11", "OnDialAction 11", "result key 0"},
        {"  key\t0 ", "OnDialAction 0", "result key 0"},
        {"hangup", "OnForceHangup", "result hangup 0"},
        {"get AutoPickupOut", "GetValue AutoPickupOut", "result get AutoPickupOut 2"},
        {"get Nothing", "GetValue Nothing", "result get Nothing (none)"},
        {"state", "GetState", "result state 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QStringList lines = driver.Command(QString::fromLatin1(c.command).trimmed().replace('\t', ' '));
        ASSERT_FALSE(lines.isEmpty());
        // The answer is written after the callback has returned, so once it is here the call is
        // already recorded and the checks below need no waiting.
        EXPECT_EQ(lines.last(), QString::fromLatin1(c.answer));
        ASSERT_FALSE(m_callback.Calls().isEmpty());
        EXPECT_EQ(m_callback.Calls().last(), QString::fromLatin1(c.callback));
        EXPECT_EQ(m_callback.LastThread(), run.loopThread);
    }
    // The loop looks only at the last call. The total, 13 calls for 13 rows, also shows that no
    // command called back twice.
    EXPECT_EQ(m_callback.Calls().size(), int(std::size(cases)));
    // The ring in the table answered 0; a changed return value must show up in the answer.
    m_callback.ringResult = -1;
    EXPECT_EQ(driver.Command(QStringLiteral("ring")).value(0), QStringLiteral("result ring -1"));
}

TEST_F(QuillonSimTest, ClientCallsReachEveryDriverTheHistoryAndTheLog)
{
    const QString log = m_dir.filePath(QStringLiteral("box.log"));
    // Set before the simulator starts, so that the log covers the run from its first event.
    qputenv(quillon::kLogEnv, log.toLocal8Bit());
    SimRun run(&m_callback);
    SimDriver a;
    SimDriver b;
    ASSERT_TRUE(a.Connect(m_socket));
    ASSERT_TRUE(b.Connect(m_socket));
    // From a thread that is not the loop's, as the client's GUI thread calls.
    StructFriendInfo info;
    // The blank and the line break must not split the event line: the login is sent as "al?ice?".
    platform::ToWide(QStringLiteral("al ice\n"), info.szLoginID);
    info.globalID.nUnitID = 42;
    run.sim.StopLine();
    run.sim.ResetLine();
    // Sent as it is, this number would put "attach" on a line of its own; it must arrive as
    // "0123?attach".
    run.sim.CallForwardNumber(QStringLiteral("0123\nattach"));
    run.sim.SetVerifyResult(100, 0, info);
    const QStringList expected = {
        QStringLiteral("call StopLine"),
        QStringLiteral("call ResetLine"),
        QStringLiteral("call CallForwardNumber 0123?attach"),
        QStringLiteral("call SetVerifyResult 100 0 al?ice? 42"),
    };
    for (SimDriver* driver : {&a, &b}) {
        // Events arrive in order, so once the last one is here the three before it have been seen
        // too. The filter then leaves out lines that are not client calls.
        ASSERT_TRUE(driver->WaitFor([&](const QString& l) { return l == expected.last(); }));
        QStringList events = driver->Seen().filter(QRegularExpression(QStringLiteral("^call ")));
        EXPECT_EQ(events, expected);
    }
    const QStringList history = a.Command(QStringLiteral("history"));
    ASSERT_FALSE(history.isEmpty());
    // The stored events come first, each with "history " in front, and the closing line gives
    // their number: the four client calls.
    EXPECT_EQ(history.last(), QStringLiteral("result history 4"));
    EXPECT_EQ(history.first(), QStringLiteral("history call StopLine"));
    // The answer to a command is an event too: the other driver sees it.
    EXPECT_EQ(a.Command(QStringLiteral("state")).last(), QStringLiteral("result state 2"));
    EXPECT_TRUE(b.WaitFor([](const QString& l) { return l == QLatin1String("result state 2"); }));
    // The log is read only after Run has returned, so the loop adds nothing more to it.
    ASSERT_TRUE(run.Stop());
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(logged.mid(0, 4), expected);
    // The answers are logged as well, but not the replayed "history ..." lines: after the four
    // calls just these two follow.
    EXPECT_EQ(logged.mid(4), QStringList({QStringLiteral("result history 4"), QStringLiteral("result state 2")}));
}

TEST_F(QuillonSimTest, BadDriverInputIsRefusedAndTheChannelGoesOn)
{
    SimRun run(&m_callback);
    SimDriver driver;
    ASSERT_TRUE(driver.Connect(m_socket));
    const char* bad[] = {"dance", "key 12", "key -1", "key 1 2", "verify", "verify x 1", "verify 1",
                         "attach 1 2", "attach 99999999999", "ring now", "get", "autofwd 1/2", "autofwd a/b/c",
                         "get a\x01"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        // Each line goes out as raw bytes with its own line end, and its error is awaited before
        // the next, so an error cannot be counted for the wrong line.
        driver.Send(QByteArray(line) + '\n');
        ASSERT_TRUE(driver.WaitFor([](const QString& l) { return l.startsWith(QLatin1String("error ")); }));
    }
    // Refused input never reaches the client.
    EXPECT_TRUE(m_callback.Calls().isEmpty());
    EXPECT_EQ(driver.Command(QStringLiteral("state")).last(), QStringLiteral("result state 2"));
    // A line that never ends is cut off with the driver; others are served.
    driver.Send(QByteArray(4 * quillon::kMaxLineBytes, 'a'));
    EXPECT_TRUE(driver.WaitFor([](const QString& l) { return l == QLatin1String("error line too long"); }));
    // The condition never holds; the wait only gives the end of the connection up to a second to
    // come in before Connected is asked.
    EXPECT_TRUE(driver.WaitFor([](const QString&) { return false; }, 1000) == false);
    EXPECT_FALSE(driver.Connected());
    SimDriver next;
    ASSERT_TRUE(next.Connect(m_socket));
    EXPECT_EQ(next.Command(QStringLiteral("state")).last(), QStringLiteral("result state 2"));
}

TEST_F(QuillonSimTest, WithoutClientCallbackCommandsAreRefused)
{
    SimRun run(nullptr);
    SimDriver driver;
    ASSERT_TRUE(driver.Connect(m_socket));
    // A command that needs the client gets an error, while help is answered by the simulator
    // itself.
    EXPECT_TRUE(driver.Command(QStringLiteral("ring")).last().startsWith(QLatin1String("error ")));
    EXPECT_TRUE(driver.Command(QStringLiteral("help")).last().startsWith(QLatin1String("result help attach")));
}

TEST_F(QuillonSimTest, TooManyDriversAreTurnedAway)
{
    SimRun run(&m_callback);
    std::vector<std::unique_ptr<SimDriver>> drivers;
    for (int i = 0; i < quillon::kMaxDrivers; ++i) {
        drivers.push_back(std::make_unique<SimDriver>());
        ASSERT_TRUE(drivers.back()->Connect(m_socket));
    }
    // A plain socket, because the connection itself succeeds: the refusal comes as a line of text
    // after it.
    QLocalSocket extra;
    extra.connectToServer(m_socket);
    ASSERT_TRUE(extra.waitForConnected(SimDriver::kWaitMs));
    QDeadlineTimer deadline(SimDriver::kWaitMs);
    // Data may come in pieces, so this waits in short steps until a whole line is there or the
    // time is up.
    while (!extra.canReadLine() && !deadline.hasExpired())
        extra.waitForReadyRead(100);
    EXPECT_EQ(extra.readLine().trimmed(), QByteArray("error too many drivers"));
    // Turning one away must not disturb those already connected.
    EXPECT_EQ(drivers.front()->Command(QStringLiteral("state")).last(), QStringLiteral("result state 2"));
}

TEST_F(QuillonSimTest, StaleSocketIsTakenOverAndAnyOtherFileLeftAlone)
{
    {
        // A simulator that died leaves a socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = m_socket.toLocal8Bit();
        // Strictly less, so that one byte of the zeroed address remains as the end of the path.
        ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Bound but never put into listening. Closing the descriptor does not remove the file, so
        // a connection to this path would be refused, just as after a crash.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        ASSERT_TRUE(QFile::exists(m_socket));
    }
    {
        SimRun second(&m_callback);
        SimDriver driver;
        ASSERT_TRUE(driver.Connect(m_socket));
        // While one serves the path, another stays without a channel.
        SimRun third(&m_callback);
        // Time for the third simulator to try the path. The driver's connection must still be
        // answered by the second one.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(driver.Command(QStringLiteral("state")).last(), QStringLiteral("result state 2"));
        EXPECT_TRUE(third.Stop());
    }
    // Clears whatever the simulators above left at the path, so that an ordinary file can take its
    // place.
    QFile::remove(m_socket);
    QFile plain(m_socket);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("keep me");
    plain.close();
    SimRun run(&m_callback);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(run.Stop());
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    // The file's content must be unchanged: only a dead socket may be replaced.
    EXPECT_EQ(plain.readAll(), QByteArray("keep me"));
}

TEST_F(QuillonSimTest, EboxctlSendsOneCommandAndPrintsTheAnswer)
{
    const QString eboxctl = qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + QStringLiteral("/eboxctl");
    // Without this a missing program would only show up later as a process that failed to start.
    ASSERT_TRUE(QFile::exists(eboxctl)) << eboxctl.toStdString();
    SimRun run(&m_callback);
    struct Case
    {
        QStringList args;
        int exitCode;
        QString output;
    };
    // The exit codes in turn: 0 for a result, 1 for an error answer from the simulator, 2 when
    // nobody serves the socket, 3 for wrong arguments such as an unknown option or -s without a
    // path.
    const Case cases[] = {
        {{QStringLiteral("-s"), m_socket, QStringLiteral("key"), QStringLiteral("10")}, 0, "result key 0\n"},
        {{QStringLiteral("-s"), m_socket, QStringLiteral("key"), QStringLiteral("99")}, 1, {}},
        {{QStringLiteral("-s"), m_dir.filePath(QStringLiteral("none.sock")), QStringLiteral("-t"), QStringLiteral("1"),
          QStringLiteral("state")},
         2, QString()},
        {{QStringLiteral("-x"), QStringLiteral("y"), QStringLiteral("state")}, 3, QString()},
        {{QStringLiteral("-s")}, 3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess process;
        process.start(eboxctl, c.args);
        // Blocks the test thread, yet the simulator can answer because its loop has a thread of
        // its own.
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitCode(), c.exitCode);
        const QByteArray output = process.readAllStandardOutput();
        if (c.exitCode == 0) {
            EXPECT_EQ(QString::fromUtf8(output), c.output);
        } else if (c.exitCode == 1) {
            // An error answer also goes to standard output, so a script reads both kinds in one
            // place. For codes 2 and 3 the output is not checked.
            EXPECT_TRUE(output.startsWith("error "));
        }
    }
    // The socket from the environment.
    QProcess process;
    // No -s here: the child process inherits this process's environment, where SetUp has put the
    // path.
    process.start(eboxctl, {QStringLiteral("state")});
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray("result state 2\n"));
}

} // namespace

int main(int argc, char** argv)
{
    // The sockets and processes in the tests need an application object; this one is there before
    // the first test and lives until the last has run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
