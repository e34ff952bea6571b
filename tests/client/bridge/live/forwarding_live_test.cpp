// E-box forwarding between two real clients' bridges over the running local
// service: each client is its own process (one communication manager on the
// built logic layer, signed in through the core-logic library), and every
// peer message travels through the service's relay. The e-box side opens
// the dialogue, the calling side answers each prompt as its keypad would.
// Checked: a dialogue with the password check dials; a dial request that no
// dialogue asked for is refused, as is every other unasked step; wrong
// passwords lock that caller out (and no one else) until the lock-out ends;
// no forwarding password is written anywhere.
#include "tests/client/bridge/live/liveservice.h"
#include "tests/client/bridge/live/peerprocess.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Transcript lines read as text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const char kSeed[] = R"({
  "settings": {"broadcast": "", "url_base": "http://127.0.0.27:8080/u/"},
  "accounts": [
    {"login": "27001", "password": "ebox-27001", "nickname": "Ebox"},
    {"login": "27002", "password": "caller-27002", "nickname": "Caller"},
    {"login": "27003", "password": "third-27003", "nickname": "Third"}
  ],
  "friends": [ {"owner": "27001", "friend": "27002", "mutual": true} ]
})";

// The e-box side's forwarding password; it must never be written down in
// clear by either client.
const QString kPassword = QStringLiteral("fw7319x");
const QString kWrong = QStringLiteral("fw0000x");

QString Program()
{
    return QStringLiteral(BRIDGELIVE_PEER_PROGRAM);
}

class ForwardingLiveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bridge_forward_live_test";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        s_service = new LiveService(QStringLiteral("127.0.0.27"), QByteArray(kSeed));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
        s_ebox = new PeerProcess;
        s_caller = new PeerProcess;
        s_third = new PeerProcess;
        SignIn(s_ebox, "27001 ebox-27001", 1, s_eboxId);
        SignIn(s_caller, "27002 caller-27002", 1, s_callerId);
        // Another user, no one's friend, who may also use the e-box.
        SignIn(s_third, "27003 third-27003", 0, s_thirdId);
        // The e-box side: both kinds allowed, a password asked first.
        s_ebox->Send(QStringLiteral("forward 2 2 2 102"));
        s_ebox->Send(QStringLiteral("password ") + kPassword);
        // Both are in the voice session set up for forwarding.
        for (PeerProcess* peer : {s_ebox, s_caller, s_third})
            peer->Send(QStringLiteral("state 3"));
    }

    static void SignIn(PeerProcess* peer, const char* login, int friends, QString& id)
    {
        ASSERT_TRUE(peer->Start(Program(), QStringLiteral("127.0.0.27"))) << peer->Lines().join('\n').toStdString();
        peer->Send(QStringLiteral("login %1 3").arg(QLatin1String(login)));
        // The friend list comes first, then the sign-in is reported.
        ASSERT_TRUE(peer->WaitFor(QStringLiteral("friends %1").arg(friends), 30000))
            << peer->Lines().join('\n').toStdString();
        const QString line = peer->WaitForPrefix(QStringLiteral("logined "));
        ASSERT_TRUE(line.startsWith(QLatin1String("logined 0 "))) << peer->Lines().join('\n').toStdString();
        id = line.section(QLatin1Char(' '), 2);
        // The answer to the login chain's last question about this user.
        ASSERT_FALSE(peer->WaitForPrefix(QStringLiteral("privacy -1 0 %1 ").arg(id)).isEmpty());
    }

    static void TearDownTestSuite()
    {
        for (PeerProcess* peer : {s_ebox, s_caller, s_third}) {
            if (peer) {
                EXPECT_EQ(peer->Stop(), 0);
            }
            delete peer;
        }
        s_ebox = s_caller = s_third = nullptr;
        if (s_service) {
            EXPECT_EQ(s_service->Stop(), 0) << s_service->Output().toStdString();
        }
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_ebox, nullptr);
        ASSERT_FALSE(s_eboxId.isEmpty());
        ASSERT_FALSE(s_callerId.isEmpty());
        ASSERT_FALSE(s_thirdId.isEmpty());
        eboxMark = s_ebox->Mark();
        callerMark = s_caller->Mark();
    }

    // A calling side's keypad: one answer to the e-box side.
    static void Key(PeerProcess* peer, int type, const QString& text)
    {
        peer->Send(QStringLiteral("step %1 %2 %3").arg(s_eboxId).arg(type).arg(text));
    }
    static void Key(int type, const QString& text) { Key(s_caller, type, text); }

    static QString Received(const QString& from, int type, int result)
    {
        return QStringLiteral("recv %1 from %2 -> %3").arg(type).arg(from).arg(result);
    }
    static QString FromEbox(int type) { return Received(s_eboxId, type, 0); }
    static QString FromCaller(int type, int result = 0) { return Received(s_callerId, type, result); }
    static QString Prompt(const char* signal) { return QString::fromLatin1(signal).arg(s_eboxId); }
    // What a calling side shows for one message of the e-box side: the
    // prompt's signal (if any) and its sound, then the message's own line.
    static QStringList Told(const char* signal, const char* sound, int type)
    {
        QStringList lines;
        if (signal)
            lines << Prompt(signal);
        lines << QStringLiteral("sound ") + QLatin1String(sound) << FromEbox(type);
        return lines;
    }
    // The menu that opens every dialogue: sound first, then the keypad.
    static QStringList Opening()
    {
        return {QStringLiteral("sound tip1.wav"), Prompt("Prepare(%1,Ebox)"), FromEbox(12)};
    }

    static void ExpectNoPasswordWritten()
    {
        for (PeerProcess* peer : {s_ebox, s_caller, s_third}) {
            const QByteArray files = peer->AllFileBytes();
            // The log is there to be searched.
            EXPECT_TRUE(files.contains(",msg:"));
            EXPECT_FALSE(files.contains(kPassword.toUtf8()));
            EXPECT_FALSE(files.contains(kWrong.toUtf8()));
        }
    }

    static LiveService* s_service;
    static PeerProcess* s_ebox;
    static PeerProcess* s_caller;
    static PeerProcess* s_third;
    static QString s_eboxId, s_callerId, s_thirdId;
    int eboxMark = 0, callerMark = 0;
};

LiveService* ForwardingLiveTest::s_service = nullptr;
PeerProcess* ForwardingLiveTest::s_ebox = nullptr;
PeerProcess* ForwardingLiveTest::s_caller = nullptr;
PeerProcess* ForwardingLiveTest::s_third = nullptr;
QString ForwardingLiveTest::s_eboxId;
QString ForwardingLiveTest::s_callerId;
QString ForwardingLiveTest::s_thirdId;

TEST_F(ForwardingLiveTest, ManualForwardingDialsAfterThePasswordCheck)
{
    s_ebox->Send(QStringLiteral("open ") + s_callerId);
    ASSERT_TRUE(s_caller->WaitFor(Prompt("Prepare(%1,Ebox)")));
    Key(16, QStringLiteral("2"));
    ASSERT_TRUE(s_caller->WaitFor(Prompt("NeedPasswd(1,%1)")));
    // One wrong answer is below the limit: asked again.
    Key(18, kWrong);
    ASSERT_TRUE(s_caller->WaitFor(Prompt("NeedPasswd(1,%1)")));
    Key(18, kPassword);
    ASSERT_TRUE(s_caller->WaitFor(Prompt("NeedNumber(%1)")));
    Key(19, QStringLiteral("5551234"));
    ASSERT_TRUE(s_ebox->WaitFor(QStringLiteral("Dial(5551234)")));
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("sound tip8.wav")));
    // The dialogue is over: the same request again dials nothing.
    Key(19, QStringLiteral("5551234"));
    ASSERT_TRUE(s_ebox->WaitFor(FromCaller(19, -1)));
    s_ebox->Settle(300);
    s_caller->Settle(300);

    const QStringList ebox = {
        FromCaller(16), FromCaller(18), FromCaller(18), QStringLiteral("Dial(5551234)"), FromCaller(19),
        FromCaller(19, -1),
    };
    EXPECT_EQ(s_ebox->Since(eboxMark), ebox);
    const QStringList caller = Opening() + Told("NeedPasswd(1,%1)", "tip2.wav", 14)
        + Told("NeedPasswd(1,%1)", "tip7.wav", 24) + Told("NeedNumber(%1)", "tip11.wav", 15)
        + Told(nullptr, "tip8.wav", 23);
    EXPECT_EQ(s_caller->Since(callerMark), caller);
    // Each side's layer acknowledged every message of the other.
    EXPECT_EQ(s_caller->AcksSince(callerMark), 5);
    EXPECT_EQ(s_ebox->AcksSince(eboxMark), 5);
    ExpectNoPasswordWritten();
}

TEST_F(ForwardingLiveTest, StepsNoDialogueAskedForAreRefused)
{
    // The dial request alone, and every other step, without an open
    // dialogue: nothing is dialled and nothing is answered.
    const std::pair<int, QString> steps[] = {
        {19, QStringLiteral("5551234")}, {18, kPassword}, {17, kPassword}, {16, QStringLiteral("1")},
    };
    QStringList ebox;
    for (const auto& [type, text] : steps) {
        Key(type, text);
        ASSERT_TRUE(s_ebox->WaitFor(FromCaller(type, -1)));
        ebox << FromCaller(type, -1);
    }
    s_ebox->Settle(500);
    s_caller->Settle(300);
    EXPECT_EQ(s_ebox->Since(eboxMark), ebox);
    EXPECT_EQ(s_caller->Since(callerMark), QStringList());
}

TEST_F(ForwardingLiveTest, WrongPasswordsLockOnlyThatCallerOutUntilTheLockOutEnds)
{
    const int thirdMark = s_third->Mark();
    s_ebox->Send(QStringLiteral("open ") + s_callerId);
    ASSERT_TRUE(s_caller->WaitFor(Prompt("Prepare(%1,Ebox)")));
    Key(16, QStringLiteral("1"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(s_caller->WaitFor(Prompt("NeedPasswd(0,%1)"))) << i;
        Key(17, kWrong);
    }
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("sound tip10.wav")));

    // Another user is not locked out by the caller's wrong answers.
    s_ebox->Send(QStringLiteral("open ") + s_thirdId);
    ASSERT_TRUE(s_third->WaitFor(Prompt("Prepare(%1,Ebox)")));
    Key(s_third, 16, QStringLiteral("1"));
    ASSERT_TRUE(s_third->WaitFor(Prompt("NeedPasswd(0,%1)")));
    Key(s_third, 17, kPassword);
    ASSERT_TRUE(s_third->WaitFor(QStringLiteral("sound tip3.wav")));

    // The locked caller: even the right password is refused now.
    Key(17, kPassword);
    ASSERT_TRUE(s_ebox->WaitFor(FromCaller(17, -1)));
    // The lock-out ends the forwarding session after its wait.
    ASSERT_TRUE(s_ebox->WaitFor(QStringLiteral("EndForwardSession"), 15000));
    s_caller->Settle(200);
    s_third->Settle(100);

    // In the order the test drove them; the end of the lock-out comes on
    // its own clock, once.
    QStringList ebox = s_ebox->Since(eboxMark);
    EXPECT_EQ(ebox.removeAll(QStringLiteral("EndForwardSession")), 1);
    const QStringList expectedEbox = {
        FromCaller(16),
        FromCaller(17),
        FromCaller(17),
        FromCaller(17),
        Received(s_thirdId, 16, 0),
        QStringLiteral("Dial(102)"),
        Received(s_thirdId, 17, 0),
        FromCaller(17, -1),
    };
    EXPECT_EQ(ebox, expectedEbox);
    const QStringList lockedCaller = Opening() + Told("NeedPasswd(0,%1)", "tip2.wav", 13)
        + Told("NeedPasswd(0,%1)", "tip7.wav", 21) + Told("NeedPasswd(0,%1)", "tip7.wav", 21)
        + Told(nullptr, "tip10.wav", 22);
    EXPECT_EQ(s_caller->Since(callerMark), lockedCaller);
    const QStringList third =
        Opening() + Told("NeedPasswd(0,%1)", "tip2.wav", 13) + Told(nullptr, "tip3.wav", 20);
    EXPECT_EQ(s_third->Since(thirdMark), third);

    // A new dialogue after the lock-out starts afresh: the right password
    // dials the automatic number.
    const int eboxAgain = s_ebox->Mark();
    s_ebox->Send(QStringLiteral("open ") + s_callerId);
    ASSERT_TRUE(s_caller->WaitFor(Prompt("Prepare(%1,Ebox)")));
    Key(16, QStringLiteral("1"));
    ASSERT_TRUE(s_caller->WaitFor(Prompt("NeedPasswd(0,%1)")));
    Key(17, kPassword);
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("sound tip3.wav")));
    s_ebox->Settle(200);
    // The dial happens inside the handling of the password.
    const QStringList dialled = {FromCaller(16), QStringLiteral("Dial(102)"), FromCaller(17)};
    EXPECT_EQ(s_ebox->Since(eboxAgain), dialled);
    ExpectNoPasswordWritten();
}

// "Reject calls from strangers" drops a stranger's ordinary call request
// (type 0) without an answer; the open request (type 30) rings whoever sends
// it, a stranger's as a friend's.
TEST_F(ForwardingLiveTest, CallRequestsFromStrangersAreDroppedWhenTheUserRejectsThem)
{
    const int thirdMark = s_third->Mark();
    s_caller->Send(QStringLiteral("state 2"));
    s_caller->Send(QStringLiteral("privacy 100"));
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("privacy -1 0 %1 0 100").arg(s_callerId)));
    const int callsMark = s_caller->Mark();

    s_third->Send(QStringLiteral("call %1 0").arg(s_callerId));
    ASSERT_TRUE(s_caller->WaitFor(Received(s_thirdId, 0, -1)));
    s_third->Send(QStringLiteral("call %1 30").arg(s_callerId));
    ASSERT_TRUE(s_caller->WaitFor(Received(s_thirdId, 30, 0)));
    s_caller->Settle(200);
    const QStringList fromStranger = s_caller->Since(callsMark);
    ASSERT_EQ(fromStranger.size(), 3) << fromStranger.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fromStranger[0], Received(s_thirdId, 0, -1));
    // The stranger's open request rings, naming him as the participant.
    EXPECT_TRUE(fromStranger[1].startsWith(QStringLiteral("IncomingCall("))) << fromStranger[1].toStdString();
    EXPECT_TRUE(fromStranger[1].endsWith(QStringLiteral(":%1)").arg(s_thirdId))) << fromStranger[1].toStdString();
    EXPECT_EQ(fromStranger[2], Received(s_thirdId, 30, 0));

    // Idle again (the privacy answer shows the state was taken), then the
    // friend's open request rings too.
    s_caller->Send(QStringLiteral("state 2"));
    s_caller->Send(QStringLiteral("privacy 100"));
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("privacy -1 0 %1 0 100").arg(s_callerId)));
    const int friendMark = s_caller->Mark();
    s_ebox->Send(QStringLiteral("call %1 30").arg(s_callerId));
    ASSERT_TRUE(s_caller->WaitFor(Received(s_eboxId, 30, 0)));
    s_caller->Settle(200);
    s_third->Settle(200);
    const QStringList caller = s_caller->Since(friendMark);
    ASSERT_EQ(caller.size(), 2) << caller.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(caller[0].startsWith(QStringLiteral("IncomingCall(127.0.0.27,19990,"))) << caller[0].toStdString();
    EXPECT_TRUE(caller[0].endsWith(QStringLiteral(",1,27001:Ebox:0:1:%1)").arg(s_eboxId))) << caller[0].toStdString();
    EXPECT_EQ(caller[1], Received(s_eboxId, 30, 0));
    // The refused stranger hears nothing, not even "busy".
    EXPECT_EQ(s_third->Since(thirdMark), QStringList());

    s_caller->Send(QStringLiteral("privacy 0"));
    ASSERT_TRUE(s_caller->WaitFor(QStringLiteral("privacy -1 0 %1 0 0").arg(s_callerId)));
    s_caller->Send(QStringLiteral("state 3"));
}

} // namespace
