// The e-box manager against the telephone-box simulator: the library found
// and its device loop run on EBoxThread, each callback's effect (signals on
// the GUI thread with their data whole, the line ended, the answer to the
// box), the operations for the session manager, no library at all, and the
// device loop stopped when the manager goes or the application quits. The
// client's own provider answers from copies that the device thread may read
// while the GUI thread refreshes them.
#include "client/calls/eboxmodulemgr.h"
#include "client/calls/eboxprovider.h"
#include "client/shell/criticalsectionvalue.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "outside/quillon/quilloncommand.h"
#include "platform/libraryloader.h"
#include "platform/wintext.h"
#include "tests/outside/quillon/simdriver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// This test program starts itself again with one of these arguments to run a case in a process of
// its own; main looks for them before handing over to the test framework.
const char* const kQuitChildArg = "--ebox-quit-child";
const char* const kNoLibraryChildArg = "--ebox-nolibrary-child";

QString QuillonDir()
{
#ifdef OXU_TEST_QUILLON_DIR
    return QStringLiteral(OXU_TEST_QUILLON_DIR);
#else
    return qEnvironmentVariable("OXU_TEST_PROGRAM_DIR");
#endif
}

// A program folder of the test's own under `dir` with the chip library of
// the build linked in: what the client writes into its program folder (the
// signed-in account's files) stays out of the build.
QString ProgramFolderWithQuillon(const QTemporaryDir& dir)
{
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString library = QString::fromStdString(platform::LibraryFileName("Quillon.dll"));
    // The folder must exist first, since a link cannot be made in a missing one. LibraryFileName
    // gives the platform's own name for the library, and the link carries the same name so that
    // the client finds it in its program folder.
    QDir().mkpath(program);
    QFile::link(QuillonDir() + QLatin1Char('/') + library, program + QLatin1Char('/') + library);
    return program;
}

// Stands in for the client's provider with values a test sets. The device thread asks while the
// test thread writes, so the state is atomic and the two maps share one lock.
class FakeProvider : public IEBoxProvider
{
public:
    int GetState() override { return state.load(); }
    QVariant GetValue(const QString& key) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_values.value(key);
    }
    bool GetContact(int unitId, StructFriendInfo* info) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_contacts.contains(unitId))
            return false;
        *info = m_contacts.value(unitId);
        return true;
    }
    void SetValue(const QString& key, const QVariant& value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values.insert(key, value);
    }
    void AddContact(const StructFriendInfo& info)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_contacts.insert(info.globalID.nUnitID, info);
    }

    std::atomic<int> state{2};

private:
    std::mutex m_lock;
    QMap<QString, QVariant> m_values;
    QMap<int, StructFriendInfo> m_contacts;
};

// Takes the manager's signals on the GUI thread, as the session manager does.
class Receiver : public QObject
{
public:
    // Turns each signal into a line of text that the tests compare. Passing this as context makes
    // Qt run the lambdas on the receiver's thread, so a signal sent from the device thread waits
    // in the queue of the GUI thread.
    explicit Receiver(EBoxModuleMgr* mgr)
    {
        connect(mgr, &EBoxModuleMgr::signal_StartEBoxServer, this, [this] { Note(QStringLiteral("StartEBoxServer")); });
        connect(mgr, &EBoxModuleMgr::signal_RecvExternalCall, this, [this] { Note(QStringLiteral("RecvExternalCall")); });
        connect(mgr, &EBoxModuleMgr::signal_EBoxVerifyNumber, this,
                [this](int tag, QString number) { Note(QStringLiteral("EBoxVerifyNumber %1 %2").arg(tag).arg(number)); });
        connect(mgr, &EBoxModuleMgr::signal_StartAutoForwardCertainFriend, this, [this](StructFriendInfo info) {
            friendInfo = info;
            Note(QStringLiteral("StartAutoForwardCertainFriend %1").arg(info.globalID.nUnitID));
        });
        connect(mgr, &EBoxModuleMgr::signal_DialAction, this,
                [this](int key) { Note(QStringLiteral("DialAction %1").arg(key)); });
        connect(mgr, &EBoxModuleMgr::signal_ForceHangup, this, [this] { Note(QStringLiteral("ForceHangup")); });
    }

    // Lets queued signals arrive for a while, then hands over what came.
    QStringList Take(int settleMs = 150)
    {
        // Queued signals arrive only while events are processed. The wait also gives an unwanted
        // signal time to show up, so an empty result means something.
        QTest::qWait(settleMs);
        QStringList got;
        got.swap(signals_);
        return got;
    }

    QStringList signals_;
    bool allOnGuiThread = true;
    StructFriendInfo friendInfo;

private:
    void Note(const QString& what)
    {
        // Once a signal has come in on another thread this stays false, so one check at the end of
        // a test covers the whole run.
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        signals_ << what;
    }
};

QStringList Calls(const QStringList& lines)
{
    return lines.filter(QRegularExpression(QStringLiteral("^call ")));
}

// Puts a manager and a driver at the two ends of one socket in a temporary folder. The driver
// plays the box, the manager's device thread calls the provider, and the receiver gathers the
// signals.
class EBoxModuleMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(QuillonDir().isEmpty());
        m_socket = m_dir.filePath(QStringLiteral("box.sock"));
        // The socket path and the program folder have to be in the environment before a manager is
        // created, because creating it loads the library and starts the device loop.
        qputenv(quillon::kSocketEnv, m_socket.toLocal8Bit());
        qputenv("OXU_PROGRAM_DIR", ProgramFolderWithQuillon(m_dir).toLocal8Bit());
    }
    void TearDown() override
    {
        // The manager goes first: its device loop would otherwise keep using the provider, and the
        // variables are taken away after it has ended.
        m_mgr.reset();
        qunsetenv(quillon::kSocketEnv);
        qunsetenv("OXU_PROGRAM_DIR");
    }

    // A manager on the simulator with the fake provider, and a driver.
    void Start()
    {
        m_mgr = std::make_unique<EBoxModuleMgr>();
        ASSERT_TRUE(m_mgr->HasChip());
        m_mgr->SetProvider(&m_provider);
        m_receiver = std::make_unique<Receiver>(m_mgr.get());
        ASSERT_TRUE(m_driver.Connect(m_socket));
    }

    QTemporaryDir m_dir;
    QString m_socket;
    FakeProvider m_provider;
    std::unique_ptr<EBoxModuleMgr> m_mgr;
    std::unique_ptr<Receiver> m_receiver;
    SimDriver m_driver;
};

// Sends one box command per row and compares three things: the chip calls made, the answer to the
// box, and the signals that reached the GUI thread.
TEST_F(EBoxModuleMgrTest, EachCallbackHasItsEffect)
{
    Start();
    StructFriendInfo friend4;
    friend4.globalID = {1, 1, 4};
    platform::ToWide(QStringLiteral("bob"), friend4.szLoginID);
    platform::ToWide(QStringLiteral("Bob \u5f20"), friend4.szNickName);
    friend4.nPictureIndex = 12;
    m_provider.AddContact(friend4);
    struct Case
    {
        int state;
        QVariant forwardContact;
        QString command;
        QStringList calls;
        QString answer;
        QStringList signals_;
    };
    const QStringList ended = {QStringLiteral("call StopLine"), QStringLiteral("call ResetLine")};
    // In verify the first number chooses the path: 0 passes the number on with tag 100, 1 needs a
    // forwarding contact, and 7 is answered without effect. For 1 the contact may be 4 or "4"; -1,
    // "junk", a missing value and 77, which the provider does not know, end the line and answer
    // -1. A ring is taken in state 2, while in 0 and 3 the line is ended. Contact 9 of autofwd
    // comes with the command and need not be known to the provider.
    const Case cases[] = {
        {2, {}, "attach", {"call ResetLine"}, "result attach 0", {"StartEBoxServer"}},
        {2, {}, "attach 1", {}, "result attach 0", {}},
        {2, {}, "ring", {}, "result ring 0", {"RecvExternalCall"}},
        {3, {}, "ring", ended, "result ring -1", {}},
        {0, {}, "ring", ended, "result ring -1", {}},
        {2, {}, "verify 0 0123", {}, "result verify 0", {"EBoxVerifyNumber 100 0123"}},
        {2, -1, "verify 1 0123", ended, "result verify -1", {}},
        {2, "-1", "verify 1 0123", ended, "result verify -1", {}},
        {2, "junk", "verify 1 0123", ended, "result verify -1", {}},
        {2, {}, "verify 1 0123", ended, "result verify -1", {}},
        {2, 77, "verify 1 0123", ended, "result verify -1", {}},
        {2, 4, "verify 1 0123", {}, "result verify 0", {"StartAutoForwardCertainFriend 4"}},
        {2, "4", "verify 1 0123", {}, "result verify 0", {"StartAutoForwardCertainFriend 4"}},
        {2, 4, "verify 7 0123", {}, "result verify 0", {}},
        {2, {}, "autofwd 1/1/9 carol", {}, "result autofwd 0", {"StartAutoForwardCertainFriend 9"}},
        {2, {}, "key 5", {}, "result key -1", {}},
        {2, {}, "hangup", {}, "result hangup 0", {"ForceHangup"}},
        {3, {}, "state", {}, "result state 3", {}},
        {2, 4, "get AutoForwardContactIn", {}, "result get AutoForwardContactIn 4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString() + " state " + std::to_string(c.state) + " contact "
                     + c.forwardContact.toString().toStdString());
        m_provider.state = c.state;
        m_provider.SetValue(QStringLiteral("AutoForwardContactIn"), c.forwardContact);
        const QStringList lines = m_driver.Command(c.command);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), c.answer);
        EXPECT_EQ(Calls(lines), c.calls);
        EXPECT_EQ(m_receiver->Take(), c.signals_);
    }
    EXPECT_TRUE(m_receiver->allOnGuiThread);
}

TEST_F(EBoxModuleMgrTest, TheForwardedContactArrivesWhole)
{
    Start();
    StructFriendInfo contact;
    contact.globalID = {1, 3, 4};
    platform::ToWide(QStringLiteral("bob"), contact.szLoginID);
    platform::ToWide(QStringLiteral("Bob \u5f20"), contact.szNickName);
    platform::ToWide(QStringLiteral("bob@example.org"), contact.szEmail);
    platform::ToWide(QString(INTRO_LEN - 1, QLatin1Char('i')), contact.szIntro);
    contact.nPictureIndex = 104;
    contact.nStatus = 3;
    m_provider.AddContact(contact);
    m_provider.SetValue(QStringLiteral("AutoForwardContactIn"), 4);
    EXPECT_EQ(m_driver.Command(QStringLiteral("verify 1 555")).last(), QStringLiteral("result verify 0"));
    ASSERT_EQ(m_receiver->Take(), QStringList({QStringLiteral("StartAutoForwardCertainFriend 4")}));
    // Compares the records byte by byte, so a field lost between the threads shows, as would the
    // introduction text, filled to its limit above, if it were cut short.
    EXPECT_EQ(std::memcmp(&m_receiver->friendInfo, &contact, sizeof(contact)), 0);
    EXPECT_TRUE(m_receiver->allOnGuiThread);
}

// A key of the box is answered -1 and dropped unless forwarding is on. Key 1 before and key 2
// after must therefore be missing from the signals, which are taken once at the end.
TEST_F(EBoxModuleMgrTest, BoxKeysPassOnlyWhileForwarding)
{
    Start();
    EXPECT_FALSE(m_mgr->IsForwardActive());
    EXPECT_EQ(m_driver.Command(QStringLiteral("key 1")).last(), QStringLiteral("result key -1"));
    m_mgr->SetForwardActive(true);
    EXPECT_TRUE(m_mgr->IsForwardActive());
    for (int key : {1, 0, 10, 11})
        EXPECT_EQ(m_driver.Command(QStringLiteral("key %1").arg(key)).last(), QStringLiteral("result key 0"));
    m_mgr->SetForwardActive(false);
    EXPECT_EQ(m_driver.Command(QStringLiteral("key 2")).last(), QStringLiteral("result key -1"));
    EXPECT_EQ(m_receiver->Take(), QStringList({"DialAction 1", "DialAction 0", "DialAction 10", "DialAction 11"}));
    EXPECT_TRUE(m_receiver->allOnGuiThread);
}

// EndLine becomes two chip calls, stop and then reset, and the other two operations become one
// each with their arguments in order.
TEST_F(EBoxModuleMgrTest, SessionManagerOperationsReachTheChip)
{
    Start();
    StructFriendInfo info;
    info.globalID = {1, 1, 4};
    platform::ToWide(QStringLiteral("bob"), info.szLoginID);
    EXPECT_EQ(m_mgr->EndLine(), 0);
    EXPECT_EQ(m_mgr->CallForwardNumber(QStringLiteral("0086123")), 0);
    EXPECT_EQ(m_mgr->SetVerifyResult(100, 0, info), 0);
    const QString last = QStringLiteral("call SetVerifyResult 100 0 bob 4");
    // The calls may reach the driver some time after the manager has returned. They arrive in
    // order, so once the last is seen the earlier ones are there to compare.
    ASSERT_TRUE(m_driver.WaitFor([&](const QString& l) { return l == last; }));
    EXPECT_EQ(Calls(m_driver.Seen()), QStringList({"call StopLine", "call ResetLine",
                                                   "call CallForwardNumber 0086123", last}));
}

TEST_F(EBoxModuleMgrTest, WithoutTheLibraryThereIsNoBox)
{
    // In a process of its own: once loaded, the library would be found
    // again by its name.
    QTemporaryDir empty;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("OXU_PROGRAM_DIR"), empty.path());
    // A library path inherited from the surroundings could lead the loader to the chip library
    // after all.
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kNoLibraryChildArg)});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    // The child's exit code is its number of failed checks, and their names are on its error
    // output.
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(m_socket));
}

// The library is there but has no socket to serve. The device loop must still start, and stop when
// asked.
TEST_F(EBoxModuleMgrTest, WithoutControlChannelTheLoopRunsIdle)
{
    qunsetenv(quillon::kSocketEnv);
    EBoxModuleMgr mgr;
    ASSERT_TRUE(mgr.HasChip());
    EXPECT_TRUE(mgr.DeviceLoopRunning());
    EXPECT_TRUE(mgr.StopDeviceLoop());
    EXPECT_FALSE(mgr.DeviceLoopRunning());
}

// Warnings caught while a manager goes away.
QStringList g_warnings;
// Qt takes a plain function as message handler, so the texts go to a global list. Debug and
// information messages are left out, since they may appear without a fault.
void CatchWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
}

TEST_F(EBoxModuleMgrTest, TheDeviceLoopEndsWithTheManager)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CatchWarnings);
        {
            EBoxModuleMgr mgr;
            ASSERT_TRUE(mgr.DeviceLoopRunning());
            SimDriver driver;
            ASSERT_TRUE(driver.Connect(m_socket));
            // No provider is set, so the state number is left open and the first 12 characters,
            // "result state", are compared. value(0) gives an empty text if no line came.
            EXPECT_EQ(driver.Command(QStringLiteral("state")).value(0).left(12), QStringLiteral("result state"));
        }
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
        // The socket was let go, so the next manager serves it again.
        EXPECT_FALSE(QFile::exists(m_socket));
    }
}

TEST_F(EBoxModuleMgrTest, TheApplicationQuitsCleanlyWhileTheLoopRuns)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kQuitChildArg)});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    // Qt warns with a text naming QThread when a thread object is destroyed while running. The
    // line "loop was running" proves that the child got as far as having a loop to stop.
    EXPECT_FALSE(errors.contains(QLatin1String("QThread"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QLatin1String("loop was running"))) << errors.toStdString();
}

// Checks first what the provider answers before and after a refresh, and then that it can be asked
// from a second thread while the GUI thread refreshes it.
TEST(EBoxProviderTest, AnswersFromTheSignedInAccountAndItsContacts)
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    user->ClearContacts();
    user->SetAccount(QStringLiteral("alice"));
    settings->SetValue(QStringLiteral("alice"), QStringLiteral("alice"));
    // The account's own value 4 differs from the general -1, so the answer after the refresh shows
    // which one was used.
    settings->SetValue(QStringLiteral("alice/AutoForwardContactIn"), 4);
    settings->SetValue(QStringLiteral("AutoForwardContactIn"), -1);
    settings->SetValue(QStringLiteral("alice/ForwardPasswd"), QStringLiteral("0011223344556677"));
    StructFriendInfo bob;
    bob.globalID = {1, 1, 4};
    platform::ToWide(QStringLiteral("bob"), bob.szLoginID);
    ASSERT_EQ(user->AddFriend(bob), 0);
    Pentagon::GetSharedState()->SetValue(2);

    EBoxProvider provider;
    StructFriendInfo got;
    // Nothing is known before the first refresh.
    EXPECT_FALSE(provider.GetContact(4, &got));
    EXPECT_EQ(provider.GetValue(QStringLiteral("AutoForwardContactIn")).toInt(), -1);
    provider.Refresh();
    EXPECT_EQ(provider.GetValue(QStringLiteral("AutoForwardContactIn")).toInt(), 4);
    ASSERT_TRUE(provider.GetContact(4, &got));
    EXPECT_EQ(platform::FromWide(got.szLoginID), QStringLiteral("bob"));
    EXPECT_FALSE(provider.GetContact(5, &got));
    // The password was set above for alice, yet the provider gives no value for it.
    EXPECT_FALSE(provider.GetValue(QStringLiteral("ForwardPasswd")).isValid());
    EXPECT_FALSE(provider.GetValue(QStringLiteral("user_password")).isValid());
    EXPECT_EQ(provider.GetState(), 2);
    Pentagon::GetSharedState()->SetValue(3);
    EXPECT_EQ(provider.GetState(), 3);

    // The device thread asks while the GUI thread changes contacts and
    // refreshes.
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    std::thread device([&] {
        // Runs at least 200 rounds even if stop comes early, and at most 100000 even if it never
        // comes, so that join can return.
        for (int i = 0; i < 100000 && (i < 200 || !stop.load()); ++i) {
            StructFriendInfo info;
            if (provider.GetContact(4, &info) && info.globalID.nUnitID == 4)
                answers.fetch_add(1);
            provider.GetValue(QStringLiteral("AutoForwardContactIn"));
            provider.GetState();
        }
    });
    QDeadlineTimer deadline(5000);
    // At least 200 refreshes, then more until the other thread has 100 answers or five seconds
    // have passed; a slow start of that thread could otherwise leave the two without overlap.
    for (int i = 0; i < 200 || (answers.load() < 100 && !deadline.hasExpired()); ++i) {
        bob.nStatus = i;
        user->UpdateFriend(bob);
        provider.Refresh();
    }
    stop = true;
    device.join();
    EXPECT_GT(answers.load(), 0);
    // The hub and the client state are shared by the process, so they are emptied again for the
    // tests that follow.
    user->ClearContacts();
    Pentagon::GetSharedState()->SetValue(0);
}

// The child of TheApplicationQuitsCleanlyWhileTheLoopRuns: an application
// whose e-box manager is never deleted quits from its event loop.
int QuitChild()
{
    QTemporaryDir dir;
    qputenv(quillon::kSocketEnv, dir.filePath(QStringLiteral("box.sock")).toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", ProgramFolderWithQuillon(dir).toLocal8Bit());
    auto* mgr = new EBoxModuleMgr();
    // Exit codes tell the parent what went wrong: 3 for a loop that did not start, 4 for one still
    // running after the event loop has ended.
    if (!mgr->DeviceLoopRunning())
        return 3;
    std::fprintf(stderr, "the loop was running\n");
    // The quit is set for 200 ms later because quitting has no effect until exec is running.
    QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    const int code = qApp->exec();
    return mgr->DeviceLoopRunning() ? 4 : code;
}

// The child of WithoutTheLibraryThereIsNoBox: no chip, no thread, and no
// operation or callback reaches a chip. Says what failed on stderr.
int NoLibraryChild()
{
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    EBoxModuleMgr mgr;
    StructFriendInfo info;
    check(!mgr.HasChip(), "no chip");
    check(!mgr.DeviceLoopRunning(), "no device loop");
    check(mgr.EndLine() == -1, "EndLine refused");
    check(mgr.CallForwardNumber(QStringLiteral("1")) == -1, "CallForwardNumber refused");
    check(mgr.SetVerifyResult(100, 0, info) == -1, "SetVerifyResult refused");
    check(mgr.StopDeviceLoop(0), "nothing to stop");
    // The callbacks are called directly here, as no device thread exists. The start callback is
    // answered 0 without a chip, and a null record gets -1.
    check(mgr.OnStartEBoxServer(0) == 0, "a callback made anyway");
    check(mgr.OnAutoForwardCertainFriend(0, nullptr) == -1, "no record refused");
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The child cases need the application object but not the test framework, so they branch off
    // between the two.
    if (argc > 1 && std::strcmp(argv[1], kQuitChildArg) == 0)
        return QuitChild();
    if (argc > 1 && std::strcmp(argv[1], kNoLibraryChildArg) == 0)
        return NoLibraryChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
