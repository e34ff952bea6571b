// The contact page driven through a fake communication bridge wired as the
// main window wires the real one.
#include "client/contacts/addfriendwindow.h"
#include "client/contacts/contactinfo.h"
#include "client/contacts/contactmgr.h"
#include "tests/client/contacts/contactstestutil.h"
#include "client/contacts/contacttreewidget.h"
#include "tests/client/contacts/mgr/fakecommbridge.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/contacts/qmtextedit.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

// Makes deletions observable at a chosen point: an object handed to deleteLater stays alive until
// its deferred-delete event is delivered, and no event loop runs between two lines of a test. Call
// it before expecting a QPointer to a dropped window to be null.
void FlushDeletes()
{
    // The event type has to be named here, because processEvents does not deliver deferred deletes
    // when it is called outside a running loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Picks a group in the window's combo box by group index, not by row: findData searches the item
// data, so index 5 may sit on row 1 or 2. The ASSERT leaves this helper only; the calling test
// goes on with the old selection, though it is marked as failed.
void SelectGroup(AddFriendWindow* w, int index)
{
    const int row = w->GroupList()->findData(index);
    ASSERT_GE(row, 0);
    w->GroupList()->setCurrentIndex(row);
}

// Fixture that gives each test its own page and bridge. The current user behind
// Pentagon::GetCurrentUser() is shared by the whole process, so its contacts are cleared both
// before and after a test; otherwise one test's friends would count as known persons in the next.
class ContactMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SignInAlice();
        Pentagon::GetCurrentUser()->ClearContacts();
        page = new ContactMgr;
        // Replaces playback with recording, so a test can check which sound file was asked for.
        page->setSoundPlayer([this](const QString& path) { sounds.append(path); });
        bridge.wire(page);
    }

    // The order matters: the page goes first, while the bridge it is connected to still exists,
    // then the deletions it left queued are carried out, and the shared user is emptied last, when
    // the page can no longer react to it.
    void TearDown() override
    {
        delete page;
        FlushDeletes();
        Pentagon::GetCurrentUser()->ClearContacts();
    }

    // "Work" (5) between the fixed groups; Bob in it, Carol in "My Friends",
    // one service centre.
    void SignInWithContacts()
    {
        bridge.runLoginChain({MakeGroup(0, "My Friends"), MakeGroup(5, "Work")},
                             {MakeFriend(2, "bob", "Bob", 5), MakeFriend(3, "carol", "Carol", 0)},
                             {MakeFriend(900, "help", "Help Desk")});
        // Drops whatever the page asked for during the login, so that counts taken later cover the
        // test's own steps.
        bridge.requests.clear();
    }

    // Reads the group from the tree itself, through the parent of the person's row, so it shows
    // where the page really put him. Gives -1 when the person has no row.
    int GroupOf(int unitId) const
    {
        QTreeWidgetItem* row = page->contactTree()->personRow(unitId);
        return row ? page->contactTree()->groupIndexOf(row->parent()) : -1;
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown, ahead of the bridge, which
    // is a member and dies with the fixture.
    ContactMgr* page = nullptr;
    FakeCommBridge bridge;
    QStringList sounds;
};

TEST_F(ContactMgrTest, LoginChainFillsTheTree)
{
    SignInWithContacts();
    ContactTreeWidget* tree = page->contactTree();
    EXPECT_EQ(tree->topLevelItemCount(), 3); // "My Friends" once, "Work", "Service Center"
    EXPECT_EQ(tree->getGroups(), (QMap<int, QString>{{0, "My Friends"}, {5, "Work"}}));
    EXPECT_EQ(GroupOf(2), 5);
    EXPECT_EQ(GroupOf(3), 0);
    // The list sent to the page does not carry the index 1 that runLoginChain sets on the hub's
    // copy, so the page has to file service centres under that group by itself.
    EXPECT_EQ(GroupOf(900), 1);
    EXPECT_EQ(tree->contactCount(), 3);
    EXPECT_EQ(page->pages()->currentWidget(), tree);
    // The page fits the main window's 250 pixels.
    EXPECT_LE(page->minimumSizeHint().width(), 230);

    // Status 3 counts as online. The first character of the login id column is a sort key, which
    // turns to 1 for Bob.
    emit bridge.signal_OnFriendStatusChanged(IdOf(2), 3);
    EXPECT_EQ(tree->personRow(2)->text(ContactTreeWidget::ColumnLoginId).left(1), "1"); // online first
}

// Fills the hub directly and sends no group or friend list, so the rows checked here can come only
// from what the login result makes the page read out of the hub.
TEST_F(ContactMgrTest, LoginResultShowsWhatTheHubHoldsBeyondTheLists)
{
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->AddGroup(MakeGroup(6, "Club"));
    hub->AddFriend(MakeFriend(20, "lou", "Lou", 6));
    hub->SetFriendStatus(20, 3);
    StructFriendInfo own;
    hub->GetUserInfo(own);
    emit bridge.signal_OnLogined(0, own);
    EXPECT_EQ(GroupOf(20), 6);
    EXPECT_EQ(page->contactTree()->personRow(20)->text(ContactTreeWidget::ColumnLoginId).left(1), "1");
    emit bridge.signal_OnLogined(0, own); // nothing twice
    // The three top rows are the two fixed groups and "Club"; a second "Club" would make four.
    EXPECT_EQ(page->contactTree()->topLevelItemCount(), 3);
    EXPECT_EQ(page->contactTree()->contactCount(), 1);
}

TEST_F(ContactMgrTest, VerificationRequestFallsBackToOneOfflineResend)
{
    SignInWithContacts();
    // This overload, taking a whole person, opens the window for the user's own request and asks
    // for the peer's privacy setting. The form with id, text and type, used in the next test,
    // leaves a message pending directly.
    page->slot_AddContact(MakeFriend(4, "dave", "Dave"));
    QPointer<AddFriendWindow> window = page->ownRequestWindow(4);
    ASSERT_TRUE(window);
    const auto asked = bridge.take("GetUserPrivacy");
    ASSERT_EQ(asked.size(), 1);
    // Tag 0 marks the question as this window's. The answers below repeat it or, with -1, differ
    // from it, and that decides whether the window takes them.
    EXPECT_EQ(asked[0].tag, 0);
    EXPECT_EQ(asked[0].id.nUnitID, 4);

    // Another asker's privacy answer is not this window's.
    emit bridge.signal_OnGetPrivacy(-1, 0, IdOf(4), 0, 0);
    EXPECT_EQ(window->GetMsgType(), AFM_WAIT_PRIVACY);
    emit bridge.signal_OnGetPrivacy(0, 0, IdOf(4), 0, 21); // units digit 1: verification
    EXPECT_EQ(window->GetMsgType(), AFM_NEED_VERIFY);

    window->VerifyEdit()->setPlainText(QStringLiteral("I am Alice"));
    window->OkButton()->click();
    const auto sent = bridge.take("SendVerifyIdentifyMsg");
    ASSERT_EQ(sent.size(), 1);
    // The tag is derived from the unit id but is not equal to it, which keeps a verification
    // message apart from a chat message that happens to be numbered 4.
    const int tag = ContactMgr::VerifyTag(4);
    EXPECT_EQ(sent[0].tag, tag);
    EXPECT_EQ(sent[0].id.nUnitID, 4);
    EXPECT_EQ(sent[0].text, "I am Alice");
    // The kind names what the message is for the person receiving it, so an outgoing request is
    // sent as a received one.
    EXPECT_EQ(sent[0].kind, AFM_RECV_REQUEST);
    EXPECT_FALSE(page->ownRequestWindow(4));
    FlushDeletes();
    EXPECT_FALSE(window); // dropped windows are destroyed
    // The text outlives its window, because a failed delivery may be reported after the window is
    // gone and the resend then needs it.
    EXPECT_TRUE(page->hasPendingVerifyMessage(4));

    struct Failure
    {
        int code;
        int tag;
        int resends;
    };
    // Other codes, and a chat message number equal to the unit id, resend
    // nothing; -20 resends once; a second -20 finds nothing pending.
    const Failure failures[] = {{-5, tag, 0}, {-20, 4, 0}, {-20, tag, 1}, {-20, tag, 0}};
    // The rows share one pending message, so their order counts: the first two must leave it in
    // place for the third to find, and the third uses it up, which is why the same code and tag
    // give nothing in the fourth.
    for (const Failure& f : failures) {
        emit bridge.signal_SendDataIncludeVerifyDataFailed(f.code, f.tag);
        const auto offline = bridge.take("SendVerifyIdentifyOfflineMsg");
        ASSERT_EQ(offline.size(), f.resends) << f.code << " " << f.tag;
        if (f.resends) {
            EXPECT_EQ(offline[0].tag, tag);
            EXPECT_EQ(offline[0].id.nUnitID, 4);
            EXPECT_EQ(offline[0].text, "I am Alice");
            EXPECT_EQ(offline[0].kind, AFM_RECV_REQUEST);
        }
    }
    EXPECT_FALSE(page->hasPendingVerifyMessage(4));
}

TEST_F(ContactMgrTest, PendingMessageRetiredOnlyByItsOwnAnswers)
{
    SignInWithContacts();
    // Leaves a message pending for person 4 without opening a window first.
    page->slot_AddContact(LOGICGLOBALID(IdOf(4)), QStringLiteral("hi"), AFM_NEED_VERIFY);
    const int tag = ContactMgr::VerifyTag(4);
    ASSERT_TRUE(page->hasPendingVerifyMessage(4));
    // A confirmation of another peer message (a chat number) keeps it.
    emit bridge.signal_OnRecvVerifyIdentifyResponse(17, IdOf(4), nullptr);
    EXPECT_TRUE(page->hasPendingVerifyMessage(4));
    // The answer has to carry the message's own tag as well as come from the right person; the 17
    // above came from the same person and changed nothing.
    emit bridge.signal_OnRecvVerifyIdentifyResponse(tag, IdOf(4), nullptr);
    EXPECT_FALSE(page->hasPendingVerifyMessage(4));

    page->slot_AddContact(LOGICGLOBALID(IdOf(4)), QStringLiteral("hi"), AFM_NEED_VERIFY);
    // A result of -1 means the offline copy was not accepted, so the message stays pending; result
    // 0 retires it.
    emit bridge.signal_OnSendOfflineVerifyMsg(tag, -1);
    EXPECT_TRUE(page->hasPendingVerifyMessage(4));
    emit bridge.signal_OnSendOfflineVerifyMsg(tag, 0);
    EXPECT_FALSE(page->hasPendingVerifyMessage(4));

    // A text whose UTF-8 form reaches 900 bytes is not sent.
    bridge.requests.clear();
    // U+4E2D takes three bytes in UTF-8, so 300 of them make exactly 900 bytes, the first length
    // that is refused. The requests were cleared above because the two earlier sends would
    // otherwise be found here.
    page->slot_AddContact(LOGICGLOBALID(IdOf(4)), QString(300, QChar(0x4e2d)), AFM_NEED_VERIFY);
    EXPECT_TRUE(bridge.take("SendVerifyIdentifyMsg").isEmpty());
    EXPECT_FALSE(page->hasPendingVerifyMessage(4));
}

TEST_F(ContactMgrTest, IncomingRequestPlacesTheAddedFriendInTheChosenGroup)
{
    SignInWithContacts();
    QSignalSpy reminders(page, &ContactMgr::signal_MsgReminder);
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(6, "erin", "Erin"), QStringLiteral("hello"), 4);
    QPointer<AddFriendWindow> window = page->incomingRequestWindow(6);
    ASSERT_TRUE(window);
    // An incoming request does not pop up by itself. The window is prepared hidden, and the user
    // is told through the reminder and the sound.
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(page->incomingRequestType(6), AFM_RECV_REQUEST);
    ASSERT_EQ(reminders.size(), 1);
    // The reminder carries the negated unit id, -6 for person 6, which tells a request notice from
    // a chat with the same person. Passing that id to activateAddFriendWindow shows the waiting
    // window.
    EXPECT_EQ(reminders[0][0].value<StructFriendInfo>().globalID.nUnitID, -6);
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_TRUE(sounds[0].endsWith("/sound/security.wav"));

    // A second message while it waits reuses the window and reminds again.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(6, "erin", "Erin"), QStringLiteral("again"), 4);
    EXPECT_EQ(page->incomingRequestWindow(6), window.data());
    EXPECT_EQ(reminders.size(), 2);

    LOGICGLOBALID notice = IdOf(-6);
    page->activateAddFriendWindow(notice);
    EXPECT_TRUE(window->isVisible());

    SelectGroup(window, 5);
    // One click produces two requests: the answer telling the peer he was accepted and added, and
    // the add itself.
    window->OkButton()->click(); // agree and add
    const auto answer = bridge.take("SendVerifyIdentifyMsg");
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer[0].tag, ContactMgr::VerifyTag(6));
    EXPECT_EQ(answer[0].kind, AFM_RECV_AGREED_ADDED);
    const auto add = bridge.take("AddContact");
    ASSERT_EQ(add.size(), 1);
    EXPECT_EQ(add[0].tag, 0);
    EXPECT_EQ(add[0].id.nUnitID, 6);
    EXPECT_TRUE(window->isHidden());
    // The window is hidden but kept, since it holds the group chosen for a friend who is not in
    // the list yet.
    EXPECT_EQ(page->incomingRequestWindow(6), window.data()); // waits for the add answer

    // The service's answer does not know the chosen group. The page places the friend in 5 itself
    // and reports the move from 0 to 5, so that the service agrees with the tree.
    bridge.answerAdd(MakeFriend(6, "erin", "Erin"));
    EXPECT_EQ(GroupOf(6), 5);
    const auto moved = bridge.take("ChangeUserGroup");
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].from, 0);
    EXPECT_EQ(moved[0].to, 5);
    emit bridge.signal_OnFriendStatusChanged(IdOf(6), 3);
    EXPECT_EQ(page->contactTree()->personRow(6)->text(ContactTreeWidget::ColumnLoginId).left(1), "1");
    EXPECT_FALSE(page->incomingRequestWindow(6));
    // -1 stands for no incoming request from this person.
    EXPECT_EQ(page->incomingRequestType(6), -1);
    FlushDeletes();
    EXPECT_FALSE(window);

    // The same request from a friend is shown as a friend's request.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(2, "bob", "Bob"), QString(), 4);
    EXPECT_EQ(page->incomingRequestType(2), AFM_RECV_REQUEST_FROM_FRIEND);
}

// Requests from an id the client does not know ask the service about him
// once a while, not once a request; an answer another part of the client
// asked for names the request's window too.
TEST_F(ContactMgrTest, RequestsFromAnUnknownIdAskOnceAndTakeAnyonesAnswer)
{
    SignInWithContacts();
    for (int i = 0; i < 3; ++i)
        emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(6, "bob", "Bob"), QStringLiteral("again"), 4);
    // Three requests lead to one lookup; the second and third find it already asked.
    EXPECT_EQ(bridge.take("ViewProfile").size(), 1);
    QPointer<AddFriendWindow> window = page->incomingRequestWindow(6);
    ASSERT_TRUE(window);
    // The name sent along with the request is not shown. Until the person is known, his unit id
    // stands in for the nickname.
    EXPECT_EQ(window->NicknameLine()->text(), QStringLiteral("6"));
    // Puts the person into the hub without any answer to the page's own lookup, so the window has
    // to follow the hub to be renamed.
    Pentagon::GetCurrentUser()->RememberPeer(MakeFriend(6, "erin", "Erin"));
    EXPECT_EQ(window->LoginIdLine()->text(), QStringLiteral("erin"));
    EXPECT_EQ(window->NicknameLine()->text(), QStringLiteral("Erin"));
}

TEST_F(ContactMgrTest, ARequestNamesItsSenderAsTheServiceKnowsHim)
{
    SignInWithContacts();
    // A stranger who says he is the friend bob is shown by his id until the
    // service tells who he is.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(6, "bob", "Bob"), QStringLiteral("it's me"), 4);
    QPointer<AddFriendWindow> window = page->incomingRequestWindow(6);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->LoginIdLine()->text(), QString());
    EXPECT_EQ(window->NicknameLine()->text(), QStringLiteral("6"));
    const auto asked = bridge.take("ViewProfile");
    ASSERT_EQ(asked.size(), 1);
    // The flag separates a lookup made to name a sender from a profile the user asked to see; an
    // answer with tag 0 opens a contact card instead.
    EXPECT_EQ(asked[0].tag, ContactMgr::kPeerLookupFlag);
    EXPECT_EQ(asked[0].id.nUnitID, 6);
    // A named object is needed because the signal takes the person by non-const reference.
    StructFriendInfo erin = MakeFriend(6, "erin", "Erin");
    emit bridge.signal_OnGetCertainUserInfoByGlobalID_Contact(ContactMgr::kPeerLookupFlag, 0, erin);
    EXPECT_EQ(window->LoginIdLine()->text(), QStringLiteral("erin"));
    EXPECT_EQ(window->NicknameLine()->text(), QStringLiteral("Erin"));
    // Known from then on, unasked; a friend is known by the friend list.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(6, "bob", "Bob"), QStringLiteral("again"), 4);
    EXPECT_EQ(window->LoginIdLine()->text(), QStringLiteral("erin"));
    // Person 2 is Bob in the friend list, so the claimed name "mallory" is ignored, and no lookup
    // is needed for him.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(2, "mallory", "Mallory"), QString(), 4);
    ASSERT_TRUE(page->incomingRequestWindow(2));
    EXPECT_EQ(page->incomingRequestWindow(2)->LoginIdLine()->text(), QStringLiteral("bob"));
    EXPECT_TRUE(bridge.take("ViewProfile").isEmpty());

    // Whether a request or an add comes from a friend is the friend list's
    // word too.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(12, "bob", "Bob"), QString(),
                                                   AFM_RECV_REQUEST_FROM_FRIEND);
    // The kind sent by the peer is corrected in both directions: 12 and 13 claim to be friends and
    // are downgraded, while Carol's plain add is raised to one by a friend.
    EXPECT_EQ(page->incomingRequestType(12), AFM_RECV_REQUEST);
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(13, "bob", "Bob"), QString(), AFM_RECV_ADDED_BY_FRIEND);
    EXPECT_EQ(page->incomingRequestType(13), AFM_RECV_ADDED);
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(3, "carol", "Carol"), QString(), AFM_RECV_ADDED);
    EXPECT_EQ(page->incomingRequestType(3), AFM_RECV_ADDED_BY_FRIEND);
}

TEST_F(ContactMgrTest, EveryAddedFriendReachesTheTree)
{
    SignInWithContacts();
    // The peer lets anybody add him: the friend goes to the chosen group.
    page->slot_AddContact(MakeFriend(7, "fay", "Fay"));
    QPointer<AddFriendWindow> window = page->ownRequestWindow(7);
    ASSERT_TRUE(window);
    // The units digit of the last value decides: 0 allows a direct add, where the 21 of the
    // verification test asked for a message first.
    emit bridge.signal_OnGetPrivacy(0, 0, IdOf(7), 0, 0);
    ASSERT_EQ(window->GetMsgType(), AFM_ADD_DIRECT);
    SelectGroup(window, 5);
    window->OkButton()->click();
    ASSERT_EQ(bridge.take("AddContact").size(), 1);
    const auto told = bridge.take("SendVerifyIdentifyMsg");
    ASSERT_EQ(told.size(), 1);
    // The peer is told of the add by a message of its own kind, although he was not asked for
    // permission.
    EXPECT_EQ(told[0].kind, AFM_RECV_ADDED);
    EXPECT_TRUE(window->isHidden());
    bridge.answerAdd(MakeFriend(7, "fay", "Fay"));
    EXPECT_EQ(GroupOf(7), 5);
    FlushDeletes();
    EXPECT_FALSE(window);

    // No window at all: "My Friends".
    bridge.answerAdd(MakeFriend(8, "gus", "Gus"));
    EXPECT_EQ(GroupOf(8), 0);

    // An incoming window that is open on the screen does not keep the new
    // friend out of the tree.
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(9, "hal", "Hal"), QString(), 5);
    page->activateAddFriendWindow(IdOf(-9));
    ASSERT_TRUE(page->incomingRequestWindow(9)->isVisible());
    QPointer<AddFriendWindow> open = page->incomingRequestWindow(9);
    bridge.answerAdd(MakeFriend(9, "hal", "Hal"));
    EXPECT_EQ(GroupOf(9), 0);

    // Signing out takes every window along.
    page->slot_Logout();
    // No FlushDeletes comes before this check: after a logout the window must be gone at once, not
    // merely queued for deletion.
    EXPECT_FALSE(open);
    EXPECT_FALSE(page->incomingRequestWindow(9));
}

TEST_F(ContactMgrTest, UnaskedAgreementBecomesAnAddOnlyThroughOk)
{
    SignInWithContacts();
    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(10, "ivy", "Ivy"), QString(), AFM_RECV_AGREED);
    QPointer<AddFriendWindow> dismissed = page->incomingRequestWindow(10);
    ASSERT_TRUE(dismissed);
    page->activateAddFriendWindow(IdOf(-10));
    // Closing discards the agreement: nothing is added, and the page forgets the window right
    // away, while the object itself goes with the deferred deletes.
    dismissed->close(); // the title bar's close button
    EXPECT_TRUE(bridge.take("AddContact").isEmpty());
    EXPECT_FALSE(page->incomingRequestWindow(10));
    FlushDeletes();
    EXPECT_FALSE(dismissed);

    emit bridge.signal_OnRecvVerifyIdentifyRequest(MakeFriend(11, "jo", "Jo"), QString(), AFM_RECV_AGREED_ADDED);
    AddFriendWindow* confirmed = page->incomingRequestWindow(11);
    ASSERT_TRUE(confirmed);
    page->activateAddFriendWindow(IdOf(-11));
    confirmed->OkButton()->click();
    const auto add = bridge.take("AddContact");
    ASSERT_EQ(add.size(), 1);
    EXPECT_EQ(add[0].id.nUnitID, 11);
}

TEST_F(ContactMgrTest, AddChecksRefuseWithTheirMessages)
{
    SignInWithContacts();
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    struct Case
    {
        StructFriendInfo who;
        QString text;
    };
    const Case cases[] = {
        {MakeFriend(1, "alice", "Alice"), "Sorry, you can not add yourself into contact list!"},
        {MakeFriend(2, "bob", "Bob"), "Sorry, this user is already in your contact list!"},
        {MakeFriend(900, "help", "Help Desk"), "Sorry, this user is already in your contact list!"},
    };
    for (const Case& c : cases) {
        // The message window is one object shared by the process, so its text is emptied before
        // each case; otherwise the text left by Bob's case would satisfy the service centre's,
        // which expects the same words.
        box->SetText(QString());
        page->slot_AddContact(c.who);
        EXPECT_EQ(box->Text(), c.text);
        EXPECT_FALSE(page->ownRequestWindow(c.who.globalID.nUnitID));
    }
    // 99 persons: the window opens; 100: the limit.
    for (int id = 1000; page->contactTree()->contactCount() < 99; ++id)
        page->contactTree()->addContact(MakeFriend(id, QString("p%1").arg(id), "P"), 0, false);
    page->slot_AddContact(MakeFriend(50, "new", "New"));
    EXPECT_TRUE(page->ownRequestWindow(50));
    page->contactTree()->addContact(MakeFriend(2000, "last", "Last"), 0, false);
    box->SetText(QString());
    page->slot_AddContact(MakeFriend(51, "over", "Over"));
    EXPECT_EQ(box->Text(), "Sorry, the number of your contacts is touch the maximum limitation : 100");
    EXPECT_FALSE(page->ownRequestWindow(51));
}

TEST_F(ContactMgrTest, ProfileAnswerOpensTheCardWithDetailsByPrivacy)
{
    SignInWithContacts();
    StructFriendInfo kim = MakeFriend(12, "kim", "Kim");
    platform::ToWide(QStringLiteral("555-12"), kim.szPhone, LONG_FIELD_LEN);
    emit bridge.signal_OnGetCertainUserInfoByGlobalID_Contact(0, 0, kim);
    QPointer<ContactInfo> card = page->contactCard(12);
    ASSERT_TRUE(card);
    const auto checks = bridge.take("CheckIsCertainUserContact");
    ASSERT_EQ(checks.size(), 1);
    // The card asks with tag -999, and answers with that tag are the ones that set which details
    // it shows.
    EXPECT_EQ(checks[0].tag, -999);

    struct Case
    {
        int visibility;
        int relation;
        bool shown;
    };
    // Visibility 2 hides the phone even from a contact, 1 shows it when the relation is 1, and 0
    // shows it to anyone. The last case leaves the phone visible, so the wrongly tagged answer
    // below, with visibility 2, would be noticed if the card took it.
    for (const Case& c : {Case{2, 1, false}, Case{1, 0, false}, Case{1, 1, true}, Case{0, 0, true}}) {
        emit bridge.signal_OnCheckIsCertainUserContact(-999, 0, IdOf(12), c.visibility, 0, c.relation);
        EXPECT_EQ(card->PhoneField()->text() == "555-12", c.shown) << c.visibility << c.relation;
    }
    // Other tags are not the card's.
    emit bridge.signal_OnCheckIsCertainUserContact(300, 0, IdOf(12), 2, 0, 0);
    EXPECT_EQ(card->PhoneField()->text(), "555-12");

    card->close();
    // The page forgets the card as soon as it closes, before the object is destroyed.
    EXPECT_FALSE(page->contactCard(12));
    FlushDeletes();
    EXPECT_FALSE(card);
}

TEST_F(ContactMgrTest, FilterFindsContactsAndPagesKeepIt)
{
    SignInWithContacts();
    page->show();
    // Pointing at the line takes the hint away, as for the user.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(page->filterEdit(), &enter);
    // Capitals are typed on purpose: "BO" has to match the login id "bob".
    QTest::keyClicks(page->filterEdit(), QStringLiteral("BO"));
    ContactTreeWidget* tree = page->contactTree();
    EXPECT_FALSE(tree->personRow(2)->isHidden());
    EXPECT_TRUE(tree->personRow(3)->isHidden());

    page->recentPageButton()->click();
    EXPECT_FALSE(page->filterEdit()->isEnabled());
    EXPECT_TRUE(page->filterEdit()->HintText().isEmpty());
    // Emptying the line while the other page is open must not overwrite the remembered filter,
    // which comes back as "BO" below.
    page->filterEdit()->clear();

    page->contactsPageButton()->click();
    EXPECT_TRUE(page->filterEdit()->isEnabled());
    EXPECT_EQ(page->filterEdit()->text(), "BO");
    EXPECT_EQ(page->pages()->currentWidget(), tree);

    page->slot_Logout();
    EXPECT_EQ(tree->contactCount(), 0);
    EXPECT_TRUE(page->lastFilterText().isEmpty());
}

} // namespace
