// Presence menu, message reminders with the flashing tray icon, the hot key
// and the header's nickname.
#include "tests/client/app/apptestsupport.h"

#include "client/chat/chatmgr.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactmgr.h"
#include "client/contacts/contacttreewidget.h"
#include "client/app/globalhotkey.h"
#include "client/shell/pentagon.h"

#include <QAction>
#include <QLayout>
#include <QTimer>

namespace {

using TrayTest = MainFrameTest;

// Common prefix of the tray pictures, which are compared by resource path.
const QString kRes = QStringLiteral(":/MainFrame/Resources/");

TEST_F(TrayTest, PresenceMenuSetsButtonHubAndTrayPicture)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    struct Row
    {
        int presence;
        const char* text;
        const char* picture;
    };
    // Online stands last because sign-in already starts with it; as the first row it would show no
    // change.
    const Row rows[] = {{2, "Busy", "logo_busy.png"}, {1, "Hide", "logo_hide.png"}, {4, "Leave", "logo_leave.png"},
                        {3, "Online", "logo.png"}};
    for (const Row& row : rows) {
        // Looked up by presence value, not by position in the menu.
        QAction* action = probe().presenceAction(row.presence);
        action->trigger();
        EXPECT_EQ(probe().stateBtn()->text(), QStringLiteral("Alice (%1)").arg(QLatin1String(row.text)));
        EXPECT_EQ(Pentagon::GetCurrentUser()->GetPresence(), row.presence);
        EXPECT_EQ(probe().trayPicture(), kRes + QLatin1String(row.picture));
        // The menu's default action has to move along with the check mark, so both are tested
        // against the same action.
        EXPECT_EQ(probe().statusMenu()->defaultAction(), action);
        EXPECT_TRUE(action->isChecked());
    }
}

TEST_F(TrayTest, PresenceOutsideTheRangeKeepsThePicture)
{
    // 9 is none of the presences 1 to 4 that the menu sets, so no picture belongs to it and the
    // grey logo stays.
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"), 3, 9);
    EXPECT_EQ(probe().trayPicture(), kRes + "logo_gray.png");
}

TEST_F(TrayTest, NicknameShownOnTheStateButton)
{
    struct Row
    {
        const char* nickname;
        const char* shown;
    };
    // Cut only where the header has no room: a name of 11 characters and
    // more shows whole.
    const Row rows[] = {{"ABCDEFGHIJ", "ABCDEFGHIJ"}, {"Alice Wonder", "Alice Wonder"}, {"", "alice"}};
    for (const Row& row : rows) {
        SignIn(QStringLiteral("alice"), QString::fromUtf8(row.nickname));
        EXPECT_EQ(probe().stateBtn()->text(), QStringLiteral("%1 (Online)").arg(QLatin1String(row.shown)));
        // The tip is filled only when the name was cut, so it must be empty for names that fit.
        EXPECT_TRUE(probe().stateBtn()->toolTip().isEmpty());
    }
    // A name longer than the header: an ellipsis, the whole in the tip, and
    // the window no wider than before.
    const int width = frame->width();
    const QString longName = QStringLiteral("Bartholomew Featherstonehaugh");
    SignIn(QStringLiteral("alice"), longName);
    const QString shown = probe().stateBtn()->text();
    // U+2026 is the ellipsis. The cut must fall inside the name, so that the presence in brackets
    // stays readable.
    EXPECT_TRUE(shown.contains(QChar(0x2026)) && shown.endsWith(QLatin1String(" (Online)"))) << shown.toStdString();
    EXPECT_EQ(probe().stateBtn()->toolTip(), longName + QStringLiteral(" (Online)"));
    EXPECT_EQ(frame->width(), width);
    SignIn(QStringLiteral("alice"), QString());
    // Without a nickname the title keeps the empty nickname.
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU - (alice)"));
}

TEST_F(TrayTest, RemindersFromAThenBThenA)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    const StructFriendInfo a = Person(11, QStringLiteral("a"), QStringLiteral("A"), 4);
    const StructFriendInfo b = Person(12, QStringLiteral("b"), QStringLiteral("B"), 6);
    emit probe().chatMgr()->signal_MsgReminder(a);
    emit probe().chatMgr()->signal_MsgReminder(b);
    // The repeated reminder comes from the other manager. Both feed one list, where a sender
    // stands once and keeps the first place: 11, 12, 11 gives 11, 12.
    emit probe().contactMgr()->signal_MsgReminder(a);
    EXPECT_EQ(probe().pendingReminders(), (QList<int>{11, 12}));
    EXPECT_TRUE(probe().isFlashing());
    EXPECT_TRUE(probe().flashTimer()->isActive());
    EXPECT_EQ(probe().flashTimer()->interval(), 500);
    // The number in the file name is the last value given to Person: 4 for the first sender, 6 for
    // the second.
    EXPECT_EQ(probe().trayPicture(), kRes + "avatar/32x32/default_small_4.png");

    // Ticks alternate between the blank picture and the first sender's.
    QStringList seen;
    for (int i = 0; i < 4; ++i) {
        // QTimer's timeout signal is private and can't be emitted directly, so it is raised by
        // name. This also spares the test the real half seconds.
        EmitWithEmptyArgs(probe().flashTimer(), "timeout()");
        seen << probe().trayPicture();
    }
    // Four ticks make two full periods. The checks do not fix which picture comes first, only that
    // the two alternate.
    EXPECT_EQ(seen[0], seen[2]);
    EXPECT_EQ(seen[1], seen[3]);
    EXPECT_TRUE(seen.contains(kRes + "none.png"));
    EXPECT_TRUE(seen.contains(kRes + "avatar/32x32/default_small_4.png"));

    emit probe().trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    // The double click takes the oldest sender, 11, and the picture passes to 12 at once, without
    // waiting for a tick.
    EXPECT_EQ(probe().pendingReminders(), QList<int>{12});
    EXPECT_EQ(probe().trayPicture(), kRes + "avatar/32x32/default_small_6.png");
    // The hot key takes the next one.
    frame->OnNativeMessage(0x0312, 1000, 0);
    // With the last sender taken, flashing and timer must both stop and the tray must return to
    // the logo for Online.
    EXPECT_TRUE(probe().pendingReminders().isEmpty());
    EXPECT_FALSE(probe().isFlashing());
    EXPECT_FALSE(probe().flashTimer()->isActive());
    EXPECT_EQ(probe().trayPicture(), kRes + "logo.png");
}

TEST_F(TrayTest, SystemNoticeBringsUpTheNoticeWindow)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    auto* notice = new QWidget;
    // The window is stored under 5 while the reminder carries the unit id -5: a negative id marks
    // a notice, and its positive value finds the window.
    probe().contactMgr()->setNoticeWindow(5, notice);
    StructFriendInfo record = Person(-5, QString(), QString(), 0);
    emit probe().contactMgr()->signal_MsgReminder(record);
    EXPECT_EQ(probe().trayPicture(), kRes + "default_small_sys_msg.png");
    // The arrival alone must not open the window; that is left to the double click.
    EXPECT_FALSE(notice->isVisible());
    emit probe().trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(notice->isVisible());
    // The plain widget was given no size here, so 250 by 350 must come from bringing it up.
    EXPECT_EQ(notice->size(), QSize(250, 350));
    EXPECT_FALSE(probe().isFlashing());
}

TEST_F(TrayTest, ReadInTheChatWindowTakesOnlyThatSender)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    emit probe().chatMgr()->signal_MsgReminder(Person(11, "a", "A", 4));
    emit probe().chatMgr()->signal_MsgReminder(Person(12, "b", "B", 6));
    LOGICGLOBALID other;
    // Nobody with id 99 is waiting, so reading that chat must leave the list untouched.
    other.nUnitID = 99;
    emit probe().chatMgr()->signal_ViewMsgInitiatively(other);
    EXPECT_EQ(probe().pendingReminders(), (QList<int>{11, 12}));
    LOGICGLOBALID b;
    b.nUnitID = 12;
    emit probe().chatMgr()->signal_ViewMsgInitiatively(b);
    // 12 was second in the list. Its removal shows that the sender is found by id, not simply
    // taken from the front as the double click does.
    EXPECT_EQ(probe().pendingReminders(), QList<int>{11});
    EXPECT_EQ(probe().trayPicture(), kRes + "avatar/32x32/default_small_4.png");
    // Logout drops what still waits.
    probe().logoutAction()->trigger();
    EXPECT_TRUE(probe().pendingReminders().isEmpty());
    EXPECT_FALSE(probe().flashTimer()->isActive());
}

// Offscreen there is no tray: the sender's row shows the waiting message
// until it is read, also across a rebuild of the row, and the sign-out
// drops the marks.
TEST_F(TrayTest, WithoutATrayTheSendersRowShowsTheWaitingMessage)
{
    // The row marks are tested for the case without a tray, so the test stops if the platform
    // offers one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    ContactTreeWidget* tree = probe().contactMgr()->contactTree();
    const StructFriendInfo a = Person(11, "a", "A", 4);
    const StructFriendInfo b = Person(12, "b", "B", 6);
    tree->addContact(a, 0, false);
    tree->addContact(b, 0, false);
    ASSERT_TRUE(tree->rowWidget(11) && tree->rowWidget(12));
    // The rows are not shown offscreen: lay one out to take its picture.
    auto shot = [tree](int unitId) {
        ContactListItem* row = tree->rowWidget(unitId);
        row->resize(250, 25);
        row->layout()->activate();
        return row->grab().toImage();
    };
    // The state is set explicitly so that the reference picture and the last one are taken with
    // the same presence.
    tree->rowWidget(11)->SetState(3);
    const QImage online = shot(11);

    emit probe().chatMgr()->signal_MsgReminder(a);
    EXPECT_TRUE(tree->rowWidget(11)->IsMessageWaiting());
    EXPECT_FALSE(tree->rowWidget(12)->IsMessageWaiting());
    // Compares pixels as well, since the flag alone would not prove that the row shows anything.
    EXPECT_NE(shot(11), online);
    // A presence change keeps the mark; the rebuilt row still carries it.
    tree->rowWidget(11)->SetState(2);
    EXPECT_TRUE(tree->rowWidget(11)->IsMessageWaiting());
    // Removes the row while its message is still unread. No new reminder follows, so the row added
    // next can get its mark only from what is still waiting.
    tree->onRemoveCertainFriend(0, 0, a.globalID);
    ASSERT_FALSE(tree->rowWidget(11));
    tree->addContact(a, 0, false);
    ASSERT_TRUE(tree->rowWidget(11));
    EXPECT_TRUE(tree->rowWidget(11)->IsMessageWaiting());

    LOGICGLOBALID id;
    id.nUnitID = 11;
    emit probe().chatMgr()->signal_ViewMsgInitiatively(id);
    EXPECT_FALSE(tree->rowWidget(11)->IsMessageWaiting());
    // Back to state 3 before comparing: the picture must match the reference exactly, with no
    // trace of the mark.
    tree->rowWidget(11)->SetState(3);
    EXPECT_EQ(shot(11), online);

    // Leaves one message unread on purpose, so that the sign-out has something to drop.
    emit probe().chatMgr()->signal_MsgReminder(b);
    EXPECT_TRUE(tree->rowWidget(12)->IsMessageWaiting());
    probe().logoutAction()->trigger();
    EXPECT_TRUE(probe().pendingReminders().isEmpty());
}

// Signing out and in again leaves the window as large as it was.
TEST_F(TrayTest, SignOutAndInKeepTheWindowSize)
{
    frame->show();
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // Lets posted layout requests finish, so the reference is the settled size.
    QCoreApplication::processEvents();
    const QSize signedIn = frame->size();
    // Each round is compared with the first size, not with the round before, so small growth that
    // adds up is caught too.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        probe().logoutAction()->trigger();
        QCoreApplication::processEvents();
        SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->size(), signedIn);
    }
}

TEST_F(TrayTest, DoubleClickWithNothingWaitingShowsTheWindow)
{
    frame->hide();
    // Trigger is the single click; it must leave the hidden window hidden.
    emit probe().trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(frame->isVisible());
    emit probe().trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(TrayTest, HotkeyChangeWithoutModifiersKeepsTheOldOne)
{
    // Offscreen there is no key grab; the request must still be harmless.
    EXPECT_FALSE(probe().hotkey()->HasBackend());
    EXPECT_FALSE(probe().hotkey()->IsRegistered(MainFrame::kHotkeyId));
    // The first request has no modifiers, the second has them. Without a backend neither may end
    // up recorded as registered.
    frame->slot_ChangeReadMsgHotkey(0, 88);
    frame->slot_ChangeReadMsgHotkey(3, 'Q');
    EXPECT_FALSE(probe().hotkey()->IsRegistered(MainFrame::kHotkeyId));
}

} // namespace
