// The session window driven through a fake session manager: hang-ups,
// incoming sessions, call tips, the keypad, the audio panel, invitations,
// the forwarding keypads and the call-back links.
#include "client/calls/invitationwidget.h"
#include "client/calls/iphonebook.h"
#include "client/calls/minidialpanel.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionparticipant.h"
#include "client/calls/sessiontimer.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/contacts/contactslistwidget.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/client/calls/fakesessionmgr.h"
#include "tests/client/settings/urlrecorder.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QSlider>

namespace {

// A phone book that knows exactly one number, 008613800000000, and answers an empty name for the
// rest. Outgoing() uses the same number for its telephone member, and the phone book test expects
// its name to replace the one that came with the call.
class NamesBook : public IPhoneBook
{
public:
    bool IsCertainNumberExist(const QString&, const QString&, const QString&, bool) override { return false; }
    QString GetCertainNumberName(const QString& dialled) override
    {
        return dialled == QLatin1String("008613800000000") ? QStringLiteral("Aunt Mei") : QString();
    }
};

// Puts a SessionHall between two recorders: mgr keeps what the hall asks of the session, steps
// keeps the forwarding answers it passes on. Tests act on the hall or its rows and then compare
// the recorded lists, so no real call is made.
class SessionHallTest : public CallsTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because SignIn needs its environment. Unit id 77 then
        // marks the local user in the member lists, who gets no row in the hall.
        CallsTest::SetUp();
        SignIn(QStringLiteral("me"));  // own unit id 77
        hall.SetSessionMgr(&mgr);
        hall.SetStepReceiver(&steps);
    }
    void TearDown() override
    {
        // The book handed to the current user is a local of the test body, while the user is
        // reached through a static accessor. Dropping the pointer here keeps later code from
        // calling a book that is gone.
        Pentagon::GetCurrentUser()->SetPhoneBook(nullptr);
        CallsTest::TearDown();
    }

    // An outgoing session of the local user with `others` (unit ids).
    void Outgoing(std::initializer_list<int> others, int kind = ISessionMgr::KindUserSession)
    {
        // The manager is filled before the hall is reset and shown, so whatever the hall asks it
        // meanwhile is answered for the new session. The local user goes in at index 0 and is the
        // initiator; the first of `others` is therefore at index 1. Unit -911 makes a telephone
        // member, with the number as login id and no nickname.
        mgr.kind = kind;
        mgr.members.clear();
        mgr.members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77, 1));
        for (int unit : others)
            mgr.members.Add(unit == -911 ? Member(QStringLiteral("008613800000000"), QString(), -911, 0, -911)
                                         : Member(QStringLiteral("u%1").arg(unit), QStringLiteral("User %1").arg(unit), unit));
        mgr.initiator = mgr.members.GetAt(0);
        hall.Reset();
        hall.ShowOutgoingSession(mgr.members);
    }
    static void HangUpRow(SessionParticipant* row)
    {
        // Calls the row's slot directly with a left-button release, so the row need not be visible
        // or laid out for a hang-up.
        QMouseEvent left = Release(Qt::LeftButton);
        row->slot_hangUp(&left);
    }
    // Both halves count: a hall without rows whose clock still runs has not ended its session.
    bool Idle() const { return hall.rowsInOrder().isEmpty() && !hall.durationTimer()->IsRunning(); }

    // The declaration order matters. Members are destroyed in reverse, so the hall goes first,
    // while the manager and the receiver it holds pointers to still exist.
    FakeSessionMgr mgr;
    RecordingStepReceiver steps;
    SessionHall hall;
};

TEST_F(SessionHallTest, HangUpEndsTheSessionOrKicksOneOut)
{
    // `closes` tells whether hanging up that row ends the whole session or only removes one
    // member. With {5, 6}, hanging up 6 kicks 6 and leaves 2 - 1 = 1 row. With {-911, 6}, hanging
    // up the telephone closes everything although 6 is still there.
    const struct
    {
        const char* name;
        std::vector<int> others;
        int hungUp;
        bool closes;
    } cases[] = {
        {"the only row", {5}, 5, true},
        {"one of two", {5, 6}, 6, false},
        {"a telephone among two rows", {-911, 6}, -911, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one manager, so its records are emptied first; otherwise a close from
        // the first case would show up in the second.
        mgr.closed.clear();
        mgr.kicked.clear();
        mgr.kind = ISessionMgr::KindUserSession;
        mgr.members.clear();
        mgr.members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77, 1));
        for (int unit : c.others)
            mgr.members.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("U"), unit, 0, unit == -911 ? -911 : 1));
        hall.Reset();
        hall.ShowOutgoingSession(mgr.members);
        // Index 1 is the first of the others, as index 0 is the local user. The join starts the
        // duration clock, so the Idle() check of the closing cases also proves that the clock was
        // stopped.
        hall.SetParticipantJoined(mgr.members.GetAt(1).globalID);
        ASSERT_EQ(hall.rowsInOrder().size(), int(c.others.size()));
        HangUpRow(hall.row(c.hungUp));
        QCoreApplication::processEvents();
        if (c.closes) {
            // Comparing the whole list demands exactly one close, so a second one for the same
            // hang-up would fail here.
            EXPECT_EQ(mgr.closed, QList<int>{0});
            EXPECT_TRUE(mgr.kicked.isEmpty());
            EXPECT_TRUE(Idle());
        } else {
            EXPECT_TRUE(mgr.closed.isEmpty());
            EXPECT_EQ(mgr.kicked, QList<int>{c.hungUp});
            EXPECT_EQ(hall.row(c.hungUp), nullptr);
            EXPECT_EQ(hall.rowsInOrder().size(), int(c.others.size()) - 1);
        }
    }
}

TEST_F(SessionHallTest, RowOfAMemberWhoLeftIsNeverUsedAgain)
{
    Outgoing({5, 6, 7});
    for (int unit : {5, 6})
        hall.PrepareForwardPanel(LOGICGLOBALID{1, 2, unit}, QString());
    EXPECT_EQ(hall.forwardPanelCount(), 2);
    // QPointer turns null when its object is deleted. That lets the test tell a row that has
    // merely left the hall from one that is really destroyed, and touch it in between.
    QPointer<SessionParticipant> gone = hall.row(6);
    QPointer<MiniDialPanel> gonePanel = gone->GetMiniDialPanel();
    // Brings the keypad up before the member leaves, so that finding it invisible afterwards is
    // the work of RemoveParticipant and not its initial state.
    hall.AskManualNumber(LOGICGLOBALID{1, 2, 6});
    EXPECT_TRUE(gonePanel->isVisible());

    // The first removal answers 0. Once the row is out, joining, timing out or removing the same
    // unit all answer -1, even though the old widget still exists.
    EXPECT_EQ(hall.RemoveParticipant(LOGICGLOBALID{1, 2, 6}), 0);
    EXPECT_EQ(hall.forwardPanelCount(), 1);
    EXPECT_FALSE(gonePanel->isVisible());
    // Until the event loop deletes it, the old row can still send: nothing
    // of it reaches the session.
    HangUpRow(gone);
    // Emits the signal from the old row itself, as a late key on its keypad would. The empty steps
    // list shows that the hall no longer passes it on.
    emit gone->signal_StepOperation(gonePanel, LOGICGLOBALID{1, 2, 6}, 19, QStringLiteral("123"));
    EXPECT_TRUE(mgr.kicked.isEmpty());
    EXPECT_TRUE(mgr.closed.isEmpty());
    EXPECT_TRUE(steps.steps.isEmpty());
    EXPECT_EQ(hall.SetParticipantJoined(LOGICGLOBALID{1, 2, 6}), -1);
    EXPECT_EQ(hall.OnParticipantTimeout(6), -1);
    EXPECT_EQ(hall.RemoveParticipant(LOGICGLOBALID{1, 2, 6}), -1);
    // Carries out the pending deleteLater calls at once, without waiting for an event loop. The
    // keypad must disappear together with its row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    EXPECT_TRUE(gonePanel.isNull());
    // The one stored keypad left takes the e-box's keys.
    hall.slot_DialAction(3);
    // Row 7 never had a keypad prepared, so once 6 has left, row 5 owns the only stored one and
    // key 3 lands in its entry.
    EXPECT_EQ(hall.row(5)->GetMiniDialPanel()->entry()->text(), QStringLiteral("3"));
    // A member of the same unit id coming back gets a fresh row.
    CParticipantsArray again;
    again.Add(Member(QStringLiteral("u6"), QStringLiteral("User 6"), 6));
    hall.AddPeerParticipants(again);
    ASSERT_NE(hall.row(6), nullptr);
    EXPECT_EQ(hall.row(6)->GetState(), SessionParticipant::StateIncoming);
}

// A key from the e-box does not say which peer it is for, so it is delivered only while exactly
// one keypad is stored. Here key 1 would answer the forwarding type question, as it does in the
// password test, but both keypads must stay at that question.
TEST_F(SessionHallTest, TwoStoredKeypadsTakeNoEBoxKey)
{
    Outgoing({5, 6});
    hall.PrepareForwardPanel(LOGICGLOBALID{1, 2, 5}, QString());
    hall.PrepareForwardPanel(LOGICGLOBALID{1, 2, 6}, QString());
    hall.slot_DialAction(1);
    EXPECT_EQ(hall.row(5)->GetMiniDialPanel()->StepStateValue(), MiniDialPanel::StepAskType);
    EXPECT_EQ(hall.row(6)->GetMiniDialPanel()->StepStateValue(), MiniDialPanel::StepAskType);
}

TEST_F(SessionHallTest, IncomingSessionShowsTheInitiatorFirst)
{
    // Three members give two rows: the local user, 77, stands between the others in the list and
    // is left out.
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("u9"), QStringLiteral("Caller"), 9, 1));
    mgr.members.Add(Member(QStringLiteral("me"), QStringLiteral("Me"), 77));
    mgr.members.Add(Member(QStringLiteral("u5"), QStringLiteral("Other"), 5));
    mgr.initiator = mgr.members.GetAt(0);
    hall.Reset();
    hall.ShowIncomingSession(mgr.members);
    const QList<SessionParticipant*> rows = hall.rowsInOrder();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0)->GetInfo().globalID.nUnitID, 9);
    EXPECT_EQ(rows.at(1)->GetInfo().globalID.nUnitID, 5);
    for (SessionParticipant* r : rows)
        EXPECT_EQ(r->GetState(), SessionParticipant::StateIncoming);
    // The hall itself is not shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the button would appear if the hall did.
    EXPECT_TRUE(hall.acceptButton()->isVisibleTo(&hall));
    EXPECT_TRUE(hall.inviteButton()->isHidden());

    // Accepting reaches the manager once, hides the accept button and moves the caller's row from
    // incoming to ringing; it does not count as joined yet.
    hall.AcceptSession();
    EXPECT_EQ(mgr.accepted, 1);
    EXPECT_TRUE(hall.acceptButton()->isHidden());
    EXPECT_EQ(hall.row(9)->GetState(), SessionParticipant::StateRinging);
}

TEST_F(SessionHallTest, IncomingCallWithoutInitiatorTakesPhoneBookNames)
{
    NamesBook book;
    Pentagon::GetCurrentUser()->SetPhoneBook(&book);
    mgr.members.clear();
    mgr.members.Add(Member(QStringLiteral("008613800000000"), QStringLiteral("External Phone"), -911, 0, -911));
    // A default-constructed initiator matches no member, so the row has to come from the member
    // list alone. The name given there, "External Phone", must give way to the one from the phone
    // book.
    mgr.initiator = CONCISEINFO();
    hall.Reset();
    hall.ShowIncomingSession(mgr.members);
    ASSERT_NE(hall.row(-911), nullptr);
    EXPECT_EQ(platform::FromWide(hall.row(-911)->GetInfo().szNickName, NICKNAME_LEN), QStringLiteral("Aunt Mei"));
}

// Each tip code treats the row differently. Code 1 shows the row's own ringing text and ignores
// the one passed in. Code 5 after a join shows the passed text and leaves the state at joined.
// Code 9 replaces both, so the row's state becomes 9 itself.
TEST_F(SessionHallTest, CallTipsMeetTheRowStates)
{
    Outgoing({5});
    hall.ShowCallTip(1, QStringLiteral("tip"));
    EXPECT_EQ(hall.row(5)->stateLabel()->text(), QStringLiteral("Ringing. . ."));
    hall.SetParticipantJoined(LOGICGLOBALID{1, 2, 5});
    hall.ShowCallTip(5, QStringLiteral("Connected"));
    EXPECT_EQ(hall.row(5)->stateLabel()->text(), QStringLiteral("Connected"));
    EXPECT_EQ(hall.row(5)->GetState(), SessionParticipant::StateJoined);
    hall.ShowCallTip(9, QStringLiteral("Gateway busy"));
    EXPECT_EQ(hall.row(5)->stateLabel()->text(), QStringLiteral("Gateway busy"));
    EXPECT_EQ(hall.row(5)->GetState(), 9);
}

TEST_F(SessionHallTest, PhoneCallKeypadShowsAndSendsEveryKey)
{
    Outgoing({-911}, ISessionMgr::KindPhoneCall);
    // isHidden() reports whether the widget was hidden explicitly, so it gives a useful answer
    // although the hall has not been shown.
    EXPECT_FALSE(hall.keyButton(1)->isHidden());
    EXPECT_FALSE(hall.helpLabel()->isHidden());
    EXPECT_TRUE(hall.inviteButton()->isHidden());
    QSignalSpy dial(&hall, &SessionHall::signal_DialBtn);
    QMouseEvent left = Release(Qt::LeftButton);
    QMouseEvent right = Release(Qt::RightButton);
    for (int key : {1, 10, 2, 11})
        emit hall.keyButton(key)->MouseReleased(&left);
    // A right-button release must do nothing: 5 is missing from the display, and the signal count
    // stays at the four left-button keys.
    emit hall.keyButton(5)->MouseReleased(&right);
    EXPECT_EQ(hall.dtmfDisplay()->text(), QStringLiteral("1*2#"));
    // Star and pound go out as the dial page sends them (10 and 11).
    ASSERT_EQ(dial.count(), 4);
    EXPECT_EQ(dial.at(0).at(0).toInt(), 1);
    EXPECT_EQ(dial.at(1).at(0).toInt(), 10);
    EXPECT_EQ(dial.at(2).at(0).toInt(), 2);
    EXPECT_EQ(dial.at(3).at(0).toInt(), 11);
    hall.EndSession();
    EXPECT_TRUE(hall.keyButton(1)->isHidden());
    EXPECT_TRUE(hall.dtmfDisplay()->text().isEmpty());
    EXPECT_TRUE(Idle());
}

TEST_F(SessionHallTest, JoinsStartTheDurationClockOnce)
{
    Outgoing({5, 6});
    EXPECT_FALSE(hall.durationTimer()->IsRunning());
    hall.SetParticipantJoined(LOGICGLOBALID{1, 2, 5});
    EXPECT_TRUE(hall.durationTimer()->IsRunning());
    // Calls the clock's timeout slot by name to count one second without waiting. If the second
    // join restarted the clock, the text would fall back from 00:00:01.
    QMetaObject::invokeMethod(hall.durationTimer(), "slot_TimeOutOperation", Qt::DirectConnection);
    hall.SetParticipantJoined(LOGICGLOBALID{1, 2, 6});
    EXPECT_EQ(hall.durationTimer()->Text(), QStringLiteral("00:00:01"));
}

TEST_F(SessionHallTest, MuteKeepsTheStoredVolumeAndPanelKeepsTheStoredDevice)
{
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    // The settings keys begin with the signed-in account, "me", so the values belong to that user.
    settings->SetValue(QStringLiteral("me/MicVol"), 70);
    settings->SetValue(QStringLiteral("me/MicIndex"), 3);
    QMouseEvent left = Release(Qt::LeftButton);
    hall.slot_AudioSettingsClicked(&left);
    EXPECT_FALSE(hall.audioPanel()->isHidden());
    EXPECT_EQ(hall.micSlider()->value(), 70);
    // Muting moves the slider to 0 but must not write that 0 to the settings, because the stored
    // 70 is what the second click restores.
    hall.slot_MicMute(&left);
    EXPECT_TRUE(hall.micMuted());
    EXPECT_EQ(hall.micSlider()->value(), 0);
    EXPECT_EQ(settings->GetValue(QStringLiteral("me/MicVol")).toInt(), 70);
    hall.slot_MicMute(&left);
    EXPECT_FALSE(hall.micMuted());
    EXPECT_EQ(hall.micSlider()->value(), 70);
    // Here the 0 is the user's own choice of volume, so unlike muting it is stored, and the
    // microphone counts as muted too.
    hall.slot_MicVolumeChange(0);
    EXPECT_TRUE(hall.micMuted());
    EXPECT_EQ(settings->GetValue(QStringLiteral("me/MicVol")).toInt(), 0);
    // Only the left button toggles the panel: the right one leaves it open, the next left one
    // closes it.
    QMouseEvent right = Release(Qt::RightButton);
    hall.slot_AudioSettingsClicked(&right);
    EXPECT_FALSE(hall.audioPanel()->isHidden());
    hall.slot_AudioSettingsClicked(&left);
    EXPECT_TRUE(hall.audioPanel()->isHidden());
    // Refilling the device lists is no choice of the user's.
    EXPECT_EQ(settings->GetValue(QStringLiteral("me/MicIndex")).toInt(), 3);
}

TEST_F(SessionHallTest, InvitationAddsOnlyNewPeopleTheSessionHasRoomFor)
{
    Outgoing({5});
    CParticipantsArray picked;
    for (int unit : {5, 6, 7, 8})
        picked.Add(Member(QStringLiteral("u%1").arg(unit), QStringLiteral("U"), unit));
    hall.slot_AddSessionParticipants(picked);
    EXPECT_TRUE(mgr.added.isEmpty()) << "dropped while the client is not in a session";
    // State 3 is what lets the invitation through; the same call was dropped just before. Of 5, 6,
    // 7 and 8, unit 5 is already in the session and two places are free, so 6 and 7 are added and
    // 8 is left out.
    Pentagon::GetSharedState()->SetValue(3);
    hall.slot_AddSessionParticipants(picked);
    ASSERT_EQ(mgr.added.size(), 1);
    ASSERT_EQ(mgr.added.at(0).GetSize(), 2);
    EXPECT_EQ(mgr.added.at(0).GetAt(0).globalID.nUnitID, 6);
    EXPECT_EQ(mgr.added.at(0).GetAt(1).globalID.nUnitID, 7);
    EXPECT_EQ(hall.rowsInOrder().size(), 3);
    EXPECT_EQ(mgr.GetParticipantCount(), ISessionMgr::MaxParticipants);
    hall.slot_AddSessionParticipants(picked);
    EXPECT_EQ(mgr.added.size(), 1) << "a full session takes nobody";
}

TEST_F(SessionHallTest, InvitationOffersFriendsNotInTheSession)
{
    // Of the friends 11, 12 and 13, unit 12 is already in the session, which leaves two to offer.
    // RoomLeft() counts free places, not friends; both happen to be 2 here.
    Outgoing({12});
    for (int unit : {11, 12, 13}) {
        StructFriendInfo f;
        platform::ToWide(QStringLiteral("f%1").arg(unit), f.szLoginID);
        f.globalID = {1, 2, unit};
        Pentagon::GetCurrentUser()->AddFriend(f);
    }
    hall.slot_AddUserToSession();
    EXPECT_EQ(hall.invitationWidget()->contactsList()->topLevelItemCount(), 2);
    EXPECT_EQ(hall.invitationWidget()->RoomLeft(), 2);
    hall.invitationWidget()->hide();
    Pentagon::GetCurrentUser()->ClearContacts();
}

TEST_F(SessionHallTest, ForwardingPasswordReachesThePeerAndNoLog)
{
    QStringList messages;
    // qInstallMessageHandler takes a plain function pointer, so the lambda may not capture
    // anything and reaches the local list through this static pointer instead.
    static QStringList* sink = nullptr;
    sink = &messages;
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });
    Outgoing({5});
    const LOGICGLOBALID peer{1, 2, 5};
    hall.PrepareForwardPanel(peer, QString());
    MiniDialPanel* panel = hall.row(5)->GetMiniDialPanel();
    EXPECT_FALSE(panel->isVisible()) << "the forwarding type is asked without showing the keypad";
    // Key 1 answers the type question at once, without a closing pound key. For the password and
    // the manual number, key 11 (pound) ends the entry: 9, 4, 7, 3, 11 sends "9473".
    hall.slot_DialAction(1);
    hall.AskForwardPassword(1, peer);
    EXPECT_TRUE(panel->isVisible());
    for (int key : {9, 4, 7, 3, 11})
        hall.slot_DialAction(key);
    hall.AskManualNumber(peer);
    for (int key : {5, 5, 5, 11})
        hall.slot_DialAction(key);
    // The old handler comes back before the checks, since the installed one writes into
    // `messages`, which ends with this test.
    qInstallMessageHandler(old);
    // Each entry holds the peer's unit id, the step and the text: 16 for the forwarding type, 18
    // for the password, 19 for the manual number.
    const QList<std::tuple<int, int, QString>> expected{
        {5, 16, QStringLiteral("1")}, {5, 18, QStringLiteral("9473")}, {5, 19, QStringLiteral("555")}};
    EXPECT_EQ(steps.steps, expected);
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains(QLatin1String("9473"))) << m.toStdString();
    // Besides the captured messages, the files below the program directory are searched, so a
    // password written to a log on disk is found as well.
    QDirIterator files(programDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(ReadText(path).contains(QLatin1String("9473"))) << path.toStdString();
    }
}

TEST_F(SessionHallTest, CallBackLinksCarryEncodedValues)
{
    // The values contain characters with a meaning in a URL. Left as it is, the & would start a
    // new parameter and the # would cut off the rest, so they must arrive as %26 and %23.
    EXPECT_EQ(SessionHall::CallBackUrl(QStringLiteral("http://portal.test"), QStringLiteral("a&b c"),
                                       QStringLiteral("p#%+="), 16),
              QStringLiteral("http://portal.test/OXULogin?account=a%26b%20c&password=p%23%25%2B%3D&id=16"));
    Pentagon::GetCurrentUser()->SetWebBaseUrl(QStringLiteral("http://portal.test"));
    Pentagon::GetCurrentUser()->SetPassword(QStringLiteral("pw"));
    // Rebuilds the help text, which is what brings the new web address and password into its
    // links.
    hall.retranslateUi();
    const QString help = hall.helpLabel()->text();
    // The label holds rich text, so the & between parameters appears as &amp; in its source. The
    // link handed out on a click has a plain & again.
    EXPECT_TRUE(help.contains(QLatin1String("href=\"http://portal.test/OXULogin?account=me&amp;password=pw&amp;id=16\"")))
        << help.toStdString();
    EXPECT_TRUE(help.contains(QLatin1String("id=17\"")));
}

// A clicked call-back link opens the service's page, or, where the service
// has named no web site, tells the user so instead of doing nothing.
TEST_F(SessionHallTest, CallBackLinksOpenOrSayThereIsNoWebSite)
{
    UrlRecorder browser;
    QList<QUrl>& opened = browser.urls;
    MessageWindow* box = MessageWindow::Instance();
    for (const char* base : { "", "http://portal.test" }) {
        SCOPED_TRACE(base);
        Pentagon::GetCurrentUser()->SetWebBaseUrl(QLatin1String(base));
        hall.retranslateUi();
        static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        const QString link = href.match(hall.helpLabel()->text()).captured(1);
        opened.clear();
        // The message window is a shared instance, so it is hidden before each pass; its
        // visibility then tells about this click only.
        box->hide();
        // The link was cut out of HTML source, so its entities are turned back into plain
        // characters first, as QLabel does before it emits linkActivated.
        emit hall.helpLabel()->linkActivated(QTextDocumentFragment::fromHtml(link).toPlainText());
        if (*base) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.at(0).host(), QStringLiteral("portal.test"));
            EXPECT_FALSE(box->isVisible());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->Text(), WebPageOpener::NoAddressText());
        }
    }
    box->hide();
}

// Where on the label each link is, found by moving the mouse over it.
QMap<QString, QPoint> LinkPlaces(QLabel* label)
{
    // Scans the label in steps of 4 pixels, top to bottom and left to right, and keeps the first
    // point that reports each link. A link narrower or lower than the step could be missed.
    QMap<QString, QPoint> places;
    QString hovered;
    QObject::connect(label, &QLabel::linkHovered, label, [&hovered](const QString& link) { hovered = link; });
    for (int y = 2; y < label->height(); y += 4) {
        for (int x = 2; x < label->width(); x += 4) {
            hovered.clear();
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), label->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(label, &move);
            if (!hovered.isEmpty() && !places.contains(hovered))
                places.insert(hovered, QPoint(x, y));
        }
    }
    // The connected lambda refers to the local `hovered`, so it must be disconnected before the
    // function returns; a later mouse move would otherwise write to a variable that no longer
    // exists.
    QObject::disconnect(label, &QLabel::linkHovered, label, nullptr);
    return places;
}

TEST_F(SessionHallTest, CallBackLinksOpenOnlyWebPages)
{
    UrlRecorder browser;
    Outgoing({-911}, ISessionMgr::KindPhoneCall);
    // The links are found and clicked by position, so the label needs a real size and layout,
    // unlike in the tests that emit its signals.
    hall.resize(640, 520);
    hall.show();
    QLabel* label = hall.helpLabel();
    ASSERT_FALSE(label->isHidden());
    Pentagon::GetCurrentUser()->SetPassword(QStringLiteral("pw"));
    const struct
    {
        const char* base;
        bool opened;
    } rows[] = {{"file:///tmp/portal", false}, {"ftp://portal.test", false}, {"http://portal.test", true},
                {"https://portal.test", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        Pentagon::GetCurrentUser()->SetWebBaseUrl(QString::fromLatin1(row.base));
        hall.retranslateUi();
        // Looked up anew for each address, because its length changes the text and may move the
        // links. Requiring two places keeps the refused addresses from passing merely because no
        // link was found.
        const QMap<QString, QPoint> places = LinkPlaces(label);
        ASSERT_EQ(places.size(), 2) << label->text().toStdString();
        browser.urls.clear();
        for (const QPoint& at : places) {
            const QPointF global = label->mapToGlobal(QPointF(at));
            // The press and release fall on the same point, which is how QLabel recognises a click
            // on a link. This takes the label's own mouse handling into the test instead of
            // emitting linkActivated.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(label, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(label, &release);
        }
        if (row.opened) {
            ASSERT_EQ(browser.urls.size(), 2);
            // The keys of `places` are the links as the label reported them, so this checks that
            // the browser gets the address unchanged.
            for (const QUrl& url : browser.urls)
                EXPECT_TRUE(places.contains(url.toString())) << url.toString().toStdString();
        } else {
            EXPECT_TRUE(browser.urls.isEmpty()) << browser.urls.value(0).toString().toStdString();
            // A refused link may leave the shared message window open, so it is hidden before the
            // next row.
            MessageWindow::Instance()->hide();
        }
    }
}

} // namespace
