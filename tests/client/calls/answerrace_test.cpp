// The user's Answer against a friend's call that takes the line from a
// stranger's ringing call, through the real communication manager and
// session manager wired as the main window wires them. Call requests arrive
// from another thread, as the logic layer's callbacks may; whichever comes
// first, an answered call keeps the line (the friend hears busy) or the
// stranger's call ends as a missed call with its hang-up and the friend's
// call rings, and an Answer pressed on the stranger's call never answers
// the friend's.
#include "client/bridge/commmgr.h"
#include "client/bridge/peermessagedispatcher.h"
#include "client/bridge/peermessagecodec.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/shell/bytestream.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/messagewindow.h"
#include "tests/client/bridge/recordingcallobject.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/client/calls/fakesessionmgr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <atomic>
#include <thread>

namespace {

constexpr int kMe = 77;
constexpr int kStranger = 55;
constexpr int kFriend = 2;

LOGICGLOBALID Id(int unit)
{
    return LOGICGLOBALID{1, 2, unit};
}

// Each call's audio session is told apart by its first word.
LOGICSESSIONID Session(int unit)
{
    LOGICSESSIONID id;
    id.nID[0] = unit;
    return id;
}

// The logic layer as the peers see it: each peer message sent, as
// "<type>><unit>", and each audio session joined, as "join:<first word>".
class PeerCallObject : public RecordingCallObject
{
public:
    int SendDataToCertainUser(int, const BYTE* data, DWORD size, LOGICGLOBALID receiver) override
    {
        QByteArray copy(reinterpret_cast<const char*>(data), int(size));
        CByteStream in(reinterpret_cast<LPBYTE>(copy.data()), DWORD(copy.size()), true);
        DWORD type = 0;
        in.ReadDWORD(type);
        const char* name = type == PEERMSG_BUSY ? "busy" : type == PEERMSG_HANGUP ? "hangup" : "other";
        sent << QStringLiteral("%1>%2").arg(QLatin1String(name)).arg(receiver.nUnitID);
        return 0;
    }
    int JoinAudioSession(LPCTSTR, unsigned short, LOGICSESSIONID session, IAudioSessionCallback*) override
    {
        sent << QStringLiteral("join:%1").arg(session.nID[0]);
        return 0;
    }
    QStringList sent;
};

class AnswerRaceTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        SignIn(QStringLiteral("me")); // own unit id 77
        CurrentUserInfo* hub = Pentagon::GetCurrentUser();
        hub->ClearContacts();
        StructFriendInfo frida;
        platform::ToWide(QStringLiteral("frida"), frida.szLoginID);
        platform::ToWide(QStringLiteral("Frida"), frida.szNickName);
        frida.globalID = Id(kFriend);
        hub->AddFriend(frida);
        hub->SetPrivacy(0);

        comm = std::make_unique<CommMgr>(&layer, nullptr);
        // The peer-message layer the client's own manager makes for itself.
        peers = std::make_unique<PeerMessageDispatcher>(comm.get());
        comm->SetPeerMessageLayer(peers.get());
        mgr = std::make_unique<SessionMgr>();
        mgr->setRingPlayer([](const QString&, bool) {});
        // What the main window connects for calls.
        QObject::connect(comm.get(), &CommMgr::signal_OnGetIncomingCall, mgr.get(),
                         &SessionMgr::slot_OnGetIncomingCall);
        QObject::connect(comm.get(), &CommMgr::signal_OnRecvBusyResponse, mgr.get(),
                         &SessionMgr::slot_OnRecvBusyResponse);
        QObject::connect(comm.get(), &CommMgr::signal_OnGetCertainUserHangup, mgr.get(),
                         &SessionMgr::slot_OnGetCertainUserHangup);
        QObject::connect(mgr.get(), &SessionMgr::signal_JoinAudioSession, comm.get(), &CommMgr::slot_JoinAudioSession);
        QObject::connect(mgr.get(), &SessionMgr::signal_LeaveAudioSession, comm.get(),
                         &CommMgr::slot_LeaveAudioSession);
        QObject::connect(mgr.get(), &SessionMgr::signal_SendEndSessionAnnouncement, comm.get(),
                         &CommMgr::slot_SendEndSessionAnnouncement);
        QObject::connect(mgr.get(), &SessionMgr::signal_StartSession, [this] {
            ++sessionStarts;
            Pentagon::GetSharedState()->SetValue(3);
        });
        QObject::connect(mgr.get(), &SessionMgr::signal_EndSession, [] { Pentagon::GetSharedState()->SetValue(2); });
    }
    void TearDown() override
    {
        mgr.reset();
        comm->SetPeerMessageLayer(nullptr);
        peers.reset();
        comm.reset();
        MessageWindow::Instance()->hide();
        CallsTest::TearDown();
    }

    // A call request from `unit`, who started the call, to the local user,
    // handed to the communication manager on a thread of its own while the
    // GUI thread runs its events (10 s at most); what the manager answered.
    // `rangInCall` tells whether the session manager had taken the call
    // before the callback returned to the logic layer.
    int RequestFromThread(int unit)
    {
        CParticipantsArray members;
        members.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit, 1));
        members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), kMe));
        QByteArray payload = PeerMessageCodec::BuildCallRequest(PEERMSG_CALL_REQUEST, u"127.0.0.1", 19990,
                                                                Session(unit), members);
        std::atomic<bool> done{false};
        int result = -2;
        std::thread peer([&] {
            std::u16string nickname = u"peer";
            const int before = sessionStarts;
            result = comm->OnRecvData(reinterpret_cast<LPBYTE>(payload.data()), DWORD(payload.size()), Id(unit),
                                      nickname.data());
            rangInCall = sessionStarts != before;
            done = true;
        });
        QElapsedTimer waited;
        waited.start();
        while (!done && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        peer.join();
        EXPECT_TRUE(done) << "the request of " << unit << " was never handled";
        return result;
    }

    AbstractBtn* Accept() const { return mgr->sessionHall()->acceptButton(); }
    int Initiator() const { return mgr->GetInitiatorInfo()->globalID.nUnitID; }

    PeerCallObject layer;
    std::unique_ptr<CommMgr> comm;
    std::unique_ptr<PeerMessageDispatcher> peers;
    std::unique_ptr<SessionMgr> mgr;
    std::atomic<int> sessionStarts{0};
    std::atomic<bool> rangInCall{false};
};

// The three orders of the user's Answer (press and release) on the
// stranger's ringing call and the friend's call request.
TEST_F(AnswerRaceTest, AnswerAndAFriendsCallInEveryOrder)
{
    enum Order { AnswerFirst, FriendFirst, FriendJustBeforeThePress, FriendBetweenPressAndRelease };
    struct Row
    {
        const char* name;
        Order order;
        int friendResult;
        QStringList sent;
        int ringing; // whose call rings unanswered after, 0 none
        int missed;  // missed calls of the stranger shown
    };
    const Row rows[] = {
        // Answered, the stranger's call keeps the line: the friend hears
        // busy, the stranger no hang-up.
        {"answer first", AnswerFirst, -1, {"join:55", "busy>2"}, 0, 0},
        // The friend's call came first and showed before the press: the
        // stranger's call ended as missed with its hang-up; the user answers
        // the call he sees.
        {"friend first", FriendFirst, 0, {"hangup>55", "join:2"}, 0, 1},
        // The friend's call came a moment before the press, sooner than
        // anybody sees who calls now: the press was aimed at the stranger's
        // call, and answers nobody; the friend's call rings on.
        {"friend just before the press", FriendJustBeforeThePress, 0, {"hangup>55"}, kFriend, 1},
        // Pressed on the stranger's call, released on the friend's: the
        // stranger's call is gone, and the friend's is not answered by it.
        {"friend between press and release", FriendBetweenPressAndRelease, 0, {"hangup>55"}, kFriend, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
        ASSERT_EQ(RequestFromThread(kStranger), 0);
        EXPECT_TRUE(rangInCall);
        ASSERT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
        ASSERT_EQ(Initiator(), kStranger);
        layer.sent.clear();
        const int missedBefore = mgr->missedCallCount(kStranger);

        int friendResult = -2;
        switch (row.order) {
        case AnswerFirst:
            QTest::mouseClick(Accept(), Qt::LeftButton);
            friendResult = RequestFromThread(kFriend);
            break;
        case FriendFirst:
            friendResult = RequestFromThread(kFriend);
            QTest::qWait(SessionHall::ReplacedCallPressGuardMs + 100);
            QTest::mouseClick(Accept(), Qt::LeftButton);
            break;
        case FriendJustBeforeThePress:
            friendResult = RequestFromThread(kFriend);
            QTest::mouseClick(Accept(), Qt::LeftButton);
            break;
        case FriendBetweenPressAndRelease:
            QTest::mousePress(Accept(), Qt::LeftButton);
            friendResult = RequestFromThread(kFriend);
            QTest::mouseRelease(Accept(), Qt::LeftButton);
            break;
        }
        EXPECT_EQ(friendResult, row.friendResult);
        // The line was decided and the call taken within the one callback:
        // nothing came in between.
        EXPECT_EQ(rangInCall, row.friendResult == 0);
        EXPECT_EQ(layer.sent, row.sent);
        EXPECT_EQ(mgr->missedCallCount(kStranger) - missedBefore, row.missed);
        EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
        if (row.ringing != 0) {
            // Still ringing, unanswered: the window offers Answer for it.
            EXPECT_EQ(Initiator(), row.ringing);
            EXPECT_EQ(mgr->record().m_nKind, 2);
        } else {
            EXPECT_EQ(mgr->record().m_nKind, 0);
        }

        // Whoever holds the line now hears the user's hang-up.
        const int holder = Initiator();
        layer.sent.clear();
        QTest::qWait(SessionHall::ReplacedCallPressGuardMs + 100);
        QTest::mouseClick(mgr->sessionHall()->declineButton(), Qt::LeftButton);
        EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
        EXPECT_EQ(layer.sent, QStringList{QStringLiteral("hangup>%1").arg(holder)});
    }
}

// A double click on Answer: its second click lands on Decline, which takes
// Answer's place once the call is answered. The call stays answered; a
// click on Decline after that hangs it up.
TEST_F(AnswerRaceTest, ADoubleClickOnAnswerNeverHangsUp)
{
    ASSERT_EQ(RequestFromThread(kStranger), 0);
    ASSERT_EQ(mgr->sessionStage(), SessionMgr::StageRinging);
    layer.sent.clear();
    AbstractBtn* decline = mgr->sessionHall()->declineButton();
    QTest::mouseClick(Accept(), Qt::LeftButton);
    // The second click of a double click, as the window system gives it.
    const QPointF at(decline->width() / 2.0, decline->height() / 2.0);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, decline->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(decline, &second);
    QTest::mouseRelease(decline, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    EXPECT_EQ(layer.sent, QStringList{QStringLiteral("join:55")});
    EXPECT_EQ(mgr->record().m_nKind, 0);
    EXPECT_NE(mgr->sessionStage(), SessionMgr::StageIdle);

    QTest::qWait(QApplication::doubleClickInterval() + 100);
    layer.sent.clear();
    QTest::mouseClick(decline, Qt::LeftButton);
    EXPECT_EQ(mgr->sessionStage(), SessionMgr::StageIdle);
    EXPECT_EQ(layer.sent, QStringList{QStringLiteral("hangup>55")});
}

} // namespace
