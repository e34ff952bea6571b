// The session manager driven through the communication manager's answers and
// the audio session's member events, with a recording sound manager and call
// object: outgoing and incoming sessions to their record, the ends of a
// session, missed calls in "prompt.ini" and their notices after a new
// sign-in, the mends (stale timers, add-participants from members only) and
// member events that arrive from another thread.
#include "client/calls/audiomodulemgr.h"
#include "client/calls/invitationwidget.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/calls/sessionparticipant.h"
#include "client/calls/sessiontimer.h"
#include "client/calls/sounddevicenotice.h"
#include "client/contacts/contactslistwidget.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/fadeinwidget.h"
#include "client/shell/widgets/messagewindow.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/client/calls/fakesessionmgr.h"

#include <QLabel>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Records what the audio module manager asks of the sound manager.
class RecordingSoundMgr : public ISoundMgr
{
public:
    int Init(I_soundmgr_callback*, int, int) override { return 0; }
    int Uninit() override { return 0; }
    int GetRecordDeviceCount() override { return int(recordNames.size()); }
    int GetRecordDeviceName(int index, WCHAR* name) override
    {
        platform::ToWide(recordNames.value(index), name, SOUNDMGR_DEVICE_NAME_LEN);
        return 0;
    }
    int GetPlaybackDeviceCount() override { return int(playbackNames.size()); }
    int GetPlaybackDeviceName(int index, WCHAR* name) override
    {
        platform::ToWide(playbackNames.value(index), name, SOUNDMGR_DEVICE_NAME_LEN);
        return 0;
    }
    int Start(int playback, int record, int rate, int stream) override
    {
        calls << QStringLiteral("Start(%1,%2,%3,%4)").arg(playback).arg(record).arg(rate).arg(stream);
        return 0;
    }
    int Stop() override
    {
        calls << QStringLiteral("Stop");
        return 0;
    }
    int BindPlaybackChannel(int count, int bind, int key) override
    {
        calls << QStringLiteral("Bind(%1,%2,%3)").arg(count).arg(bind).arg(key);
        return 0;
    }
    int ReceiveAudio(const void*, int length, int key) override
    {
        calls << QStringLiteral("Receive(%1,%2)").arg(length).arg(key);
        return 0;
    }
    void SetMicVolume(int volume) override { mic = volume; }
    void SetSpeakerVolume(int volume) override { speaker = volume; }
    int GetMicVolume() override { return mic; }
    int GetSpeakerVolume() override { return speaker; }

    QStringList calls;
    QStringList recordNames;
    QStringList playbackNames;
    std::atomic<int> mic{60};
    std::atomic<int> speaker{60};
};

class CountingCallObject : public IAudioSessionCallObject
{
public:
    int SendAudioData(const BYTE*, int nLength) override
    {
        bytes += nLength;
        ++packets;
        return 0;
    }
    std::atomic<int> packets{0};
    std::atomic<int> bytes{0};
};

StructFriendInfo Friend(const QString& login, const QString& nick, int unit)
{
    StructFriendInfo f;
    platform::ToWide(login, f.szLoginID);
    platform::ToWide(nick, f.szNickName);
    f.nPictureIndex = 4;
    f.globalID = unit < 0 ? LOGICGLOBALID{unit, unit, unit} : LOGICGLOBALID{1, 2, unit};
    return f;
}

// Runs the event loop until `done` holds, 3 s at most.
bool WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 300 && !done(); ++i)
        QTest::qWait(10);
    return done();
}

LOGICGLOBALID Id(int unit)
{
    return LOGICGLOBALID{1, 2, unit};
}

LOGICSESSIONID Sid()
{
    LOGICSESSIONID id;
    id.nID[0] = 0x11;
    id.nID[3] = 0x44;
    return id;
}

void LeaveEvent(SessionMgr& m, int unit)
{
    m.audioModuleMgr()->OnMemberEvent(2, Id(unit), u"");
    QCoreApplication::sendPostedEvents();
}

QList<int> Units(const CLogicGlobalIDArray& ids)
{
    QList<int> units;
    for (const LOGICGLOBALID& id : ids)
        units << id.nUnitID;
    return units;
}

// What the session manager asked of the communication manager and the main
// window, in order, as short lines.
struct Outbox
{
    QStringList lines;
    QList<RecordItem> records;
    QList<QList<int>> callRequestParticipants;
    IAudioSessionCallback* joinCallback = nullptr;

    void Watch(SessionMgr& m)
    {
        QObject::connect(&m, &SessionMgr::signal_CreateAudioSession, [this] { lines << "Create"; });
        QObject::connect(&m, &SessionMgr::signal_JoinAudioSession,
                         [this](LPCTSTR address, unsigned short port, LOGICSESSIONID id, IAudioSessionCallback* cb) {
                             joinCallback = cb;
                             lines << QStringLiteral("Join(%1,%2,%3)")
                                              .arg(platform::FromWide(address))
                                              .arg(port)
                                              .arg(id == Sid() ? "sid" : "other");
                         });
        QObject::connect(&m, &SessionMgr::signal_LeaveAudioSession, [this] { lines << "Leave"; });
        QObject::connect(&m, &SessionMgr::signal_StartSession, [this] { lines << "StartSession"; });
        QObject::connect(&m, &SessionMgr::signal_EndSession, [this] { lines << "EndSession"; });
        QObject::connect(&m, &SessionMgr::signal_SendCallRequest,
                         [this](int, CLogicGlobalIDArray to, CParticipantsArray members, LPCTSTR, unsigned short,
                                LOGICSESSIONID) {
                             QList<int> units;
                             for (const CONCISEINFO& p : members)
                                 units << p.globalID.nUnitID;
                             callRequestParticipants << units;
                             lines << "CallRequest" + Str(Units(to));
                         });
        QObject::connect(&m, &SessionMgr::signal_SendEndSessionAnnouncement,
                         [this](CLogicGlobalIDArray to) { lines << "EndAnnouncement" + Str(Units(to)); });
        QObject::connect(&m, &SessionMgr::signal_SendAddParticipantsAnnouncement,
                         [this](CLogicGlobalIDArray to, CParticipantsArray added) {
                             QList<int> units;
                             for (const CONCISEINFO& p : added)
                                 units << p.globalID.nUnitID;
                             lines << "AddAnnouncement" + Str(Units(to)) + Str(units);
                         });
        QObject::connect(&m, &SessionMgr::signal_SendKickOutCertainUserAnnouncement,
                         [this](LOGICGLOBALID to, LOGICGLOBALID kicked) {
                             lines << QStringLiteral("KickAnnouncement(%1,%2)").arg(to.nUnitID).arg(kicked.nUnitID);
                         });
        QObject::connect(&m, &SessionMgr::signal_RecordSession, [this](RecordItem r) { records << r; });
    }
    static QString Str(const QList<int>& units)
    {
        QStringList parts;
        for (int u : units)
            parts << QString::number(u);
        return "[" + parts.join(',') + "]";
    }
    void Clear() { lines.clear(); }
};

class SessionMgrTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        SignIn(QStringLiteral("me")); // own unit id 77
        mgr = std::make_unique<SessionMgr>();
        mgr->setRingPlayer([this](const QString& file, bool loop) {
            rings << (file.isEmpty() ? QStringLiteral("stop") : file + (loop ? "+loop" : ""));
        });
        mgr->audioModuleMgr()->SetSoundMgrSource([this] { return &sound; });
        out.Watch(*mgr);
        ServeLookups();
    }
    // The service answers what it is asked about a member of a call: user n
    // is "u<n>", "User <n>", unless the test keeps him unknown.
    void ServeLookups()
    {
        QObject::connect(mgr.get(), &SessionMgr::signal_GetCertainUserInfo_byGlobalID,
                         [this](int kind, LOGICGLOBALID id) {
                             asked << id.nUnitID;
                             if (kind != 103 || unanswered.contains(id.nUnitID))
                                 return;
                             StructFriendInfo known = Served(id.nUnitID);
                             known.globalID = id;
                             mgr->slot_OnGetCertainUserInfoByGlobalID_Session(kind, 0, known);
                         });
    }
    static StructFriendInfo Served(int unit)
    {
        StructFriendInfo known = Friend(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit);
        known.nPictureIndex = 1;
        return known;
    }
    void TearDown() override
    {
        mgr.reset();
        MessageWindow::Instance()->hide();
        CallsTest::TearDown();
    }

    CFriendInfoArray Call(std::initializer_list<int> others)
    {
        CFriendInfoArray list;
        for (int unit : others)
            list.Add(Friend(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
        list.Add(Friend(QStringLiteral("me"), QStringLiteral("Me"), 77));
        return list;
    }

    // The local user calls `others`; the audio session is created and joined.
    void Connected(std::initializer_list<int> others)
    {
        mgr->slot_StartSession(Call(others));
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnAudioSessionCreated(0, address, 19990, Sid());
        mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    }

    // An incoming session from `caller` (the initiator) with `others` too.
    void Incoming(int caller, std::initializer_list<int> others = {})
    {
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("u%1").arg(caller), QStringLiteral("User %1").arg(caller), caller, 1));
        members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77));
        for (int unit : others)
            members.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
        Pentagon::GetSharedState()->SetValue(3);
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
    }

    // Member events reach the manager through the event loop.
    void MemberJoins(int unit)
    {
        mgr->audioModuleMgr()->OnMemberEvent(1, Id(unit), u"nick");
        QCoreApplication::sendPostedEvents();
    }
    void PressDecline()
    {
        QMouseEvent left = Release(Qt::LeftButton);
        emit mgr->sessionHall()->declineButton()->MouseReleased(&left);
    }
    // What the main window does on the end of a session.
    void MainWindowEnds() { Pentagon::GetSharedState()->SetValue(2); }

    QList<int> Members() const
    {
        QList<int> units;
        for (const CONCISEINFO& p : *mgr->GetParticipants())
            units << p.globalID.nUnitID;
        return units;
    }
    QString PromptFile() const { return AccountFile(QStringLiteral("me"), QStringLiteral("prompt.ini")); }

    RecordingSoundMgr sound;
    CountingCallObject callObject;
    std::unique_ptr<SessionMgr> mgr;
    Outbox out;
    QStringList rings;
    QList<int> asked;
    QSet<int> unanswered;
};

TEST_F(SessionMgrTest, OutgoingSessionToItsRecord)
{
    mgr->slot_StartSession(Call({9}));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 3);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageCalling);
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
    EXPECT_EQ(platform::FromWide(mgr->GetInitiatorInfo()->szLoginID), QStringLiteral("me"));
    EXPECT_EQ(out.lines, (QStringList{"Leave", "StartSession", "Create"}));

    out.Clear();
    WCHAR address[] = u"127.0.0.1";
    mgr->slot_OnAudioSessionCreated(0, address, 19990, Sid());
    EXPECT_EQ(out.lines, QStringList{"Join(127.0.0.1,19990,sid)"});
    EXPECT_EQ(out.joinCallback, static_cast<IAudioSessionCallback*>(mgr->audioModuleMgr()));

    out.Clear();
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    EXPECT_EQ(out.lines, QStringList{"CallRequest[9]"});
    EXPECT_EQ(out.callRequestParticipants.value(0), (QList<int>{9, 77}));
    EXPECT_EQ(mgr->outgoingTimerUnits(), QList<int>{9});
    EXPECT_EQ(rings.last(), QStringLiteral("ringout.wav+loop"));
    EXPECT_EQ(mgr->sessionHall()->row(9)->GetState(), SessionParticipant::StateRinging);

    // The callee joins: the ring-back stops and the sound manager starts
    // with one playback channel for the callee.
    MemberJoins(9);
    EXPECT_TRUE(mgr->outgoingTimerUnits().isEmpty());
    EXPECT_EQ(rings.last(), QStringLiteral("stop"));
    EXPECT_EQ(sound.calls, (QStringList{"Start(0,0,16000,77)", "Bind(2,1,9)"}));
    EXPECT_EQ(mgr->sessionHall()->row(9)->GetState(), SessionParticipant::StateJoined);
    EXPECT_TRUE(mgr->sessionHall()->durationTimer()->IsRunning());
    // Voice both ways.
    const char packet[38] = {};
    mgr->audioModuleMgr()->OnRecordedData(packet, sizeof packet);
    EXPECT_EQ(callObject.packets.load(), 1);
    EXPECT_EQ(mgr->audioModuleMgr()->OnAudioData(reinterpret_cast<const BYTE*>(packet), 38, Id(9)), 0);
    EXPECT_EQ(sound.calls.last(), QStringLiteral("Receive(38,9)"));

    QTest::qWait(1100);
    out.Clear();
    PressDecline();
    EXPECT_EQ(out.lines, (QStringList{"EndSession", "EndAnnouncement[9]", "Leave"}));
    EXPECT_EQ(sound.calls.last(), QStringLiteral("Stop"));
    ASSERT_EQ(out.records.size(), 1);
    const RecordItem& r = out.records.first();
    EXPECT_EQ(r.m_nKind, 1);
    EXPECT_EQ(r.m_nFlag, -1);
    ASSERT_EQ(r.m_participants.size(), 1u);
    EXPECT_EQ(LoginOf(r.m_participants[0]), QStringLiteral("u9"));
    EXPECT_EQ(r.m_secondParticipants.size(), 1u);
    EXPECT_GE(QTime(0, 0).secsTo(r.m_duration), 1);
    EXPECT_LE(QTime(0, 0).secsTo(r.m_duration), 3);
    EXPECT_LE(qAbs(r.m_startTime.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    EXPECT_FALSE(mgr->sessionHall()->durationTimer()->IsRunning());
    // Captured voice goes nowhere once the session ended.
    mgr->audioModuleMgr()->OnRecordedData(packet, sizeof packet);
    EXPECT_EQ(callObject.packets.load(), 1);
}

TEST_F(SessionMgrTest, IncomingSessionAcceptedAndEndedByTheCaller)
{
    Incoming(9);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    EXPECT_FALSE(mgr->isCaller());
    EXPECT_EQ(mgr->GetInitiatorInfo()->globalID.nUnitID, 9);
    EXPECT_EQ(mgr->incomingTimerUnits(), QList<int>{9});
    EXPECT_EQ(rings.last(), QStringLiteral("ringin.wav+loop"));
    EXPECT_EQ(mgr->record().m_nKind, 2);

    out.Clear();
    mgr->sessionHall()->AcceptSession();
    EXPECT_TRUE(mgr->incomingTimerUnits().isEmpty());
    EXPECT_EQ(rings.last(), QStringLiteral("stop"));
    EXPECT_EQ(out.lines, QStringList{"Join(127.0.0.1,19990,sid)"});
    // The caller is already in the session: no ring-back, no call request.
    MemberJoins(9);
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    EXPECT_EQ(out.lines, QStringList{"Join(127.0.0.1,19990,sid)"});
    EXPECT_EQ(rings.last(), QStringLiteral("stop"));

    out.Clear();
    mgr->slot_OnGetCertainUserHangup(Id(9));
    EXPECT_EQ(out.lines, (QStringList{"EndSession", "Leave"}));
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().m_nKind, 0);
    EXPECT_EQ(mgr->missedNoticeCount(), 0);
}

// The caller leaving the audio session ends it here, but only once the
// logic layer's notification has returned: the leave it causes must not run
// inside that notification.
TEST_F(SessionMgrTest, LeaveOfTheCallerEndsTheSessionAfterItsNotification)
{
    Incoming(9);
    mgr->sessionHall()->AcceptSession();
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    MemberJoins(9);
    out.Clear();
    mgr->audioModuleMgr()->OnMemberEvent(2, Id(9), u"User 9");
    EXPECT_TRUE(out.lines.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(out.lines, (QStringList{"EndSession", "EndAnnouncement[9]", "Leave"}));
}

// Who ends the session and who is only taken out of it.
TEST_F(SessionMgrTest, EndsAndRemovalsByCase)
{
    struct Case
    {
        const char* name;
        int others; // callees besides 9
        std::function<void(SessionMgr&)> event;
        bool ends;
        QStringList lines;
        QString box;
        bool removes9 = false;
    };
    const QString busy = QStringLiteral("The user who you are calling is busy. Please try again later.");
    const QString offline = QStringLiteral("Sorry, the user you are calling is offline");
    WCHAR text[] = u"busy";
    const Case cases[] = {
            {"hang-up, two", 0, [](SessionMgr& m) { m.slot_OnGetCertainUserHangup(Id(9)); }, true,
             {"EndSession", "Leave"}, {}},
            {"hang-up, three", 1, [](SessionMgr& m) { m.slot_OnGetCertainUserHangup(Id(9)); }, false, {}, {}, true},
            {"left, two", 0, [](SessionMgr& m) { LeaveEvent(m, 9); }, true,
             {"EndSession", "EndAnnouncement[9]", "Leave"}, {}},
            {"left, three", 1, [](SessionMgr& m) { LeaveEvent(m, 9); }, false, {},
             {}, true},
            {"busy, two", 0, [&](SessionMgr& m) { m.slot_OnRecvBusyResponse(Id(9), text); }, true,
             {"EndSession", "Leave"}, busy},
            {"busy, three", 1, [&](SessionMgr& m) { m.slot_OnRecvBusyResponse(Id(9), text); }, false,
             {"KickAnnouncement(9,9)", "KickAnnouncement(10,9)"}, busy, true},
            {"offline, two", 0, [](SessionMgr& m) { m.OnCallCertainUserFailed(Id(9)); }, true,
             {"EndSession", "EndAnnouncement[9]", "Leave"}, offline},
            {"kicked by a non-initiator", 1, [](SessionMgr& m) { m.slot_OnGetCertainUserBeKickedOut(Id(9), Id(10)); },
             false, {}, {}},
            {"hang-up from a stranger", 0, [](SessionMgr& m) { m.slot_OnGetCertainUserHangup(Id(55)); }, false, {},
             {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageWindow::Instance()->hide();
        MessageWindow::Instance()->SetText(QString());
        if (c.others)
            Connected({9, 10});
        else
            Connected({9});
        MemberJoins(9);
        out.Clear();
        out.records.clear();
        c.event(*mgr);
        EXPECT_EQ(out.lines, c.lines);
        EXPECT_EQ(mgr->sessionStage() == SessionMgr::StageIdle, c.ends);
        EXPECT_EQ(out.records.size(), c.ends ? 1 : 0);
        if (c.removes9) {
            EXPECT_EQ(Members(), (QList<int>{10, 77}));
            EXPECT_EQ(mgr->sessionHall()->row(9), nullptr);
        } else if (!c.ends) {
            EXPECT_EQ(Members().size(), c.others ? 3 : 2);
        }
        EXPECT_EQ(MessageWindow::Instance()->Text(), c.box);
        if (mgr->sessionStage() != SessionMgr::StageIdle)
            mgr->CloseSession(ISessionMgr::CloseSilently);
        MainWindowEnds();
    }
}

// Closing a session announces the hang-up to the users in it and to no entry
// of the client's own: the voice test's centre (-100) is nobody to tell.
TEST_F(SessionMgrTest, HangUpIsAnnouncedToUsersOnly)
{
    StructFriendInfo centre = Friend(QStringLiteral("service"), QStringLiteral("Voice test"), -100);
    centre.globalID = {-100, -100, -100};
    struct Case
    {
        const char* name;
        std::function<void(SessionMgr&)> start;
        QStringList lines;
    };
    const Case cases[] = {
        {"voice test", [&](SessionMgr& m) { m.slot_ServiceCenterStartSession(centre); }, {"EndSession"}},
        {"users and a reserved id", [this](SessionMgr&) { Connected({9, -100, 10}); },
         {"EndSession", "EndAnnouncement[9,10]", "Leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.start(*mgr);
        ASSERT_NE(mgr->sessionStage(), SessionMgr::StageIdle);
        out.Clear();
        mgr->CloseSession(0);
        EXPECT_EQ(out.lines, c.lines);
        MainWindowEnds();
    }
}

TEST_F(SessionMgrTest, SecondStartWhileInASessionChangesNothing)
{
    Connected({9});
    out.Clear();
    mgr->slot_StartSession(Call({10}));
    EXPECT_TRUE(out.lines.isEmpty());
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
}

TEST_F(SessionMgrTest, AListNamingAUnitTwiceGivesOneParticipant)
{
    CFriendInfoArray list = Call({9});
    list.Add(Friend(QStringLiteral("u9"), QStringLiteral("again"), 9));
    mgr->slot_StartSession(list);
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
}

TEST_F(SessionMgrTest, UnansweredCalleeIsHungUp)
{
    mgr->setAnswerTimes(60, 20000);
    Connected({9});
    out.Clear();
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    EXPECT_EQ(out.lines, (QStringList{"EndSession", "EndAnnouncement[9]", "Leave"}));
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().m_nKind, 1);
}

// An audio error ends the ring and every answer timer with the session; a
// timer of the old session never hangs up the next one.
TEST_F(SessionMgrTest, AudioErrorLeavesNoRingAndNoStaleTimer)
{
    mgr->setAnswerTimes(150, 20000);
    Connected({9});
    ASSERT_EQ(mgr->outgoingTimerUnits(), QList<int>{9});
    mgr->slot_AudioSessionErrorFollowWork(-100);
    EXPECT_EQ(rings.last(), QStringLiteral("stop"));
    EXPECT_TRUE(mgr->outgoingTimerUnits().isEmpty());
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    MainWindowEnds();

    mgr->setAnswerTimes(30000, 20000);
    Connected({9});
    out.Clear();
    QTest::qWait(400);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    EXPECT_TRUE(out.lines.isEmpty());
    EXPECT_EQ(mgr->outgoingTimerUnits(), QList<int>{9});
}

TEST_F(SessionMgrTest, LateAudioAnswersOfAnEndedSessionAreNotJoined)
{
    mgr->slot_StartSession(Call({9}));
    mgr->CloseSession(0);
    MainWindowEnds();
    out.Clear();
    WCHAR address[] = u"127.0.0.1";
    mgr->slot_OnAudioSessionCreated(0, address, 19990, Sid());
    EXPECT_TRUE(out.lines.isEmpty());
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    EXPECT_EQ(out.lines, QStringList{"Leave"});
}

// Only members of the session bring people into it, and it never passes
// four participants.
TEST_F(SessionMgrTest, AddParticipantsOnlyFromMembers)
{
    Incoming(9);
    mgr->sessionHall()->AcceptSession();
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    CParticipantsArray newcomers;
    for (int unit : {20, 21, 22, 23})
        newcomers.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));

    mgr->slot_OnGetAddParticipants(Id(55), newcomers);
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
    mgr->slot_OnGetAddParticipants(Id(9), newcomers);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 20, 21}));
    // Whom a member brings shows once the session shows him in the call.
    EXPECT_EQ(mgr->sessionHall()->row(21), nullptr);
    MemberJoins(21);
    EXPECT_NE(mgr->sessionHall()->row(21), nullptr);
    EXPECT_EQ(mgr->sessionHall()->row(20), nullptr);
    EXPECT_EQ(mgr->sessionHall()->row(22), nullptr);
}

// Members a peer brings into the user's own call keep nothing open that
// the session never showed: the last one shown hanging up ends the call.
// One the session showed before he was brought is shown when he is.
TEST_F(SessionMgrTest, MembersBroughtButNeverSeenKeepNoCallOpen)
{
    Connected({9});
    MemberJoins(9);
    CParticipantsArray brought;
    for (int unit : {20, 21})
        brought.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
    mgr->slot_OnGetAddParticipants(Id(9), brought);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 20, 21}));
    mgr->slot_OnGetCertainUserHangup(Id(9));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    MainWindowEnds();

    Connected({9});
    MemberJoins(9);
    MemberJoins(30);
    CParticipantsArray seen;
    seen.Add(Member(QStringLiteral("u30"), QStringLiteral("User 30"), 30));
    mgr->slot_OnGetAddParticipants(Id(9), seen);
    EXPECT_NE(mgr->sessionHall()->row(30), nullptr);
    // He stays shown, and the call goes on without who brought him.
    mgr->slot_OnGetCertainUserHangup(Id(9));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    mgr->CloseSession(ISessionMgr::CloseSilently);
}

TEST_F(SessionMgrTest, InvitingMoreSendsAnnouncementAndCallRequest)
{
    Connected({9});
    MemberJoins(9);
    out.Clear();
    CParticipantsArray invited;
    invited.Add(Member(QStringLiteral("u30"), QStringLiteral("User 30"), 30));
    mgr->sessionHall()->slot_AddSessionParticipants(invited);
    EXPECT_EQ(out.lines, (QStringList{"AddAnnouncement[9][30]", "CallRequest[30]"}));
    EXPECT_EQ(out.callRequestParticipants.last(), (QList<int>{9, 77, 30}));
    EXPECT_EQ(mgr->outgoingTimerUnits(), QList<int>{30});
    MemberJoins(30);
    EXPECT_EQ(sound.calls.last(), QStringLiteral("Bind(3,1,30)"));
    EXPECT_TRUE(mgr->outgoingTimerUnits().isEmpty());
}

TEST_F(SessionMgrTest, PhoneCallRecordCarriesTheNumber)
{
    // A phone call: no audio session, the number as login id and the
    // telephone id in the record.
    CFriendInfoArray phone;
    phone.Add(Friend(QStringLiteral("0012025550143"), QString(), -911));
    phone.back().nPictureIndex = -911;
    phone.Add(Friend(QStringLiteral("me"), QStringLiteral("Me"), 77));
    mgr->slot_StartSession(phone);
    EXPECT_EQ(mgr->GetSessionKind(), ISessionMgr::KindPhoneCall);
    EXPECT_FALSE(out.lines.contains("Create"));
    QSignalSpy balance(mgr.get(), &SessionMgr::signal_RefreshAccountBalance);
    mgr->CloseSession(0);
    EXPECT_EQ(balance.count(), 1);
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(LoginOf(out.records.first().m_participants[0]), QStringLiteral("0012025550143"));
    EXPECT_EQ(out.records.first().m_participants[0].globalID, (LOGICGLOBALID{-911, -911, -911}));
}

TEST_F(SessionMgrTest, MissedCallsInPromptIniAndBackAfterANewSignIn)
{
    mgr->setAnswerTimes(30000, 60);
    // Two unanswered calls from 9, one from 12.
    for (int caller : {9, 9, 12}) {
        Incoming(caller);
        out.Clear();
        ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
        EXPECT_EQ(out.lines, (QStringList{"EndSession", QStringLiteral("EndAnnouncement[%1]").arg(caller)}));
        EXPECT_EQ(out.records.last().m_nKind, 2);
        MainWindowEnds();
    }
    EXPECT_EQ(mgr->missedNoticeCount(), 2);
    EXPECT_EQ(mgr->missedCallCount(9), 2);
    FadeInWidget* notice = mgr->missedCallNotice(9);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->TextLabel()->text().startsWith(QStringLiteral("You have 2 missed call.\nUser 9(u9)\n")));

    {
        QSettings ini(PromptFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Numberer/Count").toInt(), 2);
        EXPECT_EQ(ini.value("MissedCalls/1/globalid_nUnitID").toInt(), 9);
        EXPECT_EQ(ini.value("MissedCalls/1/incoming_times").toInt(), 2);
        EXPECT_EQ(ini.value("MissedCalls/1/user_loginid").toString(), QStringLiteral("u9"));
        EXPECT_EQ(ini.value("MissedCalls/1/user_nickname").toString(), QStringLiteral("User 9"));
        EXPECT_EQ(ini.value("MissedCalls/1/globalid_nClusterID").toInt(), 2);
        EXPECT_EQ(ini.value("MissedCalls/1/globalid_nUnitType").toInt(), 1);
        EXPECT_TRUE(QDateTime::fromString(ini.value("MissedCalls/1/latestcall_datetime").toString(),
                                          "yyyy-MM-dd hh:mm:ss")
                            .isValid());
        EXPECT_EQ(ini.value("MissedCalls/2/globalid_nUnitID").toInt(), 12);
        EXPECT_EQ(ini.value("MissedCalls/2/incoming_times").toInt(), 1);
    }

    // Signed out and in again, in a new client run: the notices come back.
    mgr->slot_Logout(0);
    EXPECT_EQ(mgr->missedNoticeCount(), 0);
    mgr = std::make_unique<SessionMgr>();
    mgr->slot_OnLogined(0, StructFriendInfo());
    EXPECT_EQ(mgr->missedNoticeCount(), 2);
    EXPECT_EQ(mgr->missedCallCount(9), 2);
    EXPECT_EQ(mgr->missedCallCount(12), 1);
    ASSERT_NE(mgr->missedCallNotice(12), nullptr);
    EXPECT_TRUE(mgr->missedCallNotice(12)->TextLabel()->text().startsWith(
            QStringLiteral("You have 1 missed call.\nUser 12(u12)\n")));

    // Opening 9's notice shows that missed call and takes 9 out of the file.
    QList<RecordItem> shown;
    QObject::connect(mgr.get(), &SessionMgr::signal_HighlightRecordItem, [&](RecordItem r) { shown << r; });
    emit mgr->missedCallNotice(9)->signal_ViewBtnClicked(mgr->missedCallNotice(9)->Info());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().m_nKind, 2);
    EXPECT_EQ(LoginOf(shown.first().m_participants[0]), QStringLiteral("u9"));
    EXPECT_EQ(mgr->missedNoticeCount(), 1);
    QSettings ini(PromptFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Numberer/Count").toInt(), 1);
    EXPECT_EQ(ini.value("MissedCalls/1/globalid_nUnitID").toInt(), 12);
    EXPECT_FALSE(ini.contains("MissedCalls/2/globalid_nUnitID"));
}

// A call request says who is in the call and who started it; only the ids
// are the sender's to name. Here a stranger (5) rings in the name of the
// user's friend Frida (2), listing himself as "Frida" too, and a telephone;
// then a member the service has not answered about yet (6).
TEST_F(SessionMgrTest, AReceivedCallNamesItsMembersAsTheyAreKnownAndIsMissedFromWhoRang)
{
    StructFriendInfo frida = Friend(QStringLiteral("frida"), QStringLiteral("Frida"), 2);
    Pentagon::GetCurrentUser()->AddFriend(frida);
    mgr->setAnswerTimes(30000, 60);
    const auto ring = [this](const CParticipantsArray& members) {
        Pentagon::GetSharedState()->SetValue(3);
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
    };
    const auto shown = [this](int unit) {
        SessionParticipant* row = mgr->sessionHall()->row(unit);
        return row ? row->nameLabel()->text() : QStringLiteral("(no row)");
    };
    // How the call keeps a member it lists (shown or not).
    const auto listed = [this](int unit) {
        for (const CONCISEINFO& p : *mgr->GetParticipants()) {
            if (p.globalID.nUnitID == unit)
                return QStringLiteral("%1 (%2)").arg(platform::FromWide(p.szNickName), platform::FromWide(p.szLoginID));
        }
        return QStringLiteral("(not listed)");
    };
    // The sender first, as the communication manager hands the list on.
    ring({Member(QStringLiteral("frida"), QStringLiteral("Frida"), 5),
          Member(QStringLiteral("x"), QStringLiteral("Not Frida"), 2, 1, 7),
          Member(QStringLiteral("me"), QStringLiteral("Me"), 77),
          Member(QStringLiteral("5550143"), QStringLiteral("Frida"), -911, 0, 3)});
    EXPECT_EQ(listed(2), QStringLiteral("Frida (frida)"));
    EXPECT_EQ(shown(5), QStringLiteral("User 5 (u5)"));
    EXPECT_EQ(listed(-911), QStringLiteral("External Phone (5550143)"));
    // Only the one who rang is shown, and he stands for the call.
    EXPECT_EQ(shown(2), QStringLiteral("(no row)"));
    EXPECT_EQ(shown(-911), QStringLiteral("(no row)"));
    EXPECT_EQ(platform::FromWide(mgr->GetInitiatorInfo()->szNickName), QStringLiteral("User 5"));
    // A friend is not asked about; the stranger is.
    EXPECT_EQ(asked, QList<int>{5});
    // An answer about another id than the member's changes nothing.
    StructFriendInfo other = Served(5);
    other.globalID.nClusterId = 9;
    platform::ToWide(QStringLiteral("Frida"), other.szNickName);
    mgr->slot_OnGetCertainUserInfoByGlobalID_Session(103, 0, other);
    EXPECT_EQ(shown(5), QStringLiteral("User 5 (u5)"));

    // Unanswered, the call is missed from the stranger who rang.
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    EXPECT_EQ(mgr->missedCallNotice(2), nullptr);
    ASSERT_NE(mgr->missedCallNotice(5), nullptr);
    EXPECT_TRUE(mgr->missedCallNotice(5)->TextLabel()->text().startsWith(
            QStringLiteral("You have 1 missed call.\nUser 5(u5)\n")));
    {
        QSettings ini(PromptFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Numberer/Count").toInt(), 1);
        EXPECT_EQ(ini.value("MissedCalls/1/globalid_nUnitID").toInt(), 5);
        EXPECT_EQ(ini.value("MissedCalls/1/user_loginid").toString(), QStringLiteral("u5"));
        EXPECT_EQ(ini.value("MissedCalls/1/user_nickname").toString(), QStringLiteral("User 5"));
    }
    // The record of the unanswered call names the one who rang, as known.
    ASSERT_EQ(out.records.size(), 1);
    QStringList recorded;
    for (const StructFriendInfo& p : out.records.first().m_participants)
        recorded << platform::FromWide(p.szNickName) + "/" + platform::FromWide(p.szLoginID);
    EXPECT_EQ(recorded, QStringList{"User 5/u5"});
    MainWindowEnds();

    // The answers last for the sign-in: the stranger's next call asks
    // nobody. One the service has not answered about is shown by his id
    // until it does.
    asked.clear();
    unanswered.insert(6);
    ring({Member(QStringLiteral("frida"), QStringLiteral("Frida"), 6),
          Member(QStringLiteral("u5"), QStringLiteral("User 5"), 5, 1),
          Member(QStringLiteral("me"), QStringLiteral("Me"), 77)});
    EXPECT_EQ(asked, QList<int>{6});
    EXPECT_EQ(listed(5), QStringLiteral("User 5 (u5)"));
    EXPECT_EQ(shown(6), QStringLiteral("6"));
    StructFriendInfo six = Served(6);
    mgr->slot_OnGetCertainUserInfoByGlobalID_Session(103, 0, six);
    EXPECT_EQ(shown(6), QStringLiteral("User 6 (u6)"));
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
}

// The user's own id in a received list is the user, whatever it is called
// there, and never the call's starter.
TEST_F(SessionMgrTest, TheUserInAReceivedListIsHimselfAndStartedNothing)
{
    CParticipantsArray members;
    members.Add(Member(QStringLiteral("u5"), QStringLiteral("User 5"), 5));
    CONCISEINFO posing = Member(QStringLiteral("frida"), QStringLiteral("Frida"), 77, 1);
    posing.globalID.nClusterId = 9;
    members.Add(posing);
    members.Add(Member(QStringLiteral("u6"), QStringLiteral("User 6"), 6, 1));
    Pentagon::GetSharedState()->SetValue(3);
    WCHAR address[] = u"127.0.0.1";
    mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
    // The call stands for who rang, as long as nobody else is seen in it.
    EXPECT_EQ(mgr->GetInitiatorInfo()->globalID.nUnitID, 5);
    EXPECT_EQ(mgr->sessionHall()->row(77), nullptr);
    for (const CONCISEINFO& p : *mgr->GetParticipants()) {
        if (p.globalID.nUnitID == 77) {
            EXPECT_EQ(platform::FromWide(p.szLoginID), QStringLiteral("me"));
            EXPECT_EQ(p.nInitiator, 0);
        }
    }
    mgr->CloseSession(ISessionMgr::CloseSilently);
}

// While a call rings here, it ends when the one who rang hangs up (a missed
// call from him, recorded as from him alone); another member's hang-up or
// kick-out, or a busy answer, leaves it ringing until it times out.
TEST_F(SessionMgrTest, ARingingCallEndsWithWhoRangAndRingsOnWithoutTheOthers)
{
    mgr->setAnswerTimes(30000, 300);
    const auto ringFrom5 = [this] {
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("u5"), QStringLiteral("User 5"), 5));
        members.Add(Member(QStringLiteral("u9"), QStringLiteral("User 9"), 9, 1));
        members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77));
        members.Add(Member(QStringLiteral("u6"), QStringLiteral("User 6"), 6));
        Pentagon::GetSharedState()->SetValue(3);
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
    };
    const auto recorded = [this] {
        QList<int> units;
        for (const StructFriendInfo& p : out.records.last().m_participants)
            units << p.globalID.nUnitID;
        return units;
    };

    // The one who rang, not the starter, hangs up.
    ringFrom5();
    mgr->slot_OnGetCertainUserHangup(Id(5));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.last().m_nKind, 2);
    EXPECT_EQ(recorded(), QList<int>{5});
    EXPECT_NE(mgr->missedCallNotice(5), nullptr);
    EXPECT_EQ(mgr->missedCallNotice(9), nullptr);
    MainWindowEnds();

    // Another member leaves, the starter kicks one out, a member answers
    // busy: the call rings on and times out as a missed call from 5.
    ringFrom5();
    rings.clear();
    mgr->slot_OnGetCertainUserHangup(Id(6));
    mgr->slot_OnRecvBusyResponse(Id(9), nullptr);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    EXPECT_EQ(Members(), (QList<int>{5, 9, 77}));
    EXPECT_EQ(mgr->sessionHall()->row(6), nullptr);
    EXPECT_FALSE(rings.contains(QStringLiteral("stop")));
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    EXPECT_EQ(out.records.size(), 2);
    EXPECT_EQ(recorded(), QList<int>{5});
    EXPECT_EQ(mgr->missedCallCount(5), 2);
    MainWindowEnds();

    ringFrom5();
    mgr->slot_OnGetCertainUserBeKickedOut(Id(9), Id(5));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    EXPECT_EQ(mgr->missedCallCount(5), 3);
    MainWindowEnds();
}

// A stranger's call listing a friend as its host shows the stranger alone,
// and no host; an honest invitation by a member of someone else's call rings
// the same, and shows its host and members as the session shows them in it
// once the user answers.
TEST_F(SessionMgrTest, OnlyWhoRangIsShownUntilTheSessionShowsTheOthers)
{
    Pentagon::GetCurrentUser()->AddFriend(Friend(QStringLiteral("frida"), QStringLiteral("Frida"), 2));
    const auto ring = [this](int sender) {
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("u%1").arg(sender), QStringLiteral("User %1").arg(sender), sender));
        members.Add(Member(QStringLiteral("frida"), QStringLiteral("Frida"), 2, 1));
        members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77));
        members.Add(Member(QStringLiteral("u6"), QStringLiteral("User 6"), 6));
        Pentagon::GetSharedState()->SetValue(3);
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
    };
    const auto page = [this] {
        QStringList rows;
        for (SessionParticipant* row : mgr->sessionHall()->rowsInOrder())
            rows << QStringLiteral("%1|%2|%3").arg(row->nameLabel()->text(), row->hostLabel()->text(),
                                                   row->stateLabel()->text());
        return rows;
    };

    ring(5);
    EXPECT_EQ(page(), QStringList{"User 5 (u5)||Incoming call"});
    EXPECT_EQ(mgr->GetInitiatorInfo()->globalID.nUnitID, 5);
    EXPECT_EQ(rings.last(), QStringLiteral("ringin.wav+loop"));
    // Declined: the record names who rang, and only him.
    PressDecline();
    ASSERT_EQ(out.records.size(), 1);
    ASSERT_EQ(out.records.last().m_participants.size(), 1u);
    EXPECT_EQ(out.records.last().m_participants[0].globalID.nUnitID, 5);
    MainWindowEnds();

    // Answered, the members the session shows in it appear as they join;
    // the host is who the list named, now that he is seen in the call.
    ring(9);
    EXPECT_EQ(page(), QStringList{"User 9 (u9)||Incoming call"});
    mgr->sessionHall()->AcceptSession();
    MemberJoins(9);
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    MemberJoins(2);
    EXPECT_EQ(page(), (QStringList{"User 9 (u9)||Join Session Successfully", "Frida (frida)|Host|Join Session Successfully"}));
    EXPECT_EQ(mgr->GetInitiatorInfo()->globalID.nUnitID, 2);
    // The one who invited leaves; the host's call goes on.
    mgr->slot_OnGetCertainUserHangup(Id(9));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageConnected);
    EXPECT_EQ(page(), QStringList{"Frida (frida)|Host|Join Session Successfully"});
    mgr->CloseSession(ISessionMgr::CloseSilently);
}

// However the host the list names treats the one who rang, the one who
// rang can always end the ring, and the host taking himself out hangs up.
TEST_F(SessionMgrTest, AKickOutNeverLeavesACallRingingWithoutWhoRang)
{
    mgr->setAnswerTimes(30000, 20000);
    struct Case
    {
        const char* name;
        std::function<void()> event;
    };
    const Case cases[] = {
            {"the listed host kicks the caller out, then the caller hangs up",
             [this] {
                 mgr->slot_OnGetCertainUserBeKickedOut(Id(9), Id(5));
                 mgr->slot_OnGetCertainUserHangup(Id(5));
             }},
            {"the caller kicks himself out", [this] { mgr->slot_OnGetCertainUserBeKickedOut(Id(5), Id(5)); }},
    };
    int missed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("u5"), QStringLiteral("User 5"), 5));
        members.Add(Member(QStringLiteral("u9"), QStringLiteral("User 9"), 9, 1));
        members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77));
        Pentagon::GetSharedState()->SetValue(3);
        WCHAR address[] = u"127.0.0.1";
        mgr->slot_OnGetIncomingCall(address, 19990, Sid(), members);
        c.event();
        EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
        EXPECT_EQ(mgr->missedCallCount(5), ++missed);
        EXPECT_EQ(mgr->missedCallNotice(9), nullptr);
        if (mgr->sessionStage() != SessionMgr::StageIdle)
            mgr->CloseSession(ISessionMgr::CloseSilently);
        MainWindowEnds();
    }
}

// A call whose audio join fails ends at once, the others are told, and the
// user learns why; a failure of another session's join changes nothing.
TEST_F(SessionMgrTest, AFailedAudioJoinEndsTheCallAndTellsTheUser)
{
    const QString told = QStringLiteral(
            "The call could not be connected: its voice connection failed. Please check your network state and try "
            "again.");
    struct Case
    {
        const char* name;
        std::function<void()> start;
        QStringList lines;
        int kind;
    };
    WCHAR address[] = u"127.0.0.1";
    const Case cases[] = {
            {"answered",
             [this] {
                 Incoming(9);
                 mgr->sessionHall()->AcceptSession();
             },
             {"EndSession", "EndAnnouncement[9]"}, 0},
            {"placed",
             [&] {
                 mgr->slot_StartSession(Call({9}));
                 mgr->slot_OnAudioSessionCreated(0, address, 19990, Sid());
             },
             {"EndSession", "EndAnnouncement[9]"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageWindow::Instance()->hide();
        c.start();
        out.Clear();
        out.records.clear();
        LOGICSESSIONID other = Sid();
        other.nID[1] += 1;
        mgr->slot_OnAudioSessionJoined(-1, other, nullptr);
        EXPECT_NE(mgr->sessionStage(), SessionMgr::StageIdle);
        EXPECT_FALSE(MessageWindow::Instance()->isVisible());
        mgr->slot_OnAudioSessionJoined(-1, Sid(), nullptr);
        EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
        EXPECT_EQ(out.lines, c.lines);
        ASSERT_EQ(out.records.size(), 1);
        EXPECT_EQ(out.records.last().m_nKind, c.kind);
        EXPECT_EQ(mgr->missedNoticeCount(), 0);
        EXPECT_TRUE(mgr->sessionHall()->rowsInOrder().isEmpty());
        EXPECT_TRUE(MessageWindow::Instance()->isVisible());
        EXPECT_EQ(MessageWindow::Instance()->Text(), told);
        if (mgr->sessionStage() != SessionMgr::StageIdle)
            mgr->CloseSession(ISessionMgr::CloseSilently);
        MainWindowEnds();
    }
}

// A placed call whose audio session cannot be made ends at once and tells
// the user, as a failed join does.
TEST_F(SessionMgrTest, APlacedCallWithoutAnAudioSessionEndsAndTellsTheUser)
{
    WCHAR address[] = u"127.0.0.1";
    const std::pair<int, LPTSTR> answers[] = {{-1, address}, {-7, nullptr}, {0, nullptr}};
    for (const auto& [result, where] : answers) {
        SCOPED_TRACE(result);
        MessageWindow::Instance()->hide();
        mgr->slot_StartSession(Call({9}));
        out.Clear();
        out.records.clear();
        mgr->slot_OnAudioSessionCreated(result, where, 19990, Sid());
        EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
        EXPECT_EQ(out.lines, (QStringList{"EndSession", "EndAnnouncement[9]"}));
        ASSERT_EQ(out.records.size(), 1);
        EXPECT_EQ(out.records.last().m_nKind, 1);
        EXPECT_TRUE(MessageWindow::Instance()->isVisible());
        EXPECT_TRUE(MessageWindow::Instance()->Text().startsWith(QStringLiteral("The call could not be connected")));
        MainWindowEnds();
    }
}

// A call that rings here unanswered from someone who is not a friend gives
// the line up to a friend's call: it ends as a missed call, the friend's
// rings. A friend's ringing call, or any answered call, keeps the line.
TEST_F(SessionMgrTest, AStrangersRingingCallGivesTheLineToAFriendsCall)
{
    Pentagon::GetCurrentUser()->AddFriend(Friend(QStringLiteral("frida"), QStringLiteral("Frida"), 2));
    CriticalSectionValue* line = Pentagon::GetSharedState();

    Incoming(55);
    EXPECT_TRUE(line->RingGivesWay());
    out.Clear();
    out.records.clear();
    ASSERT_TRUE(line->TakeRingGivingWay());
    Incoming(2);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    EXPECT_EQ(Members(), (QList<int>{2, 77}));
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().m_nKind, 2);
    EXPECT_EQ(out.records.first().m_participants[0].globalID.nUnitID, 55);
    EXPECT_TRUE(out.lines.contains("EndAnnouncement[55]"));
    EXPECT_EQ(mgr->missedCallCount(55), 1);
    EXPECT_EQ(mgr->incomingTimerUnits(), QList<int>{2});
    EXPECT_EQ(rings.last(), QStringLiteral("ringin.wav+loop"));
    // The friend's call holds the line.
    EXPECT_FALSE(line->RingGivesWay());
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();

    // Answered, a stranger's call holds it too.
    Incoming(55);
    EXPECT_TRUE(line->RingGivesWay());
    mgr->sessionHall()->AcceptSession();
    EXPECT_FALSE(line->RingGivesWay());
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
}

// Members only named by others whom the session never showed take no place
// and hear nothing from the user: they give their places up to whom the
// user invites at once, to whom a member brings once they have had their
// answer time, and the user's hang-up goes to members shown alone.
TEST_F(SessionMgrTest, MembersNeverShownTakeNoPlaceAndHearNoHangUp)
{
    mgr->setAnswerTimes(300, 20000);
    Incoming(9, {20, 21});
    mgr->sessionHall()->AcceptSession();
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    MemberJoins(9);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 20, 21}));
    EXPECT_EQ(mgr->GetParticipantCount(), 2);

    // A member brings 40: the two named just now keep their places.
    CParticipantsArray brought;
    brought.Add(Member(QStringLiteral("u40"), QStringLiteral("User 40"), 40));
    mgr->slot_OnGetAddParticipants(Id(9), brought);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 20, 21}));

    // Past his answer time 20, named longest ago, gives way to whom a
    // member brings.
    QTest::qWait(350);
    mgr->slot_OnGetAddParticipants(Id(9), brought);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 21, 40}));

    // The user invites two: both get places at once.
    out.Clear();
    CParticipantsArray invited;
    for (int unit : {30, 31})
        invited.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
    mgr->sessionHall()->slot_AddSessionParticipants(invited);
    EXPECT_EQ(Members(), (QList<int>{9, 77, 30, 31}));
    EXPECT_TRUE(out.lines.contains("AddAnnouncement[9][30,31]")) << out.lines.join(' ').toStdString();

    out.Clear();
    mgr->CloseSession(0);
    EXPECT_TRUE(out.lines.contains("EndAnnouncement[9,30,31]")) << out.lines.join(' ').toStdString();
    MainWindowEnds();
}

// The user's invitation dialog counts and hides the members shown alone:
// one only named by another member may be invited, and is then rung as
// the user's own invitee; only members the user's side rang answer busy.
TEST_F(SessionMgrTest, TheInvitationOffersWhomOthersOnlyNamedAndBusyComesFromWhomTheUserRang)
{
    for (int unit : {2, 3, 4})
        Pentagon::GetCurrentUser()->AddFriend(
                Friend(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
    Connected({2});
    MemberJoins(2);
    CParticipantsArray named;
    for (int unit : {3, 4})
        named.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
    mgr->slot_OnGetAddParticipants(Id(2), named);
    EXPECT_EQ(Members(), (QList<int>{2, 77, 3, 4}));

    // A busy answer from a member only named changes nothing.
    MessageWindow::Instance()->hide();
    out.Clear();
    mgr->slot_OnRecvBusyResponse(Id(4), nullptr);
    EXPECT_EQ(Members(), (QList<int>{2, 77, 3, 4}));
    EXPECT_TRUE(out.lines.isEmpty()) << out.lines.join(' ').toStdString();
    EXPECT_FALSE(MessageWindow::Instance()->isVisible());

    mgr->sessionHall()->slot_AddUserToSession();
    InvitationWidget* invitation = mgr->sessionHall()->invitationWidget();
    EXPECT_EQ(invitation->RoomLeft(), 2);
    EXPECT_EQ(invitation->contactsList()->topLevelItemCount(), 2);
    invitation->hide();

    // The user invites 3: he is rung as the user's invitee, and his busy
    // answer is taken.
    out.Clear();
    mgr->sessionHall()->slot_AddSessionParticipants(CParticipantsArray{named[0]});
    EXPECT_NE(mgr->sessionHall()->row(3), nullptr);
    EXPECT_EQ(mgr->GetParticipantCount(), 3);
    EXPECT_TRUE(out.lines.contains("CallRequest[3]")) << out.lines.join(' ').toStdString();
    mgr->slot_OnRecvBusyResponse(Id(3), nullptr);
    EXPECT_EQ(mgr->sessionHall()->row(3), nullptr);
    EXPECT_FALSE(Members().contains(3));
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
}

// The user's own call takes the line from a stranger's call that only
// rings, which ends as a missed call; a friend's ringing call keeps it.
TEST_F(SessionMgrTest, TheUsersOwnCallTakesTheLineFromAStrangersRing)
{
    Pentagon::GetCurrentUser()->AddFriend(Friend(QStringLiteral("frida"), QStringLiteral("Frida"), 2));
    Incoming(55);
    out.records.clear();
    mgr->slot_StartSession(Call({9}));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageCalling);
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().m_nKind, 2);
    EXPECT_EQ(mgr->missedCallCount(55), 1);
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();

    Incoming(2);
    MessageWindow::Instance()->hide();
    mgr->slot_StartSession(Call({9}));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    EXPECT_EQ(Members(), (QList<int>{2, 77}));
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
}

// With every notice shown a friend's, a stranger's missed call shows none
// of its own in place of one (it stays in "prompt.ini"); a friend's new one
// takes the place of the friend's told longest ago.
TEST_F(SessionMgrTest, AStrangersMissedCallNeverTakesTheNoticeOfAFriends)
{
    const int friends = SessionMgr::kMaxMissedNotices;
    for (int unit = 2; unit < 3 + friends; ++unit)
        Pentagon::GetCurrentUser()->AddFriend(
                Friend(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
    for (int unit : {2, 3, 4, 5, 6, 7, 8, 9, 500, 10}) {
        Incoming(unit);
        mgr->slot_OnGetCertainUserHangup(Id(unit));
        MainWindowEnds();
    }
    EXPECT_EQ(mgr->missedNoticeCount(), SessionMgr::kMaxMissedNotices);
    EXPECT_EQ(mgr->missedCallNotice(500), nullptr);
    EXPECT_EQ(mgr->missedCallNotice(2), nullptr);
    for (int unit = 3; unit <= 10; ++unit)
        EXPECT_NE(mgr->missedCallNotice(unit), nullptr) << unit;
    QSettings ini(PromptFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Numberer/Count").toInt(), 10);
}

// Missed calls from ever new callers keep a bounded "prompt.ini" and a few
// notices: past the bound the caller who rang longest ago goes, a stranger
// before a friend.
TEST_F(SessionMgrTest, MissedCallsFromEverNewCallersStayBounded)
{
    Pentagon::GetCurrentUser()->AddFriend(Friend(QStringLiteral("frida"), QStringLiteral("Frida"), 2));
    const int strangers = SessionMgr::kMaxMissedCallers + 10;
    for (int i = 0; i <= strangers; ++i) {
        Incoming(i == 0 ? 2 : 1000 + i);
        mgr->slot_OnGetCertainUserHangup(Id(i == 0 ? 2 : 1000 + i));
        MainWindowEnds();
    }
    EXPECT_EQ(mgr->missedNoticeCount(), SessionMgr::kMaxMissedNotices);
    EXPECT_NE(mgr->missedCallNotice(1000 + strangers), nullptr);
    // The friend's notice stays; strangers' give way.
    EXPECT_NE(mgr->missedCallNotice(2), nullptr);
    QSettings ini(PromptFile(), QSettings::IniFormat);
    const int count = ini.value("Numberer/Count").toInt();
    EXPECT_EQ(count, SessionMgr::kMaxMissedCallers);
    QSet<int> kept;
    for (int i = 1; i <= count; ++i)
        kept << ini.value(QStringLiteral("MissedCalls/%1/globalid_nUnitID").arg(i)).toInt();
    EXPECT_EQ(kept.size(), count);
    EXPECT_TRUE(kept.contains(2));
    EXPECT_TRUE(kept.contains(1000 + strangers));
    EXPECT_FALSE(kept.contains(1001));
    EXPECT_FALSE(ini.contains(QStringLiteral("MissedCalls/%1/globalid_nUnitID").arg(count + 1)));
}

// A damaged count in "prompt.ini" is read as the entries the file holds:
// the sign-in shows them and goes on, and the next missed call is added
// after them.
TEST_F(SessionMgrTest, ADamagedMissedCallCountIsReadAsTheEntriesHeld)
{
    {
        QSettings ini(PromptFile(), QSettings::IniFormat);
        for (int unit : {9, 12}) {
            const int i = unit == 9 ? 1 : 2;
            ini.setValue(QStringLiteral("MissedCalls/%1/globalid_nUnitID").arg(i), unit);
            ini.setValue(QStringLiteral("MissedCalls/%1/user_loginid").arg(i), QStringLiteral("u%1").arg(unit));
            ini.setValue(QStringLiteral("MissedCalls/%1/incoming_times").arg(i), 1);
        }
        ini.setValue("Numberer/Count", 2000000000);
    }
    mgr->slot_OnLogined(0, StructFriendInfo());
    EXPECT_EQ(mgr->missedNoticeCount(), 2);
    Incoming(14);
    mgr->slot_OnGetCertainUserHangup(Id(14));
    QSettings ini(PromptFile(), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Numberer/Count").toInt(), 3);
    EXPECT_EQ(ini.value("MissedCalls/3/globalid_nUnitID").toInt(), 14);
}

// One throttle asks the service about a peer, whichever part of the client
// meets him: two calls from an id it does not know ask once; an answer
// another part of the client asked for names the caller.
TEST_F(SessionMgrTest, AnUnknownCallerIsAskedAboutOnceAndNamedByAnyonesAnswer)
{
    unanswered.insert(6);
    Incoming(6);
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
    Incoming(6);
    EXPECT_EQ(asked, QList<int>{6});
    ASSERT_NE(mgr->sessionHall()->row(6), nullptr);
    EXPECT_EQ(mgr->sessionHall()->row(6)->nameLabel()->text(), QStringLiteral("6"));
    Pentagon::GetCurrentUser()->RememberPeer(Served(6));
    EXPECT_EQ(mgr->sessionHall()->row(6)->nameLabel()->text(), QStringLiteral("User 6 (u6)"));
    EXPECT_EQ(platform::FromWide(mgr->GetInitiatorInfo()->szLoginID), QStringLiteral("u6"));
    mgr->CloseSession(ISessionMgr::CloseSilently);
}

// A missed call kept while the service had not yet named the caller takes
// his name, in the notice and in "prompt.ini", when the answer comes.
TEST_F(SessionMgrTest, AMissedCallerIsNamedWhenTheServiceAnswersLate)
{
    unanswered.insert(6);
    mgr->setAnswerTimes(30000, 60);
    Incoming(6);
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    ASSERT_NE(mgr->missedCallNotice(6), nullptr);
    EXPECT_TRUE(mgr->missedCallNotice(6)->TextLabel()->text().startsWith(QStringLiteral("You have 1 missed call.\n6()\n")));
    // Its record waits for the name.
    EXPECT_TRUE(out.records.isEmpty());
    StructFriendInfo six = Served(6);
    mgr->slot_OnGetCertainUserInfoByGlobalID_Session(103, 0, six);
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(LoginOf(out.records.last().m_participants[0]), QStringLiteral("u6"));
    EXPECT_TRUE(mgr->missedCallNotice(6)->TextLabel()->text().startsWith(
            QStringLiteral("You have 1 missed call.\nUser 6(u6)\n")));
    {
        QSettings ini(PromptFile(), QSettings::IniFormat);
        EXPECT_EQ(ini.value("MissedCalls/1/user_loginid").toString(), QStringLiteral("u6"));
        EXPECT_EQ(ini.value("MissedCalls/1/user_nickname").toString(), QStringLiteral("User 6"));
    }
    EXPECT_EQ(platform::FromWide(mgr->missedCallNotice(6)->Info().szLoginID), QStringLiteral("u6"));

    // When the sign-in ends before the answer, the next sign-in asks again.
    unanswered.insert(8);
    MainWindowEnds();
    Incoming(8);
    ASSERT_TRUE(WaitUntil([this] { return mgr->sessionStage() == SessionMgr::StageIdle; }));
    EXPECT_EQ(out.records.size(), 1);
    // The sign-in ends first: the record is written as it is.
    mgr->slot_Logout(0);
    ASSERT_EQ(out.records.size(), 2);
    EXPECT_EQ(out.records.last().m_participants[0].globalID.nUnitID, 8);
    SignOut();
    SignIn(QStringLiteral("me"));
    mgr = std::make_unique<SessionMgr>();
    unanswered.clear();
    asked.clear();
    ServeLookups();
    mgr->slot_OnLogined(0, StructFriendInfo());
    EXPECT_EQ(asked, QList<int>{8});
    ASSERT_NE(mgr->missedCallNotice(8), nullptr);
    EXPECT_TRUE(mgr->missedCallNotice(8)->TextLabel()->text().startsWith(
            QStringLiteral("You have 1 missed call.\nUser 8(u8)\n")));
}

// Callers the service never names fill the table of lookups waiting for
// an answer: full, it gives up the lookup asked longest ago (the record of
// that call is written with the id alone), never the others, and a late
// answer about a given-up id names nothing.
TEST_F(SessionMgrTest, AFullTableOfLookupsGivesUpTheOneAskedLongestAgo)
{
    const int first = 100000;
    const int strangers = CurrentUserInfo::MaxKnownPeers + 2;
    for (int unit = first; unit <= first + strangers; ++unit)
        unanswered.insert(unit);
    Incoming(first);
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
    ASSERT_TRUE(out.records.isEmpty());
    // A friend's call, where he names strangers two at a time; each gives
    // his place up to the next at once.
    mgr->setAnswerTimes(0, 20000);
    Incoming(9);
    mgr->sessionHall()->AcceptSession();
    mgr->slot_OnAudioSessionJoined(0, Sid(), &callObject);
    MemberJoins(9);
    for (int unit = first + 1; unit <= first + strangers; unit += 2) {
        CParticipantsArray named;
        for (int u : {unit, unit + 1})
            named.Add(Member(QString(), QString(), u));
        mgr->slot_OnGetAddParticipants(Id(9), named);
    }
    mgr->CloseSession(ISessionMgr::CloseSilently);
    MainWindowEnds();
    const auto recordOf = [this](int unit) {
        for (const RecordItem& r : std::as_const(out.records)) {
            if (r.m_participants.GetSize() == 1 && r.m_participants[0].globalID.nUnitID == unit)
                return platform::FromWide(r.m_participants[0].szLoginID);
        }
        return QStringLiteral("none");
    };
    // The first caller's lookup went first: his record is written by his id,
    // and a late answer names nothing.
    EXPECT_EQ(recordOf(first), QString());
    StructFriendInfo late = Served(first);
    mgr->slot_OnGetCertainUserInfoByGlobalID_Session(103, 0, late);
    EXPECT_EQ(recordOf(first), QString());
    EXPECT_FALSE(Pentagon::GetCurrentUser()->FindKnownPeer(Id(first), &late));
    // Lookups asked before the table was full and after it still wait: their
    // answers are taken.
    for (int unit : {first + 5000, first + strangers}) {
        StructFriendInfo answer = Served(unit);
        mgr->slot_OnGetCertainUserInfoByGlobalID_Session(103, 0, answer);
        EXPECT_TRUE(Pentagon::GetCurrentUser()->FindKnownPeer(Id(unit), &answer)) << unit;
    }
}

// A call answered is no missed call, even when its caller hangs up before
// its audio joins; one still ringing when the sign-in ends is missed, and
// shows with the next sign-in.
TEST_F(SessionMgrTest, AnAnsweredCallIsNotMissedAndOneCutBySigningOutIs)
{
    Incoming(5);
    mgr->sessionHall()->AcceptSession();
    mgr->slot_OnGetCertainUserHangup(Id(5));
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    EXPECT_EQ(mgr->missedNoticeCount(), 0);
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.last().m_nKind, 0);
    EXPECT_FALSE(QFile::exists(PromptFile()));
    MainWindowEnds();

    Incoming(5);
    mgr->slot_Logout(0);
    ASSERT_EQ(out.records.size(), 2);
    EXPECT_EQ(out.records.last().m_nKind, 2);
    mgr = std::make_unique<SessionMgr>();
    ServeLookups();
    mgr->slot_OnLogined(0, StructFriendInfo());
    EXPECT_EQ(mgr->missedCallCount(5), 1);
}

TEST_F(SessionMgrTest, DeclinedCallIsRecordedAsIncomingWithoutNotice)
{
    Incoming(9);
    out.Clear();
    PressDecline();
    EXPECT_EQ(out.lines, (QStringList{"EndSession", "EndAnnouncement[9]"}));
    ASSERT_EQ(out.records.size(), 1);
    EXPECT_EQ(out.records.first().m_nKind, 0);
    EXPECT_EQ(mgr->missedNoticeCount(), 0);
    EXPECT_FALSE(QFile::exists(PromptFile()));
}

// Member events from another thread arrive on the GUI thread with their ids.
TEST_F(SessionMgrTest, MemberEventsFromAnotherThreadArriveOnTheGuiThread)
{
    Connected({9, 10});
    QList<QPair<int, bool>> joined;
    QList<QPair<int, bool>> left;
    QObject guard;
    QObject::connect(mgr->audioModuleMgr(), &AudioModuleMgr::signal_CertainUserJoinSession, &guard,
            [&](LOGICGLOBALID id) { joined << qMakePair(id.nUnitID, QThread::currentThread() == qApp->thread()); });
    QObject::connect(mgr->audioModuleMgr(), &AudioModuleMgr::signal_CertainUserLeaveSession, &guard,
            [&](LOGICGLOBALID id) { left << qMakePair(id.nUnitID, QThread::currentThread() == qApp->thread()); });
    std::thread core([this] {
        mgr->audioModuleMgr()->OnMemberEvent(1, Id(9), u"User 9");
        mgr->audioModuleMgr()->OnMemberEvent(2, Id(10), u"User 10");
    });
    core.join();
    ASSERT_TRUE(WaitUntil([&] { return left.size() == 1; }));
    EXPECT_EQ(joined, (QList<QPair<int, bool>>{{9, true}}));
    EXPECT_EQ(left, (QList<QPair<int, bool>>{{10, true}}));
    // The manager's own slots ran too: 9 talks, 10 is gone.
    EXPECT_EQ(mgr->sessionHall()->row(9)->GetState(), SessionParticipant::StateJoined);
    EXPECT_EQ(Members(), (QList<int>{9, 77}));
}

// The audio module manager on its own.
class AudioModuleMgrTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        SignIn(QStringLiteral("me"));
        audio.SetSoundMgrSource([this] { return &sound; });
        audio.SetSessionMgr(&session);
    }
    RecordingSoundMgr sound;
    CountingCallObject callObject;
    FakeSessionMgr session;
    AudioModuleMgr audio;
};

TEST_F(AudioModuleMgrTest, VolumesMuteEachWay)
{
    const BYTE packet[20] = {};
    audio.SetAudioSessionObject(&callObject);
    sound.mic = 0;
    audio.OnRecordedData(packet, 20);
    EXPECT_EQ(callObject.packets.load(), 0);
    sound.mic = 60;
    audio.OnRecordedData(packet, 20);
    EXPECT_EQ(callObject.packets.load(), 1);
    sound.speaker = 0;
    EXPECT_EQ(audio.OnAudioData(packet, 20, Id(9)), -1);
    EXPECT_TRUE(sound.calls.isEmpty());
    // No sound manager loaded: nothing is sent or played.
    audio.SetSoundMgrSource([] { return nullptr; });
    audio.OnRecordedData(packet, 20);
    EXPECT_EQ(callObject.packets.load(), 1);
    EXPECT_EQ(audio.OnAudioData(packet, 20, Id(9)), -1);
}

TEST_F(AudioModuleMgrTest, StartsOnceBindsPerMemberAndStops)
{
    audio.OnMemberEvent(1, Id(9), u"");
    audio.OnMemberEvent(1, Id(10), u"");
    audio.OnMemberEvent(2, Id(10), u"");
    EXPECT_EQ(sound.calls, (QStringList{"Start(0,0,16000,77)", "Bind(2,1,9)", "Bind(3,1,10)", "Bind(2,0,10)"}));
    EXPECT_EQ(audio.StopAudio(), 0);
    EXPECT_EQ(audio.memberCount(), 1);
    EXPECT_EQ(audio.StopAudio(), -1);
    EXPECT_EQ(sound.calls.count("Stop"), 1);
    // A stop forgets the call object even when nothing had started.
    audio.SetAudioSessionObject(&callObject);
    EXPECT_EQ(audio.StopAudio(), -1);
    const BYTE packet[4] = {};
    audio.OnRecordedData(packet, 4);
    EXPECT_EQ(callObject.packets.load(), 0);
}

TEST_F(AudioModuleMgrTest, ForwardedSessionPicksTheEBoxDevices)
{
    struct Case
    {
        QStringList record;
        QStringList playback;
        QString start;
    };
    const Case cases[] = {
            {{"Built-in", "USB Volnex-580 Line In"}, {"Speakers", "HDMI", "Volnex-580 Out"}, "Start(2,1,16000,77)"},
            {{"Built-in", "volnex-580 line"}, {"Speakers"}, "Start(0,0,16000,77)"},
            {{}, {}, "Start(0,0,16000,77)"},
    };
    session.kind = ISessionMgr::KindForwardedToEBox;
    for (const Case& c : cases) {
        sound.calls.clear();
        sound.recordNames = c.record;
        sound.playbackNames = c.playback;
        audio.OnMemberEvent(1, Id(9), u"");
        EXPECT_EQ(sound.calls.value(0), c.start);
        audio.StopAudio();
    }
}

TEST_F(AudioModuleMgrTest, ACallWithoutSoundDevicesTellsTheUserOncePerRun)
{
    struct Case
    {
        const char* name;
        QStringList record;
        QStringList playback;
        bool loaded;
        bool told;
        // What the notice names as missing.
        const char* opening;
    };
    const Case cases[] = {
        {"microphone and speaker", {"Built-in"}, {"Speakers"}, true, false, ""},
        {"no device at all (no sound server)", {}, {}, true, true, "No sound device was found"},
        {"no microphone (a server with a null sink)", {}, {"Speakers"}, true, true, "No microphone was found"},
        {"no speaker", {"Built-in"}, {}, true, true, "No speaker was found"},
        {"no sound manager", {"Built-in"}, {"Speakers"}, false, true, "No sound device was found"},
    };
    MessageWindow* box = SoundDeviceNotice::Box();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundDeviceNotice::ForgetTold();
        box->hide();
        sound.recordNames = c.record;
        sound.playbackNames = c.playback;
        audio.SetSoundMgrSource([this, &c]() -> ISoundMgr* { return c.loaded ? &sound : nullptr; });
        // The first member's event comes from the logic layer's thread.
        std::thread([this] { audio.OnMemberEvent(1, Id(9), u""); }).join();
        QCoreApplication::processEvents();
        EXPECT_EQ(box->isVisible(), c.told);
        if (c.told) {
            EXPECT_EQ(box->Type(), 0);
            EXPECT_EQ(box->Text(), SoundDeviceNotice::Text(c.record.isEmpty() || !c.loaded,
                                                            c.playback.isEmpty() || !c.loaded));
            EXPECT_TRUE(box->Text().startsWith(QLatin1String(c.opening))) << box->Text().toStdString();
        }
        // The next call of the run says nothing again.
        box->hide();
        audio.StopAudio();
        audio.OnMemberEvent(1, Id(9), u"");
        QCoreApplication::processEvents();
        EXPECT_FALSE(box->isVisible());
        audio.StopAudio();
    }
    box->hide();
}

TEST_F(AudioModuleMgrTest, AnOrdinarySessionUsesTheDevicesTheUserChose)
{
    // Device 0 of the sound manager is the system's default.
    struct Case
    {
        const char* name;
        QList<QPair<const char*, QVariant>> stored;
        QString start;
    };
    const Case cases[] = {
        {"nothing chosen: the default devices", {}, "Start(0,0,16000,77)"},
        {"the user's own choice", {{"me", "me"}, {"me/MicIndex", 2}, {"me/SpeakerIndex", 1}}, "Start(1,2,16000,77)"},
        {"the choice made before the account had settings", {{"MicIndex", 1}, {"SpeakerIndex", 3}},
         "Start(3,1,16000,77)"},
        {"a broken value", {{"me", "me"}, {"me/MicIndex", -4}, {"me/SpeakerIndex", "x"}}, "Start(0,0,16000,77)"},
    };
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* key : {"me", "me/MicIndex", "me/SpeakerIndex", "MicIndex", "SpeakerIndex"})
            settings->Remove(QLatin1String(key));
        for (const auto& [key, value] : c.stored)
            settings->SetValue(QLatin1String(key), value);
        sound.calls.clear();
        audio.OnMemberEvent(1, Id(9), u"");
        EXPECT_EQ(sound.calls.value(0), c.start);
        audio.StopAudio();
    }
}

// The engine thread sends while the GUI thread hands over and takes back
// the call object.
TEST_F(AudioModuleMgrTest, CapturedVoiceRacesSessionChangesSafely)
{
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        const BYTE packet[38] = {};
        for (int i = 0; i < 200000 && !stop.load(); ++i)
            audio.OnRecordedData(packet, 38);
    });
    for (int i = 0; i < 2000; ++i) {
        audio.SetAudioSessionObject(&callObject);
        audio.StopAudio();
    }
    stop = true;
    engine.join();
    EXPECT_EQ(callObject.bytes.load(), callObject.packets.load() * 38);
}

} // namespace
