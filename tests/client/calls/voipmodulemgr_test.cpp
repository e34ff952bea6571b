// The IP-call module manager: its command texts, its answers to the module's
// events (tips, information box, stop after the box) and its failures, with
// a recording stand-in for the module; then a real call through the IP-call
// module and the gateway stand-in over loopback: progress, DTMF at the node,
// the user's stop, and a busy number.
#include "client/calls/dialmgr.h"
#include "client/calls/padkey.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/calls/sessionparticipant.h"
#include "client/calls/sessiontimer.h"
#include "client/calls/voipmodulemgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"
#include "tests/client/calls/fakedarvic/fakedarvicprobe.h"
#include "tests/darvic/childprocess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

// Drives VoIPModuleMgr by StartCall, SendDTMF, OnEvent and StopCall and watches its signals, the
// message window and the commands received by the module. The basic fixture loads the recording
// module, PhoneCallTest puts a SessionMgr in front of it, and VoIPGatewayTest switches to the real
// module and reads the gateway's log. Account, settings, shared state and message window belong to
// the process, so fixtures set them before a test. An error shows its box at once but posts its
// stop, so tests deliver posted events before counting stops. PrintTo lets GoogleTest print a
// QString as text.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using darvictest::ChildProcess;

// The process's settings store is a folder of this run's.
void SignIn(const QString& account, const QString& password)
{
    // StartCall puts the account and password of this shared user into its command, so they have
    // to be set before a call starts.
    Pentagon::GetCurrentUser()->SetAccount(account);
    Pentagon::GetCurrentUser()->SetPassword(password);
}

class VoIPModuleMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignIn(QStringLiteral("4500451"), QStringLiteral("pass-word"));
        GlobalSettings* settings = Pentagon::GetGlobalSettings();
        settings->SetValue(QStringLiteral("VoIPServerAddress"), QStringLiteral("127.0.45.1"));
        settings->SetValue(QStringLiteral("VoIPShowNumber"), QStringLiteral("999"));
        mgr.setModuleFolder(QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR));
        // Reading the recorded commands also empties the record. This read drops what an earlier
        // test left; later reads return just what came since the one before.
        FakeDarvicCommands();
        MessageWindow::Instance()->hide();
    }
    void TearDown() override
    {
        // Also runs when a test has already stopped its call or failed halfway, so no call stays
        // with the module for the next test.
        mgr.StopCall();
        MessageWindow::Instance()->hide();
    }

    // Must stay ahead of the spies: they connect to it when they are constructed, and members are
    // constructed in the order of declaration.
    VoIPModuleMgr mgr;
    QSignalSpy tips { &mgr, &VoIPModuleMgr::signal_ProcessTip };
    QSignalSpy starts { &mgr, &VoIPModuleMgr::signal_StartCall };
    QSignalSpy stops { &mgr, &VoIPModuleMgr::signal_StopCall };
};

TEST(VoIPCallCommand, FieldsAndNumber)
{
    struct Case {
        const char* server;
        const char* account;
        const char* password;
        const char* show;
        const char* number;
        // The expected text is a '-' before each field, in the order server, account, password,
        // shown number, dialled number. Plus and parentheses are dropped from the dialled number
        // and spaces are kept: "+86 (10) 1234" becomes "86 10 1234". In the escaped fields a
        // backslash is doubled as well.
        const char* command;
    } cases[] = {
        { "127.0.0.1", "100200", "pw", "999", "+86 (10) 1234", "-127.0.0.1-100200-pw-999-86 10 1234" },
        { "127.0.0.1", "100200", "pw", "999", "100", "-127.0.0.1-100200-pw-999-100" },
        // A '-' inside a field is escaped and never moves the fields; the
        // number is the last field and keeps its own.
        { "srv", "acct", "pa-ss", "999", "12345", "-srv-acct-pa\\-ss-999-12345" },
        { "srv", "ac\\ct", "pw", "9-9", "010-1234", "-srv-ac\\\\ct-pw-9\\-9-010-1234" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoIPModuleMgr::CallCommand(QString::fromUtf8(c.server), QString::fromUtf8(c.account),
                      QString::fromUtf8(c.password), QString::fromUtf8(c.show), QString::fromUtf8(c.number)),
            QString::fromUtf8(c.command))
            << c.number;
    // 259 characters fit the module's buffer; one more is refused, never cut.
    const QString base = VoIPModuleMgr::CallCommand(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p"),
        QStringLiteral("9"), QString());
    // With one character per field the base is "-s-a-p-9-", 9 characters, which leaves 259 - 9 =
    // 250 digits for the longest number.
    const QString fits(VoIPModuleMgr::MaxCommandChars - base.size(), QLatin1Char('1'));
    EXPECT_EQ(VoIPModuleMgr::CallCommand(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p"),
                  QStringLiteral("9"), fits)
                  .size(),
        VoIPModuleMgr::MaxCommandChars);
    // One digit more makes 260 characters, and the result is an empty string. A shortened command
    // would dial a different number.
    EXPECT_TRUE(VoIPModuleMgr::CallCommand(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("p"),
        QStringLiteral("9"), fits + QLatin1Char('1'))
                    .isEmpty());
}

TEST_F(VoIPModuleMgrTest, StartsWithTheAccountsSettingsAndStopsAtTheModule)
{
    EXPECT_EQ(mgr.StartCall(QStringLiteral("+86 (10) 1234")), 0);
    EXPECT_TRUE(mgr.isBound());
    EXPECT_EQ(FakeDarvicCommands(), QStringList { QStringLiteral("-127.0.45.1-4500451-pass\\-word-999-86 10 1234") });
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips[0][0].toInt(), 0);
    EXPECT_EQ(tips[0][1].toString(), QStringLiteral("Start verifying pre-pay card."));
    // Once the account has settings of its own, they are the ones read.
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    settings->SeedAccountSettings(QStringLiteral("4500451"));
    settings->SetValue(QStringLiteral("4500451"), 1);
    // Changes the shown number for this account alone. The next command carries 777 with the same
    // server as before.
    settings->SetValue(GlobalSettings::AccountKey(QStringLiteral("4500451"), QStringLiteral("VoIPShowNumber")),
        QStringLiteral("777"));
    EXPECT_EQ(mgr.StopCall(), 0);
    EXPECT_FALSE(mgr.isBound());
    EXPECT_EQ(tips.last()[0].toInt(), 5);
    EXPECT_EQ(tips.last()[1].toString(), QStringLiteral("You have hung up."));
    mgr.StartCall(QStringLiteral("100"));
    // The list has a single entry, so StopCall between the two calls has added no command to the
    // record.
    EXPECT_EQ(FakeDarvicCommands(), QStringList { QStringLiteral("-127.0.45.1-4500451-pass\\-word-777-100") });
    // The settings store is shared by all tests of the process. Left in place, the account's own
    // values would be used by later tests in place of the general ones.
    settings->Remove(QStringLiteral("4500451"));
    // Gives a wrongly posted stop time to arrive. A stop by StopCall is the caller's own doing and
    // must not be reported back through signal_StopCall.
    QTest::qWait(20);
    EXPECT_EQ(stops.size(), 0);
}

TEST_F(VoIPModuleMgrTest, DtmfOnlyWhileInCall)
{
    // A number of the form "events:..." makes the recording module raise these events during the
    // start. None of the three counts as connected, so the key that follows is not sent.
    mgr.StartCall(QStringLiteral("events:107,116,109"));
    FakeDarvicCommands();
    mgr.SendDTMF(5);
    EXPECT_TRUE(FakeDarvicCommands().isEmpty());
    EXPECT_FALSE(mgr.inCall());
    // Event 110 is the one that opens the way for DTMF; StopCall closes it again.
    mgr.OnEvent(110, u"");
    EXPECT_TRUE(mgr.inCall());
    // The digits as they are, the keypads' star (10) and pound (11) as their
    // symbols; a value of no key is not sent.
    for (int key : { 5, 0, 10, 11, 12, -1 })
        mgr.SendDTMF(key);
    // Four commands for six keys: 10 and 11 turn into * and #, while 12 and -1 leave nothing.
    EXPECT_EQ(FakeDarvicCommands(),
        (QStringList { QStringLiteral("-property-dtmf-5-"), QStringLiteral("-property-dtmf-0-"),
            QStringLiteral("-property-dtmf-*-"), QStringLiteral("-property-dtmf-#-") }));
    mgr.StopCall();
    EXPECT_FALSE(mgr.inCall());
    mgr.SendDTMF(1);
    EXPECT_TRUE(FakeDarvicCommands().isEmpty());
}

// What each event code leads to: the tip signal's code, the call start, or
// the information box followed by the stop once the event loop runs.
TEST_F(VoIPModuleMgrTest, EventTable)
{
    // One call serves the whole table. A row with a box asks for the stop by signal and nothing
    // here answers with StopCall, so the rows after it still find a call to report on.
    mgr.StartCall(QStringLiteral("100"));
    struct Case {
        int code;
        int tipCode; // -1 none
        bool started;
        bool box;
    } cases[] = {
        { 0, 1, false, false }, { 109, 1, false, false }, { 116, 1, false, false }, { 107, 0, false, false },
        { 110, 3, true, false }, { 113, 5, false, false }, { 13, -1, false, false }, { 101, -1, false, false },
        { 117, -1, false, false }, { 1, -1, false, true }, { 10, -1, false, true }, { 12, -1, false, true },
        { 17, -1, false, true }, { 18, -1, false, true }, { 100, -1, false, true }, { 106, -1, false, true },
        { 108, -1, false, true }, { 111, -1, false, true }, { 112, -1, false, true }, { 115, -1, false, true },
    };
    for (const Case& c : cases) {
        tips.clear();
        starts.clear();
        stops.clear();
        MessageWindow::Instance()->hide();
        // The text handed over with the event must not reach the user; the checks below expect the
        // manager's own tip for the code.
        mgr.OnEvent(c.code, u"the module's own text");
        EXPECT_EQ(tips.size(), c.tipCode < 0 ? 0 : 1) << c.code;
        // Guards the index: when the count above was wrong and no signal came, the row fails
        // without reading an empty list.
        if (c.tipCode >= 0 && !tips.isEmpty()) {
            EXPECT_EQ(tips[0][0].toInt(), c.tipCode) << c.code;
            EXPECT_EQ(tips[0][1].toString(), mgr.tip(c.code)) << c.code;
        }
        EXPECT_EQ(starts.size(), c.started ? 1 : 0) << c.code;
        EXPECT_EQ(MessageWindow::Instance()->isVisible(), c.box) << c.code;
        if (c.box) {
            EXPECT_EQ(MessageWindow::Instance()->Text(), mgr.tip(c.code)) << c.code;
        }
        // The stop comes after the module's callback, from the event loop.
        EXPECT_EQ(stops.size(), 0) << c.code;
        // Delivers the events posted to the manager alone, so the stop arrives at a known point
        // and nothing else in the process moves.
        QCoreApplication::sendPostedEvents(&mgr);
        EXPECT_EQ(stops.size(), c.box ? 1 : 0) << c.code;
    }
    EXPECT_EQ(mgr.tip(112), QStringLiteral("Phone has been hung up. The call is finished"));
}

TEST_F(VoIPModuleMgrTest, AStopPostedForAnEndedCallStopsNothingLater)
{
    mgr.StartCall(QStringLiteral("events:112"));
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    // The user hangs up before the event loop runs; the next call stays.
    mgr.StopCall();
    // A call is running again when the old stop arrives, so it is not enough for the manager to
    // ask whether there is a call: the stop has to belong to the one that posted it.
    mgr.StartCall(QStringLiteral("100"));
    QCoreApplication::sendPostedEvents(&mgr);
    EXPECT_EQ(stops.size(), 0);
    EXPECT_TRUE(mgr.isBound());
}

TEST_F(VoIPModuleMgrTest, FailuresShowTheirTipAndStop)
{
    struct Case {
        const char* name;
        QString folder;
        QString number;
        // The code whose tip the box must show. In the last row it is the event's own code, 106,
        // and not the one for a refused start.
        int code;
    } cases[] = {
        { "module missing", QStringLiteral("/nonexistent"), QStringLiteral("100"), 105 },
        { "held elsewhere", QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR), QStringLiteral("refuse"), 114 },
        { "too long", QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR), QString(300, QLatin1Char('1')), 104 },
        // An event during Start already told the user: one box, its own.
        { "refused with an event", QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR), QStringLiteral("events:106"), 106 },
    };
    for (const Case& c : cases) {
        stops.clear();
        MessageWindow::Instance()->hide();
        // Set for every row, because the first one points to a folder without a module and the
        // others need it back.
        mgr.setModuleFolder(c.folder);
        mgr.StartCall(c.number);
        EXPECT_TRUE(MessageWindow::Instance()->isVisible()) << c.name;
        EXPECT_EQ(MessageWindow::Instance()->Text(), mgr.tip(c.code)) << c.name;
        EXPECT_FALSE(mgr.tip(c.code).isEmpty()) << c.name;
        QCoreApplication::sendPostedEvents(&mgr);
        // Exactly one stop for each failure, also for the row in which an event and the refusal
        // come together.
        EXPECT_EQ(stops.size(), 1) << c.name;
        // The signal has only asked for the stop; this call ends the attempt so that the next row
        // begins from an unbound manager.
        mgr.StopCall();
    }
    // The number of 300 ones would show up as "11111" in any command, whole or cut. Nothing was
    // recorded, so it was refused before reaching the module.
    EXPECT_TRUE(FakeDarvicCommands().filter(QStringLiteral("11111")).isEmpty());
}

TEST_F(VoIPModuleMgrTest, TipsFollowTheLanguage)
{
    // Built at construction, with no language change at all.
    EXPECT_EQ(mgr.tip(105), QStringLiteral("Load communication module failed."));
    EXPECT_EQ(mgr.tip(17), QStringLiteral("Function is not available."));
    // Code 13 has no text, in line with the event table, where it causes neither a tip nor a box.
    EXPECT_TRUE(mgr.tip(13).isEmpty());
    // A language switched while idle: the next error shows the new text.
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(OXU_TEST_LANG_DIR "/oxu_ZH.qm")));
    QCoreApplication::installTranslator(&chinese);
    // The tips are stored texts, so they change when the manager handles this event and not when
    // the translator is installed. Only its own language event is delivered here.
    QCoreApplication::sendPostedEvents(&mgr, QEvent::LanguageChange);
    EXPECT_EQ(mgr.tip(105), QStringLiteral("加载通信模块失败。"));
    mgr.setModuleFolder(QStringLiteral("/nonexistent"));
    mgr.StartCall(QStringLiteral("100"));
    EXPECT_EQ(MessageWindow::Instance()->Text(), QStringLiteral("加载通信模块失败。"));
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::sendPostedEvents(&mgr, QEvent::LanguageChange);
    // Asks for another code than before, which shows that the table as a whole went back to
    // English and not just the tip that was used.
    EXPECT_EQ(mgr.tip(115), QStringLiteral("Lost connection."));
}

// The session manager's phone calls, with the recording stand-in: a call to
// an external phone starts no audio session, goes through the module, is
// connected by its 110, takes keys as DTMF, and ends at the far end or by
// the user with the balance refreshed and its call record.
class PhoneCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignIn(QStringLiteral("4500451"), QStringLiteral("pass-word"));
        StructFriendInfo me;
        platform::ToWide(QStringLiteral("4500451"), me.szLoginID);
        platform::ToWide(QStringLiteral("Caller"), me.szNickName);
        me.globalID = LOGICGLOBALID { 1, 2, 4500451 };
        Pentagon::GetCurrentUser()->SetUserInfo(me);
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("VoIPServerAddress"), QStringLiteral("127.0.45.1"));
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("VoIPShowNumber"), QStringLiteral("999"));
        Pentagon::GetSharedState()->SetValue(2);
        session.voipModuleMgr()->setModuleFolder(QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR));
        session.setRingPlayer([](const QString&, bool) {});
        // Sets the shared state back to 2 at every end of a session, the value SetUp starts with,
        // because some tests dial several times in a row.
        QObject::connect(&session, &SessionMgr::signal_EndSession, [] { Pentagon::GetSharedState()->SetValue(2); });
        FakeDarvicCommands();
        MessageWindow::Instance()->hide();
    }
    void TearDown() override
    {
        MessageWindow::Instance()->hide();
        Pentagon::GetSharedState()->SetValue(0);
    }
    // Starts a call the way the client does for a number: the phone comes first, with the number
    // as its login and -911 as picture and in all three parts of its id, and the local user
    // second.
    void Dial(const QString& number)
    {
        StructFriendInfo phone;
        platform::ToWide(number, phone.szLoginID);
        phone.nPictureIndex = -911;
        phone.globalID = LOGICGLOBALID { -911, -911, -911 };
        StructFriendInfo me;
        Pentagon::GetCurrentUser()->GetUserInfo(me);
        CFriendInfoArray list;
        list.Add(phone);
        list.Add(me);
        session.slot_StartSession(list);
    }
    // Declared before the spies for the same reason as in the fixture above: they connect to it on
    // construction.
    SessionMgr session;
    QSignalSpy audio { &session, &SessionMgr::signal_CreateAudioSession };
    QSignalSpy balance { &session, &SessionMgr::signal_RefreshAccountBalance };
    QSignalSpy ends { &session, &SessionMgr::signal_EndSession };
    QSignalSpy records { &session, &SessionMgr::signal_RecordSession };
};

TEST_F(PhoneCallTest, ConnectedByTheModuleWithDtmfThenEndedAtTheFarEnd)
{
    // The four events arrive while the call is being started, so after Dial returns the session is
    // already connected and the test needs no waiting.
    Dial(QStringLiteral("events:107,116,109,110"));
    EXPECT_EQ(session.GetSessionKind(), 1);
    EXPECT_EQ(audio.size(), 0);
    EXPECT_EQ(FakeDarvicCommands(), QStringList { QStringLiteral("-127.0.45.1-4500451-pass\\-word-999-events:107,116,109,110") });
    // Connected: stage 3, the duration runs, the row shows the module's tip.
    EXPECT_EQ(session.sessionStage(), SessionMgr::StageConnected);
    EXPECT_TRUE(session.sessionHall()->durationTimer()->IsRunning());
    ASSERT_NE(session.sessionHall()->row(-911), nullptr);
    EXPECT_EQ(session.sessionHall()->row(-911)->GetState(), 3);
    session.slot_DialCertainBtn(1);
    session.slot_DialCertainBtn(2);
    EXPECT_EQ(FakeDarvicCommands(), (QStringList { QStringLiteral("-property-dtmf-1-"), QStringLiteral("-property-dtmf-2-") }));
    // The far end hangs up: the box, then the end once the event loop runs.
    session.voipModuleMgr()->OnEvent(112, u"");
    // The box is already up at this point, but the end waits in the event queue, so the module's
    // callback returns before its call is taken down.
    EXPECT_EQ(ends.size(), 0);
    QCoreApplication::sendPostedEvents(session.voipModuleMgr());
    // One hang-up at the far end gives one end, one refresh of the balance and one record; the
    // stop that the session sends to the module must not start a second round.
    EXPECT_EQ(ends.size(), 1);
    EXPECT_EQ(balance.size(), 1);
    EXPECT_EQ(records.size(), 1);
    EXPECT_EQ(session.sessionStage(), SessionMgr::StageIdle);
    EXPECT_FALSE(session.voipModuleMgr()->isBound());
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    EXPECT_EQ(MessageWindow::Instance()->Text(), QStringLiteral("Phone has been hung up. The call is finished"));
    // A key after the end goes nowhere.
    session.slot_DialCertainBtn(3);
    EXPECT_TRUE(FakeDarvicCommands().isEmpty());
}

TEST_F(PhoneCallTest, TheUsersHangUpStopsTheModuleAndRefreshesTheBalance)
{
    struct Case {
        int code;
        // Closing with 0 refreshes the balance, closing with -900 does not. The call record is
        // written in both cases.
        int refreshes;
    } cases[] = { { 0, 1 }, { -900, 0 } };
    for (const Case& c : cases) {
        balance.clear();
        records.clear();
        // A plain number raises no connecting event in the recording module, so the session stays
        // in the calling stage until it is closed.
        Dial(QStringLiteral("1000"));
        EXPECT_EQ(session.sessionStage(), SessionMgr::StageCalling) << c.code;
        EXPECT_TRUE(session.voipModuleMgr()->isBound()) << c.code;
        session.CloseSession(c.code);
        EXPECT_FALSE(session.voipModuleMgr()->isBound()) << c.code;
        EXPECT_EQ(balance.size(), c.refreshes) << c.code;
        EXPECT_EQ(records.size(), 1) << c.code;
        EXPECT_EQ(session.GetSessionKind(), 0) << c.code;
    }
    // A stop that the module posted before the hang-up ends no later call.
    Dial(QStringLiteral("events:115"));
    session.CloseSession(0);
    Dial(QStringLiteral("1000"));
    QCoreApplication::sendPostedEvents(session.voipModuleMgr());
    EXPECT_EQ(session.sessionStage(), SessionMgr::StageCalling);
    session.CloseSession(0);
}

// The real module against the gateway stand-in.
class VoIPGatewayTest : public VoIPModuleMgrTest
{
protected:
    static void SetUpTestSuite()
    {
        // The folder and the gateway are made once for all tests of the suite, so the log keeps
        // growing from test to test and checks have to compare with an earlier count or position.
        s_dir = new QTemporaryDir();
        ASSERT_TRUE(s_dir->isValid());
        const QString db = s_dir->filePath(QStringLiteral("service.db"));
        // The account and password must equal those that the fixture's SetUp signs in with, since
        // the gateway gets this same database.
        ASSERT_EQ(ChildProcess::Execute(Bin("oxu-service"),
                      { QStringLiteral("--db"), db, QStringLiteral("--add-account"), QStringLiteral("4500451"),
                          QStringLiteral("pass-word"), QStringLiteral("Caller") }),
            0);
        s_log = s_dir->filePath(QStringLiteral("gateway.jsonl"));
        s_gateway = new ChildProcess();
        ASSERT_TRUE(s_gateway->Start(Bin("oxu-gateway"),
            { QStringLiteral("--listen"), QStringLiteral("127.0.45.1"), QStringLiteral("--db"), db,
                QStringLiteral("--log"), s_log, QStringLiteral("--record-dir"), s_dir->filePath(QStringLiteral("rec")),
                // Answered well after "calling out", also on a loaded machine.
                QStringLiteral("--answer-ms"), QStringLiteral("1500"), QStringLiteral("--max-seconds"),
                QStringLiteral("120") }));
        // Waits up to 20 s for the line that says the gateway is listening. A call placed earlier
        // could find nobody there.
        ASSERT_TRUE(s_gateway->ReadLine(20000).startsWith("oxu-gateway listening"));
        // No sound card here: the voice goes through files, a second of
        // silence as the microphone.
        QFile wav(s_dir->filePath(QStringLiteral("in.wav")));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        // One second of sound: 16000 samples of 2 bytes each.
        const QByteArray silence(32000, '\0');
        QByteArray header("RIFF");
        // Writes the number byte by byte, lowest first, as WAV requires, whatever the byte order
        // of the machine: 16000, or 0x3E80, becomes 80 3E 00 00.
        auto le32 = [](quint32 v) {
            const char b[4] = { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
            return QByteArray(b, 4);
        };
        auto le16 = [](quint16 v) {
            const char b[2] = { char(v), char(v >> 8) };
            return QByteArray(b, 2);
        };
        // A 44-byte PCM header. The RIFF size counts all that follows it, 36 + 32000 = 32036; then
        // come a 16-byte format block, format 1, one channel, 16000 samples and 32000 bytes a
        // second, 2 bytes a sample, 16 bits, and the size of the data.
        header += le32(36 + silence.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(16000) + le32(32000)
            + le16(2) + le16(16) + "data" + le32(silence.size());
        wav.write(header + silence);
        wav.close();
        const QString ini = s_dir->filePath(QStringLiteral("devices.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The input loops, so one second of silence lasts for a call of any length.
        f.write("[capture]\nsource=" + wav.fileName().toUtf8() + "\nloop=1\n[playback]\nsink="
            + s_dir->filePath(QStringLiteral("out.wav")).toUtf8() + "\n");
        f.close();
        qputenv("OXU_AUDIO_BACKEND", "file");
        qputenv("OXU_AUDIO_DEVICES", ini.toUtf8());
    }
    static void TearDownTestSuite()
    {
        // The gateway goes first: its database, log and recordings are in the folder, which the
        // QTemporaryDir removes when it is deleted.
        delete s_gateway;
        s_gateway = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        VoIPModuleMgrTest::SetUp();
        // Comes after the base SetUp, which has just pointed the manager at the recording module.
        mgr.setModuleFolder(QStringLiteral(OXU_TEST_PROGRAM_DIR));
    }
    void TearDown() override
    {
        VoIPModuleMgrTest::TearDown();
        // The call is stopped by the base TearDown before the sound module is unloaded, so no call
        // is still using it.
        Pentagon::GetSoundModule()->Unload();
    }
    static QString Bin(const char* program) { return QStringLiteral(OXU_TEST_PROGRAM_DIR "/") + QLatin1String(program); }
    // The gateway's log lines with this event.
    static QList<QJsonObject> Logged(const QString& event)
    {
        QList<QJsonObject> out;
        QFile f(s_log);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            // The gateway may be in the middle of writing. A half line does not parse, gives an
            // empty object and is skipped; the file is read anew on each call, so the next poll
            // finds the line whole.
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            if (o.value(QStringLiteral("event")).toString() == event)
                out << o;
        }
        return out;
    }
    // Every DTMF text that reached the call node, in order.
    static QString Dialled()
    {
        QString all;
        // Messages without digits add an empty text. The result covers the whole suite, digits of
        // earlier tests included, so callers look at its end or past a remembered length.
        for (const QJsonObject& o : Logged(QStringLiteral("message")))
            all += o.value(QStringLiteral("digits")).toString();
        return all;
    }
    static bool WaitFor(const std::function<bool()>& done, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        // Measures real time, so slow checks such as reading the log count towards the limit.
        // qWait keeps the event loop going, which the manager's signals may need.
        while (!done() && t.elapsed() < ms)
            QTest::qWait(20);
        return done();
    }

    static QTemporaryDir* s_dir;
    static QString s_log;
    static ChildProcess* s_gateway;
};

QTemporaryDir* VoIPGatewayTest::s_dir = nullptr;
QString VoIPGatewayTest::s_log;
ChildProcess* VoIPGatewayTest::s_gateway = nullptr;

// Reduces the recorded tips to their codes, for comparing a whole sequence and for showing in a
// failure how far the call got.
QList<int> TipCodes(const QSignalSpy& spy)
{
    QList<int> out;
    for (const QList<QVariant>& args : spy)
        out << args[0].toInt();
    return out;
}

TEST_F(VoIPGatewayTest, EchoCallWithDtmfAndTheUsersStop)
{
    // Remembered because the log may already hold ends of other calls; the check later asks for
    // one more than this.
    const int endsBefore = int(Logged(QStringLiteral("call_end")).size());
    mgr.StartCall(QStringLiteral("100"));
    ASSERT_TRUE(WaitFor([&] { return mgr.inCall(); })) << testing::PrintToString(TipCodes(tips));
    EXPECT_EQ(starts.size(), 1);
    // By the event table this is 107, then 109 and 116 in either order, then 110: verifying, two
    // steps of calling, connected.
    EXPECT_EQ(TipCodes(tips), (QList<int> { 0, 1, 1, 3 }));
    EXPECT_EQ(tips.last()[1].toString(), QStringLiteral("Call in Progress"));
    for (int key : { 1, 2, 3 })
        mgr.SendDTMF(key);
    EXPECT_TRUE(WaitFor([&] { return Dialled().endsWith(QLatin1String("123")); })) << Dialled().toStdString();
    mgr.StopCall();
    EXPECT_EQ(TipCodes(tips).last(), 5);
    EXPECT_FALSE(mgr.isBound());
    EXPECT_TRUE(WaitFor([&] { return Logged(QStringLiteral("call_end")).size() > endsBefore; }));
    // Leaves time for a late stop or box. After the user's own hang-up neither may come, although
    // the gateway has ended the call as well.
    QTest::qWait(50);
    EXPECT_EQ(stops.size(), 0);
    EXPECT_FALSE(MessageWindow::Instance()->isVisible());
}

// Star and pound pressed during a phone call, on the dial page and on the
// session window's keypad, go through the session manager and the module and
// reach the call node as "*" and "#".
TEST_F(VoIPGatewayTest, StarAndPoundOfBothKeypadsReachTheNodeAsStarAndPound)
{
    StructFriendInfo me;
    platform::ToWide(QStringLiteral("4500451"), me.szLoginID);
    me.globalID = LOGICGLOBALID { 1, 2, 4500451 };
    Pentagon::GetCurrentUser()->SetUserInfo(me);
    Pentagon::GetSharedState()->SetValue(2);
    // Has a VoIPModuleMgr of its own that places the call; the fixture's mgr stays idle in this
    // test.
    SessionMgr session;
    session.setRingPlayer([](const QString&, bool) {});
    session.voipModuleMgr()->setModuleFolder(QStringLiteral(OXU_TEST_PROGRAM_DIR));
    DialMgr dial;
    dial.setSoundPlayer([](const QString&) {});
    // Connects the dial page to the slot that takes call keys, so its star and pound take the same
    // way to the module as those of the session window.
    QObject::connect(&dial, &DialMgr::signal_DialBtn, &session, &SessionMgr::slot_DialCertainBtn);

    StructFriendInfo phone;
    platform::ToWide(QStringLiteral("100"), phone.szLoginID);
    phone.nPictureIndex = -911;
    phone.globalID = LOGICGLOBALID { -911, -911, -911 };
    CFriendInfoArray call;
    call.Add(phone);
    call.Add(me);
    // The length of the digits logged so far; the comparison starts behind it and sees just the
    // keys of this call.
    const qsizetype before = Dialled().size();
    session.slot_StartSession(call);
    ASSERT_TRUE(WaitFor([&] { return session.voipModuleMgr()->inCall(); }));

    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
        Qt::NoModifier);
    // Star and pound come from the dial page first and from the session window second. The closing
    // 7 shows that an ordinary digit still follows them in order.
    for (AbstractBtn* key : { dial.keyButton(DialMgr::KeyStar), dial.keyButton(DialMgr::KeyPound),
             session.sessionHall()->keyButton(PadKeyStar), session.sessionHall()->keyButton(PadKeyPound),
             session.sessionHall()->keyButton(7) }) {
        ASSERT_NE(key, nullptr);
        emit key->MouseReleased(&left);
    }
    EXPECT_TRUE(WaitFor([&] { return Dialled().mid(before) == QLatin1String("*#*#7"); }))
        << Dialled().mid(before).toStdString();
    // Five keys reached the node, but the display holds the three pressed on the session window's
    // own keypad.
    EXPECT_EQ(session.sessionHall()->dtmfDisplay()->text(), QStringLiteral("*#7"));
    session.CloseSession(0);
    Pentagon::GetSharedState()->SetValue(0);
    // The shared user outlives the objects of this test, so its phone book is taken away before
    // dial and session are destroyed.
    Pentagon::GetCurrentUser()->SetPhoneBook(nullptr);
}

TEST_F(VoIPGatewayTest, BusyNumberShowsItsTipAndStops)
{
    mgr.StartCall(QStringLiteral("200"));
    // Waits for the stop, the last thing a failed call brings; by then the box is already up.
    ASSERT_TRUE(WaitFor([&] { return stops.size() == 1; })) << testing::PrintToString(TipCodes(tips));
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    EXPECT_EQ(MessageWindow::Instance()->Text(), QStringLiteral("Port is busy now. Please redial later."));
    // The busy number never got as far as a started call.
    EXPECT_EQ(starts.size(), 0);
    mgr.StopCall();
}

} // namespace

int main(int argc, char** argv)
{
    // Created before the application and therefore removed after it, so the settings folder exists
    // for as long as anything can write to it. The variables are set before QApplication is
    // constructed, ahead of any code that reads them.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The module's one-call slot lives in the runtime folder: this run's own.
    qputenv("OXU_RUNTIME_DIR", config.filePath(QStringLiteral("run")).toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
