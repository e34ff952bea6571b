// The session manager with the telephone box (its simulator): the box
// attached, an external call shown and ended by the box or the user, the
// box's forwarding of an external call to a friend, box keys reaching the
// one forwarding keypad, the forwarding steps from peer messages, an
// unanswered incoming session taken over by the box onto its line devices,
// and the voice test's steps.
#include "client/calls/audiomodulemgr.h"
#include "client/calls/eboxmodulemgr.h"
#include "client/calls/minidialpanel.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/calls/sessionparticipant.h"
#include "client/shell/criticalsectionvalue.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "interfaces/isoundmgr.h"
#include "outside/quillon/quilloncommand.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/outside/quillon/simdriver.h"

#include <QFile>
#include <QLabel>
#include <QRegularExpression>

#include <functional>

namespace {

// Fixes the first two parts at 1 and 2, so the peers in these tests differ by unit alone; Id(5) is
// Ann wherever it appears.
LOGICGLOBALID Id(int unit)
{
    return LOGICGLOBALID{1, 2, unit};
}

// Builds a contact whose unit number ends up in globalID. Settings, hall rows and the expected box
// reports refer to a friend by that unit, not by login.
StructFriendInfo Person(const QString& login, const QString& nick, int unit)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID);
    platform::ToWide(nick, f.szNickName);
    f.nPictureIndex = 5;
    f.globalID = Id(unit);
    return f;
}

// Builds a session member. The nickname is the login in capitals ("ann" gives "ANN"), so a check
// that mixed up the two fields would show it. The initiator value is 1 for the one who started the
// session and 0 for the others.
CONCISEINFO Member(const QString& login, int unit, int initiator)
{
    CONCISEINFO m;
    platform::ToWide(login, m.szLoginID);
    platform::ToWide(login.toUpper(), m.szNickName);
    m.nPictureIndex = 5;
    m.nInitiator = initiator;
    m.globalID = Id(unit);
    return m;
}

// Polls the condition in slices of 10 ms. qWait runs the event loop meanwhile, so queued signals,
// timers and socket data get their turn; a plain sleep would hold them up. The condition is called
// many times and once more at the end, so it must bear being repeated.
bool WaitUntil(const std::function<bool()>& done, int ms = 5000)
{
    // The default of 5000 ms gives at most 500 slices. The condition is tested before each slice,
    // so one that already holds costs no wait, and a value below 10 ms checks without waiting.
    for (int i = 0; i < ms / 10 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

// A sound manager with the box's line among its devices.
class LineSoundMgr : public ISoundMgr
{
public:
    int Init(I_soundmgr_callback*, int, int) override { return 0; }
    int Uninit() override { return 0; }
    int GetRecordDeviceCount() override { return 2; }
    // The box's line is record device 1 but playback device 2. The two indexes differ on purpose
    // for the check in AnUnansweredSessionGoesToTheBoxLine, where swapped devices would give
    // Start(1,2,...) instead of Start(2,1,...).
    int GetRecordDeviceName(int index, WCHAR* name) override
    {
        platform::ToWide(index == 1 ? QStringLiteral("Line In (Volnex-580)") : QStringLiteral("Mic"), name,
                         SOUNDMGR_DEVICE_NAME_LEN);
        return 0;
    }
    int GetPlaybackDeviceCount() override { return 3; }
    int GetPlaybackDeviceName(int index, WCHAR* name) override
    {
        platform::ToWide(index == 2 ? QStringLiteral("Line Out (Volnex-580)") : QStringLiteral("Speakers"), name,
                         SOUNDMGR_DEVICE_NAME_LEN);
        return 0;
    }
    int Start(int playback, int record, int rate, int stream) override
    {
        // Notes the arguments in the order playback, record, rate, stream, which is the order to
        // read in an expected text such as "Start(2,1,16000,77)".
        calls << QStringLiteral("Start(%1,%2,%3,%4)").arg(playback).arg(record).arg(rate).arg(stream);
        return 0;
    }
    int Stop() override { return 0; }
    int BindPlaybackChannel(int, int, int) override { return 0; }
    int ReceiveAudio(const void*, int, int) override { return 0; }
    void SetMicVolume(int) override {}
    void SetSpeakerVolume(int) override {}
    int GetMicVolume() override { return 60; }
    int GetSpeakerVolume() override { return 60; }

    QStringList calls;
};

// Stands for a joined audio session: it takes voice data, reports success and drops the data, so a
// session can reach the connected stage without a network.
class NullCallObject : public IAudioSessionCallObject
{
public:
    int SendAudioData(const BYTE*, int) override { return 0; }
};

// Holds a real SessionMgr with the simulated box and gathers what comes out of it: signals as
// short texts in events, ring files in rings, call records in records. Tests act on the box
// through Say and read its side through LineCalls.
class SessionMgrEBoxTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        SignIn(QStringLiteral("me"));
        // The simulator library beside the program, as the build puts it.
        const QString lib = QStringLiteral("libQuillon.so");
        ASSERT_TRUE(QFile::link(qEnvironmentVariable("OXU_TEST_PROGRAM_DIR") + '/' + lib,
                                programDir.filePath(lib)));
        // The socket path must be in the environment while SessionMgr is constructed and is taken
        // out right after. The test connects to the same path at the end of SetUp, once the
        // manager exists.
        qputenv(quillon::kSocketEnv, programDir.filePath(QStringLiteral("box.sock")).toLocal8Bit());
        mgr = std::make_unique<SessionMgr>();
        qunsetenv(quillon::kSocketEnv);
        // Without a box found by the manager none of the later steps mean anything, so the set-up
        // ends here instead of letting each test run into timeouts.
        ASSERT_TRUE(mgr->eboxModuleMgr()->HasChip());
        // An empty file name is the request to stop the sound and is noted as "stop", so that a
        // list of rings shows starts and stops in order.
        mgr->setRingPlayer([this](const QString& file, bool) { rings << (file.isEmpty() ? "stop" : file); });
        mgr->audioModuleMgr()->SetSoundMgrSource([this] { return &sound; });
        QObject::connect(mgr.get(), &SessionMgr::signal_StartSession, [this] { events << "StartSession"; });
        QObject::connect(mgr.get(), &SessionMgr::signal_EndSession, [this] { events << "EndSession"; });
        QObject::connect(mgr.get(), &SessionMgr::signal_EBoxLoadedOK, [this] { events << "EBoxLoadedOK"; });
        QObject::connect(mgr.get(), &SessionMgr::signal_CreateAudioSession, [this] { events << "Create"; });
        QObject::connect(mgr.get(), &SessionMgr::signal_RecordSession, [this](RecordItem r) { records << r; });
        // Keeps the unit of the participant who is to get the forwarding menu, so a test can tell
        // that the menu went to the right one: "ForwardMenu(5)" for Ann.
        QObject::connect(mgr.get(), &SessionMgr::signal_SendStartForwardVoiceMenu,
                         [this](CONCISEINFO c) { events << QStringLiteral("ForwardMenu(%1)").arg(c.globalID.nUnitID); });
        ASSERT_TRUE(box.Connect(programDir.filePath(QStringLiteral("box.sock"))));
    }
    void TearDown() override
    {
        // The manager is declared first and would be destroyed last, after the lists, the sound
        // manager and the call object that its handlers and sources point to. Resetting it here
        // ends it while all of these still exist.
        mgr.reset();
        CallsTest::TearDown();
    }

    // One box command; its answer line.
    QString Say(const QString& command)
    {
        // A command may bring several lines; the last one is taken as its answer. No line at all
        // gives an empty string, which fails a comparison with any "result ..." text.
        const QStringList lines = box.Command(command);
        return lines.isEmpty() ? QString() : lines.last();
    }
    // The line calls the box reported since the last look.
    QStringList LineCalls()
    {
        // The condition is never true, so this is a fixed window of 200 ms in which late reports
        // of the box can still arrive. An expectation of an exact list, or of nothing more, rests
        // on this pause.
        box.WaitFor([](const QString&) { return false; }, 200);
        const QStringList calls = box.Seen().mid(m_seen).filter(QRegularExpression(QStringLiteral("^call ")));
        // Moves past every line seen so far, also those the filter dropped, so each report is
        // returned once. With 6 lines already seen and 2 new ones, mid(6) looks at those two and
        // the mark becomes 8.
        m_seen = int(box.Seen().size());
        return calls;
    }
    void Attach()
    {
        ASSERT_EQ(Say(QStringLiteral("attach")), QStringLiteral("result attach 0"));
        ASSERT_TRUE(WaitUntil([this] { return events.contains(QStringLiteral("EBoxLoadedOK")); }));
        // Attaching causes reports and signals of its own. Both are dropped here, so the exact
        // comparisons that follow in a test start from empty lists.
        LineCalls();
        events.clear();
    }
    // Ann (unit 5) calls the local user.
    void IncomingFromAnn()
    {
        WCHAR address[] = u"127.0.0.1";
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("ann"), 5, 1));
        members.Add(Member(QStringLiteral("me"), 77, 0));
        Pentagon::GetSharedState()->SetValue(3);
        mgr->slot_OnGetIncomingCall(address, 19990, LOGICSESSIONID(), members);
    }
    void Ring()
    {
        ASSERT_EQ(Say(QStringLiteral("ring")), QStringLiteral("result ring 0"));
        // The box's answer to "ring" does not yet mean that the manager has dealt with the call;
        // the change of session kind does.
        ASSERT_TRUE(WaitUntil([this] { return mgr->GetSessionKind() == ISessionMgr::KindExternalCall; }));
    }

    std::unique_ptr<SessionMgr> mgr;
    SimDriver box;
    LineSoundMgr sound;
    NullCallObject callObject;
    QStringList events;
    QStringList rings;
    QList<RecordItem> records;

private:
    // Number of lines of box.Seen() already looked at. LineCalls alone moves it.
    int m_seen = 0;
};

TEST_F(SessionMgrEBoxTest, ExternalCallShowsAndEndsByTheBoxOrTheUser)
{
    Attach();
    // Both ways of ending run on the same manager, so the second round also shows that the first
    // end left it ready for another call.
    const QStringList hangUps[] = {{QStringLiteral("box")}, {QStringLiteral("user")}};
    for (const QStringList& by : hangUps) {
        SCOPED_TRACE(by.first().toStdString());
        // The round before left its EndSession in the list, while the check after Ring expects
        // StartSession and nothing else.
        events.clear();
        Ring();
        EXPECT_EQ(events, QStringList({"StartSession"}));
        // An external caller has a row in the hall, found under -911, but is not counted as a
        // participant of the session.
        EXPECT_EQ(mgr->GetParticipantCount(), 0);
        const QList<SessionParticipant*> rows = mgr->sessionHall()->rowsInOrder();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(mgr->sessionHall()->row(-911), rows.first());
        const CONCISEINFO& caller = rows.first()->GetInfo();
        EXPECT_EQ(platform::FromWide(caller.szNickName), QStringLiteral("External Phone"));
        EXPECT_EQ(platform::FromWide(caller.szLoginID), QString());
        EXPECT_EQ(caller.nPictureIndex, -911);
        if (by.first() == QLatin1String("box")) {
            EXPECT_EQ(Say(QStringLiteral("hangup")), QStringLiteral("result hangup 0"));
        } else {
            QMouseEvent left = Release(Qt::LeftButton);
            // The signal is emitted directly instead of moving a mouse over the button. The event
            // lives on this stack frame, which is enough because emit returns after directly
            // connected slots have run.
            emit mgr->sessionHall()->declineButton()->MouseReleased(&left);
        }
        ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
        // The line is stopped first and reset second, whichever side hung up.
        EXPECT_EQ(LineCalls(), QStringList({"call StopLine", "call ResetLine"}));
        EXPECT_TRUE(events.contains(QStringLiteral("EndSession")));
        EXPECT_TRUE(mgr->sessionHall()->rowsInOrder().isEmpty());
    }
    EXPECT_TRUE(records.isEmpty());
}

TEST_F(SessionMgrEBoxTest, TheBoxForwardsAnExternalCallToTheChosenFriend)
{
    Attach();
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    user->ClearContacts();
    ASSERT_EQ(user->AddFriend(Person(QStringLiteral("bob"), QStringLiteral("Bob"), 4)), 0);
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    settings->SetValue(QStringLiteral("me"), QStringLiteral("me"));
    // The chosen friend is stored by unit number under the account's own key; 4 is the unit given
    // to Bob above. The value -1 further down stands for no chosen contact.
    settings->SetValue(QStringLiteral("me/AutoForwardContactIn"), 4);
    // The box's copy of the contacts is at most a second old.
    QTest::qWait(1200);
    Ring();
    // Ringing has already added StartSession; the list is emptied so that what follows belongs to
    // the forwarding.
    events.clear();
    EXPECT_EQ(Say(QStringLiteral("verify 1 0123")), QStringLiteral("result verify 0"));
    ASSERT_TRUE(WaitUntil([this] { return events.contains(QStringLiteral("Create")); }));
    EXPECT_EQ(mgr->GetSessionKind(), ISessionMgr::KindUserSession);
    // Bob comes first and the local user second, and the local user is the initiator: towards Bob
    // this is a call that the box's owner makes, although an outside phone started it. The phone
    // itself shows as a row, not as a participant.
    ASSERT_EQ(mgr->GetParticipantCount(), 2);
    EXPECT_EQ(mgr->GetParticipants()->GetAt(0).globalID.nUnitID, 4);
    EXPECT_EQ(mgr->GetParticipants()->GetAt(1).globalID.nUnitID, 77);
    EXPECT_EQ(mgr->GetInitiatorInfo()->globalID.nUnitID, 77);
    ASSERT_EQ(mgr->record().m_secondParticipants.size(), 1);
    EXPECT_EQ(LoginOf(mgr->record().m_secondParticipants.GetAt(0)), QStringLiteral("bob"));
    EXPECT_EQ(mgr->record().m_nKind, 1);
    ASSERT_NE(mgr->sessionHall()->row(4), nullptr);
    ASSERT_NE(mgr->sessionHall()->row(-911), nullptr);
    // No chosen contact: the line ends.
    mgr->CloseSession(0);
    mgr->sessionHall()->EndSession();
    settings->SetValue(QStringLiteral("me/AutoForwardContactIn"), -1);
    Ring();
    // Throws away what the box reported up to this ring, so the next look holds just the line
    // calls that the refused forwarding causes.
    LineCalls();
    EXPECT_EQ(Say(QStringLiteral("verify 1 0123")), QStringLiteral("result verify -1"));
    EXPECT_EQ(LineCalls(), QStringList({"call StopLine", "call ResetLine"}));
    // The current user is shared by the whole process, so Bob is taken out again before another
    // test reads the contacts.
    user->ClearContacts();
}

TEST_F(SessionMgrEBoxTest, BoxKeysReachTheOneForwardingKeypadWhileForwarding)
{
    Attach();
    IncomingFromAnn();
    ASSERT_NE(mgr->sessionHall()->row(5), nullptr);
    // With a session but no forwarding the box's key finds no keypad and is answered with -1. The
    // same key is refused again at the end of the test, once forwarding is over.
    EXPECT_EQ(Say(QStringLiteral("key 1")), QStringLiteral("result key -1"));
    WCHAR text[] = u"";
    mgr->slot_DoPrepareForwardOperation(Id(5), text);
    EXPECT_TRUE(mgr->eboxModuleMgr()->IsForwardActive());
    ASSERT_EQ(mgr->sessionHall()->forwardPanelCount(), 1);
    MiniDialPanel* panel = mgr->sessionHall()->row(5)->GetMiniDialPanel();
    ASSERT_NE(panel, nullptr);
    QStringList steps;
    QObject::connect(panel, &MiniDialPanel::signal_StepOperation,
                     [&](MiniDialPanel*, LOGICGLOBALID peer, int step, QString text) {
                         steps << QStringLiteral("%1:%2:%3").arg(peer.nUnitID).arg(step).arg(text);
                     });
    // The forwarding type, then digits that stay in the entry.
    for (const char* key : {"key 2", "key 0", "key 5"})
        EXPECT_EQ(Say(QString::fromLatin1(key)), QStringLiteral("result key 0"));
    // The key's answer comes back before the digit is sure to be in the entry, hence the wait. Of
    // the keys 2, 0 and 5 the first answers the question for the type and leaves as step 16; the
    // other two stay, giving "05".
    EXPECT_TRUE(WaitUntil([panel] { return panel->entry()->text() == QLatin1String("05"); }))
        << panel->entry()->text().toStdString();
    EXPECT_EQ(steps, QStringList({"5:16:2"}));
    EXPECT_EQ(panel->StepStateValue(), MiniDialPanel::StepTypeSent);
    // The forwarding steps of the peer's messages.
    mgr->slot_DoCallForwardPhoneNumber(QStringLiteral("0086123"));
    EXPECT_EQ(LineCalls(), QStringList({"call CallForwardNumber 0086123"}));
    StructFriendInfo bob = Person(QStringLiteral("bob"), QStringLiteral("Bob"), 4);
    mgr->slot_OnGetCertainUserInfoByGlobalID_Session(100, 0, bob);
    // The report carries the two numbers of the message and then the login and unit of the user
    // found: 100, 0, "bob", 4.
    EXPECT_EQ(LineCalls(), QStringList({"call SetVerifyResult 100 0 bob 4"}));
    mgr->slot_DoEndForwardSession();
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    EXPECT_FALSE(mgr->eboxModuleMgr()->IsForwardActive());
    const QStringList ended = LineCalls();
    // Ending may report further calls after the line's stop and reset, so the test fixes the first
    // two and leaves the rest open.
    ASSERT_GE(ended.size(), 2);
    EXPECT_EQ(ended.mid(0, 2), QStringList({"call StopLine", "call ResetLine"}));
    EXPECT_EQ(Say(QStringLiteral("key 1")), QStringLiteral("result key -1"));
}

// The calling side of a forwarding dialogue: what the user types on the
// e-box owner's keypad leaves the session manager as forwarding steps for
// that participant, one per completed answer, and nothing for anyone else.
TEST_F(SessionMgrEBoxTest, KeypadAnswersLeaveAsForwardingStepsToTheParticipant)
{
    IncomingFromAnn();
    ASSERT_NE(mgr->sessionHall()->row(5), nullptr);
    QStringList sent;
    QObject::connect(mgr.get(), &SessionMgr::signal_SendForwardStep, [&](LOGICGLOBALID peer, int step, QString text) {
        sent << QStringLiteral("%1:%2:%3").arg(peer.nUnitID).arg(step).arg(text);
    });
    WCHAR nothing[] = u"";
    mgr->slot_DoPrepareForwardOperation(Id(5), nothing);
    MiniDialPanel* panel = mgr->sessionHall()->row(5)->GetMiniDialPanel();
    ASSERT_NE(panel, nullptr);
    constexpr int kStar = 10, kPound = 11;
    const struct {
        const char* name;
        // Plays the peer's question that puts the keypad into the state for the next answer. It is
        // empty for the first row because preparing the operation has already asked for the type.
        std::function<void()> ask;
        QList<int> keys;
        QString step;
    } answers[] = {
        {"automatic forwarding", [] {}, {1}, "5:16:1"},
        {"automatic password", [&] { mgr->slot_DoNeedForwardPasswd(0, Id(5)); }, {9, 9, kStar, 4, 2, 7, kPound},
         "5:17:427"},
        {"manual password", [&] { mgr->slot_DoNeedForwardPasswd(1, Id(5)); }, {8, 0, 8, kPound}, "5:18:808"},
        {"number", [&] { mgr->slot_DoNeedManualNumber(Id(5)); }, {0, 5, 5, 5, 1, 2, kPound}, "5:19:055512"},
    };
    // The rows share one panel and run in table order, so each question also has to take over from
    // the state that the previous answer left.
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        sent.clear();
        a.ask();
        for (int key : a.keys)
            panel->PressKey(key);
        EXPECT_EQ(sent, QStringList{a.step});
        EXPECT_TRUE(panel->entry()->text().isEmpty());
    }
    // A pound with nothing asked, and a keypad whose participant has left
    // the session, send nothing.
    sent.clear();
    panel->PressKey(kPound);
    // Calls the hall's slot directly with unit 6, which is in no row of this session, to show that
    // the step is dropped by the participant and not by the keypad's state.
    mgr->sessionHall()->slot_StepOperation(panel, Id(6), MiniDialPanel::StepCodeNumber, QStringLiteral("1"));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SessionMgrEBoxTest, AnUnansweredSessionGoesToTheBoxLine)
{
    Attach();
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("me/AutoPickupOut"), 2);
    // Only the second time is short. The first, 30 s, lies far beyond the 5 s of WaitUntil, so the
    // change to the forwarded kind must come from the 100 ms one.
    mgr->setAnswerTimes(30000, 100);
    IncomingFromAnn();
    ASSERT_TRUE(WaitUntil([this] { return mgr->GetSessionKind() == ISessionMgr::KindForwardedToEBox; }));
    mgr->slot_OnAudioSessionJoined(0, LOGICSESSIONID(), &callObject);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    EXPECT_TRUE(events.contains(QStringLiteral("ForwardMenu(5)")));
    // The caller's voice plays on the box's line, and the line is what is
    // sent back.
    mgr->audioModuleMgr()->OnMemberEvent(1, Id(5), u"ann");
    // Delivers what the member event has posted, so the start of the sound devices is in the list
    // before it is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(sound.calls.contains(QStringLiteral("Start(2,1,16000,77)"))) << sound.calls.join(' ').toStdString();
    mgr->CloseSession(0);
    EXPECT_EQ(LineCalls().mid(0, 2), QStringList({"call StopLine", "call ResetLine"}));
}

TEST_F(SessionMgrEBoxTest, VoiceTestRunsItsStepsAndClosesItself)
{
    mgr->setVoiceTestDelays({20, 20, 20, 20, 20, 20});
    StructFriendInfo centre = Person(QStringLiteral("service"), QStringLiteral("Voice test"), -100);
    // Person sets just the unit and would give {1, 2, -100}; the service centre is known by -100
    // in all three parts.
    centre.globalID = {-100, -100, -100};
    mgr->slot_ServiceCenterStartSession(centre);
    EXPECT_EQ(events, QStringList({"StartSession"}));
    EXPECT_EQ(mgr->GetParticipantCount(), 2);
    QStringList tips;
    QLabel* tip = mgr->sessionHall()->tipLabel();
    QObject::connect(mgr.get(), &SessionMgr::signal_EndSession, [&] { tips << "end"; });
    // The condition doubles as a recorder: each poll notes the tip if it differs from the last one
    // noted. Polls come about every 10 ms and the steps last 20 ms, so a tip stays long enough to
    // be caught.
    ASSERT_TRUE(WaitUntil([&] {
        if (tips.isEmpty() || tips.last() != tip->text())
            tips << tip->text();
        return mgr->sessionStage() == SessionMgr::StageIdle;
    }));
    // Stops fall between the files and are left out here, so the comparison is about which files
    // play and in what order.
    rings.removeAll(QStringLiteral("stop"));
    EXPECT_EQ(rings.mid(0, 6), QStringList({"in.wav", "preService.wav", "sound_0.wav", "sound_0.wav", "record-.wav",
                                            "sufService.wav"}));
    EXPECT_TRUE(tips.contains(QStringLiteral("正在录音...")));
    EXPECT_TRUE(tips.contains(QStringLiteral("播放录音...")));
    EXPECT_TRUE(records.isEmpty());
    // Ended early: the timer stops with the session.
    Pentagon::GetSharedState()->SetValue(2);
    // The first delay lets step 0 arrive quickly; the next is 5 s, so the session is closed while
    // a step is still pending.
    mgr->setVoiceTestDelays({20, 5000, 5000, 5000, 5000, 5000});
    mgr->slot_ServiceCenterStartSession(centre);
    ASSERT_TRUE(WaitUntil([this] { return mgr->voiceTestStep() == 0; }));
    mgr->CloseSession(0);
    // Counted after CloseSession, so a "stop" that closing itself adds is already included and
    // anything beyond this number came later.
    const int played = int(rings.size());
    QTest::qWait(100);
    EXPECT_EQ(int(rings.size()), played);
    EXPECT_TRUE(records.isEmpty());
}

} // namespace
