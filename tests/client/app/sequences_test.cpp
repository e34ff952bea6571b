// Sign-in, voice session start and end, logout by the user, logout after an
// error, quit, close and the show requests.
#include "tests/client/app/apptestsupport.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/bridge/commmgr.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/contacts/contactmgr.h"
#include "client/calls/dialmgr.h"
#include "client/settings/flashplayer.h"
#include "client/bridge/loginmgr.h"
#include "client/shell/pentagon.h"
#include "client/settings/profilewnd.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/shell/updatecheck.h"
#include "platform/windowbus.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/settings/settingswnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QStackedLayout>
#include <QTimer>
#include <QMouseEvent>

namespace {

using SequenceTest = MainFrameTest;

// Prefix of the resource paths that the tray and switcher pictures are compared with: a picture is
// checked by its whole path, not by its pixels.
const QString kRes = QStringLiteral(":/MainFrame/Resources/");

// The frame is examined as the fixture leaves it, before any sign-in: login page in front, plain
// title, grey tray picture, and the actions and switchers that need a user disabled or hidden.
TEST_F(SequenceTest, BuiltSignedOutAndShownAtOnceWithoutATray)
{
    // 250 by 600 unless a page needs more room.
    EXPECT_EQ(frame->width(), qMax(250, frame->minimumSizeHint().width()));
    // The larger of the two values wins: with a minimum size hint of 640 the expected height is
    // 640, with 580 it stays 600. Reading the hint here keeps the check independent of the fonts
    // in use.
    EXPECT_EQ(frame->height(), qMax(600, frame->minimumSizeHint().height()));
    EXPECT_EQ(frame->y(), 80);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_EQ(probe().trayIcon()->toolTip(), QStringLiteral("OXU, Offline"));
    EXPECT_EQ(probe().trayPicture(), kRes + "logo_gray.png");
    EXPECT_FALSE(probe().logoutAction()->isEnabled());
    EXPECT_FALSE(probe().statusMenuAction()->isEnabled());
    EXPECT_FALSE(probe().stateBtn()->isVisibleTo(frame.get()));
    for (int i = 0; i < MainFrame::kSwitcherCount; ++i)
        EXPECT_FALSE(probe().switcher(i)->isVisibleTo(frame.get()));
    // Offscreen there is no tray, so the window does not wait for the
    // update check.
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(SequenceTest, UpdateCheckOutcomes)
{
    // The window is already visible after construction, so it has to be hidden before each
    // outcome; otherwise the visibility checks would pass even if the handler did nothing.
    frame->hide();
    emit probe().updateCheck()->signal_CheckFailed();
    EXPECT_TRUE(frame->isVisible());
    frame->hide();
    emit probe().updateCheck()->signal_UpToDate(true);
    EXPECT_TRUE(frame->isVisible());

    // Finding an update does not quit by itself. It raises the shared message box without a cancel
    // button, and the quit handler runs when OK is signalled, so the counter is 0 before that and
    // 1 after.
    emit probe().updateCheck()->signal_UpdateFound(QList<RecipeEntry>{RecipeEntry{"Oxu", "2", "."}});
    MessageWindow* box = MessageWindow::Instance();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Type(), 0);
    EXPECT_FALSE(box->CancelButton()->isVisibleTo(box));
    // "Attention :" is 11 characters long. Comparing just that prefix leaves the rest of the
    // message free to change.
    EXPECT_EQ(box->Text().left(11), QStringLiteral("Attention :"));
    EXPECT_EQ(quits, 0);
    emit box->OKBtnClickedSignal();
    EXPECT_EQ(quits, 1);
    // The update quits without logging any manager out.
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(SequenceTest, SignInShowsTheUserAndOpensTheMediaLater)
{
    // The account's language is stored before the sign-in so that the sign-in can find it; the
    // language action at index 1 is expected to be checked afterwards.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/Language"), QStringLiteral("oxu_TR"));
    // The last argument is the presence state. State 2 has to show up in three places that must
    // agree: the "(Busy)" button text, the busy tray picture and the checked presence action 2.
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"), 5, 2);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().contactMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU - Alice(alice)"));
    EXPECT_EQ(probe().trayIcon()->toolTip(), QStringLiteral("OXU Alice(alice)"));
    EXPECT_EQ(probe().stateBtn()->text(), QStringLiteral("Alice (Busy)"));
    EXPECT_EQ(probe().trayPicture(), kRes + "logo_busy.png");
    EXPECT_TRUE(probe().presenceAction(2)->isChecked());
    EXPECT_TRUE(probe().logoutAction()->isEnabled());
    EXPECT_TRUE(probe().statusMenuAction()->isEnabled());
    EXPECT_TRUE(probe().languageActions().at(1)->isChecked());
    // Signing in reveals the switchers except the session one, which stays hidden until a call
    // starts. The index is printed on failure to tell which switcher is wrong.
    for (int i = 0; i < MainFrame::kSwitcherCount; ++i)
        EXPECT_EQ(probe().switcher(i)->isVisibleTo(frame.get()), i != MainFrame::SwitchSession) << i;
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchContact), kRes + "mainbar/contact_cur.png");
    // The media control opens through an event posted to the frame, not inside the sign-in itself.
    // This check must therefore come before the posted events are delivered, and the opposite
    // check after.
    EXPECT_FALSE(probe().mediaControl()->isOpen());
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_TRUE(probe().mediaControl()->isOpen());
}

TEST_F(SequenceTest, FailedSignInChangesNothing)
{
    emit probe().commMgr()->signal_OnLogined(-3, StructFriendInfo());
    // Delivers what the frame has queued. Without this, a media opening wrongly posted by the
    // failed sign-in would go unnoticed, because the control would still be closed at the check
    // below.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_EQ(probe().pages()->currentWidget(), probe().loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_FALSE(probe().logoutAction()->isEnabled());
    EXPECT_FALSE(probe().mediaControl()->isOpen());
}

namespace {

// The user hangs up with the session window's hang-up button.
void HangUp(SessionMgr* session)
{
    // The event lives on the stack, so the pointer handed to the signal is valid only while the
    // emit runs; receivers have to use it synchronously.
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    emit session->sessionHall()->declineButton()->MouseReleased(&left);
}

} // namespace

TEST_F(SequenceTest, SessionReturnsToThePageBeforeIt)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // Hidden on purpose: the visibility check after the call has started then proves that starting
    // a call brings the window back.
    frame->hide();
    // The dial page is chosen because it differs from the contact page, the fallback. Ending up on
    // it again shows that the earlier page was remembered.
    probe().pages()->setCurrentWidget(probe().dialMgr());
    CFriendInfoArray callee;
    callee.Add(Person(9, QStringLiteral("bob"), QStringLiteral("Bob"), 1));
    emit probe().contactMgr()->signal_StartCall(callee);
    // The shared state follows the session: 3 while the call runs, back to 2 when it ends with the
    // user still signed in. The signed-out value, checked in other tests, is 0.
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 3);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().sessionMgr());
    EXPECT_TRUE(probe().switcher(MainFrame::SwitchSession)->isVisibleTo(frame.get()));
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchSession), kRes + "mainbar/call_cur.png");
    EXPECT_TRUE(frame->isVisible());

    HangUp(probe().sessionMgr());
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().dialMgr());
    EXPECT_FALSE(probe().switcher(MainFrame::SwitchSession)->isVisibleTo(frame.get()));

    // Started from the session page itself: ends on the contact page.
    probe().pages()->setCurrentWidget(probe().sessionMgr());
    // A second way into a session, through the dial manager. The session page is current at this
    // point, and returning to it would leave the user on the page of a call that has ended.
    emit probe().dialMgr()->signal_CallCertainPhone(callee);
    HangUp(probe().sessionMgr());
    EXPECT_EQ(probe().pages()->currentWidget(), probe().contactMgr());
}

TEST_F(SequenceTest, SessionEndWhileSignedOutChangesNothing)
{
    probe().pages()->setCurrentWidget(probe().dialMgr());
    // An end signal with nobody signed in must not run the usual return path: that would raise the
    // shared state from 0 to 2 and could switch the page away from the dial page.
    emit probe().sessionMgr()->signal_EndSession();
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().dialMgr());
}

TEST_F(SequenceTest, UserLogoutRunsTheManagersInOrder)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // The settings, profile and about windows are opened first so that the logout has something to
    // close. The first two also add their own steps to the trace; the about window adds none but
    // must be gone as well.
    probe().optionsAction()->trigger();
    probe().modifyProfileAction()->trigger();
    probe().aboutAction()->trigger();
    frame->hide();
    // Drops whatever the sign-in and the opened windows recorded, so the comparison below covers
    // the logout alone.
    trace.clear();
    probe().logoutAction()->trigger();
    // The whole list is compared, so a missing, extra or swapped step fails. The session goes
    // first, the communication manager follows the page managers, and the frame resets itself
    // last. The 0 passed to the session manager marks a logout without an error.
    EXPECT_EQ(trace, (QStringList{"SessionMgr::slot_Logout(0)", "DialMgr::slot_Logout", "ChatMgr::slot_Logout",
                                  "ContactMgr::slot_Logout", "HistoryMgr::slot_Logout", "CommMgr::slot_DoLogout",
                                  "SettingsWnd::slot_Logout", "ProfileWnd::slot_Logout",
                                  "MainFrame::slot_LogoutOperation"}));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_EQ(probe().settingsWnd(), nullptr);
    EXPECT_EQ(probe().profileWnd(), nullptr);
    EXPECT_EQ(probe().aboutWnd(), nullptr);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_EQ(probe().trayPicture(), kRes + "logo_gray.png");
    EXPECT_FALSE(probe().logoutAction()->isEnabled());
    EXPECT_FALSE(probe().mediaControl()->isOpen());
    // Hidden in the tray, it comes back minimised.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    // Reopening creates a fresh window.
    probe().optionsAction()->trigger();
    // After the logout the frame's pointer was null. A window here shows that the options action
    // builds one again and does not rely on the closed one.
    EXPECT_NE(probe().settingsWnd(), nullptr);
}

TEST_F(SequenceTest, ErrorLogoutSkipsTheCommunicationManager)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    probe().optionsAction()->trigger();
    trace.clear();
    // The error code travels unchanged to the session manager, which is why -7 appears in the
    // first step of the trace. The open settings window gets no logout step on this path, yet it
    // must still be closed.
    emit probe().commMgr()->signal_LogoutByError(-7);
    EXPECT_EQ(trace, (QStringList{"SessionMgr::slot_Logout(-7)", "DialMgr::slot_Logout", "ChatMgr::slot_Logout",
                                  "ContactMgr::slot_Logout", "HistoryMgr::slot_Logout",
                                  "MainFrame::slot_LogoutOperation"}));
    EXPECT_EQ(probe().settingsWnd(), nullptr);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().loginMgr());
}

// The logic layer reports a lost service channel while the user is signed
// in: the window must not stay signed in on a dead session.
TEST_F(SequenceTest, ServiceChannelLostWhileSignedInLogsOutAndRelogins)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    ASSERT_EQ(frame->windowTitle(), QStringLiteral("OXU - Alice(alice)"));
    trace.clear();
    StructFriendInfo none;
    // Calls the manager's own entry point instead of emitting its signal, so its translation of
    // the result is covered too: -10 while signed in becomes an error logout with code -900. The
    // call itself still returns 0.
    EXPECT_EQ(probe().commMgr()->OnLogined(-10, &none), 0);
    EXPECT_EQ(trace, (QStringList{"SessionMgr::slot_Logout(-900)", "DialMgr::slot_Logout", "ChatMgr::slot_Logout",
                                  "ContactMgr::slot_Logout", "HistoryMgr::slot_Logout",
                                  "MainFrame::slot_LogoutOperation"}));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_EQ(probe().pages()->currentWidget(), probe().loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    // Asserted, not merely expected, because the next line dereferences the timer.
    ASSERT_NE(probe().loginMgr()->reloginTimer(), nullptr);
    EXPECT_TRUE(probe().loginMgr()->reloginTimer()->isActive());
    // Stopped so that no new sign-in attempt can fire during the rest of the test.
    probe().loginMgr()->reloginTimer()->stop();
}

TEST_F(SequenceTest, QuitAsksUnlessTheUserChoseNotTo)
{
    // Signed out, no account entry: the global key.
    probe().quitAction()->trigger();
    EXPECT_TRUE(probe().quitBox()->isVisible());
    EXPECT_EQ(probe().quitBox()->Text(), QStringLiteral("Would you like to quit OXU?"));
    EXPECT_EQ(sounds, QStringList{"sound/error.wav"});
    EXPECT_EQ(quits, 0);
    // Ticking the choice stores 2 under the global key but does not quit; the quit comes with the
    // OK signal below.
    emit probe().quitBox()->CheckConfig(2);
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("QuitMsg")).toInt(), 2);
    emit probe().quitBox()->OKBtnClickedSignal();
    // Quitting uses a shorter list in another order than the logout action: chat, dial and
    // session, then the communication manager. The contact, history and frame steps are not part
    // of it.
    EXPECT_EQ(trace, (QStringList{"ChatMgr::slot_Logout", "DialMgr::slot_Logout", "SessionMgr::slot_Logout(0)",
                                  "CommMgr::slot_DoLogout", "quit"}));
    // The fixture's handler counts quits and does not end the program, so the same frame can be
    // signed in again below.
    EXPECT_EQ(quits, 1);

    // Signed in: the account's own key, seeded with 0, asks again.
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    probe().quitBox()->hide();
    probe().quitAction()->trigger();
    EXPECT_TRUE(probe().quitBox()->isVisible());
    EXPECT_EQ(quits, 1);
    emit probe().quitBox()->CheckConfig(2);
    // The two keys are independent: the global 2 stored earlier did not silence the question for
    // alice, and her own answer goes under her account's prefix.
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("alice/QuitMsg")).toInt(), 2);
    probe().quitBox()->hide();
    trace.clear();
    probe().quitAction()->trigger();
    // With 2 stored for the account, the same action skips the box and quits directly, taking the
    // counter from 1 to 2.
    EXPECT_FALSE(probe().quitBox()->isVisible());
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(trace.last(), QStringLiteral("quit"));
}

// After the event loop: a client the updater told to quit (or "update now")
// is still signed in and signs out as the quit action does; one that quit
// through the action only has the logic layer stopped. Either way once.
TEST_F(SequenceTest, ShutDownAfterTheLoopSignsOutOnlyWhatIsStillSignedIn)
{
    // The sign-out steps shared by both halves of the test. They differ in what follows: the
    // unloading alone, or "quit" and then the unloading.
    const QStringList signOut{"ChatMgr::slot_Logout", "DialMgr::slot_Logout", "SessionMgr::slot_Logout(0)",
                              "CommMgr::slot_DoLogout"};
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    trace.clear();
    frame->ShutDown();
    EXPECT_EQ(trace, signOut + QStringList({"CommMgr::UnloadLogicLayer"}));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    // A repeated call must add nothing: the trace stays at the four sign-out steps plus the
    // unloading, five entries.
    frame->ShutDown();
    EXPECT_EQ(trace.size(), signOut.size() + 1);

    // A new window whose user quit through the action.
    frame = std::make_unique<MainFrame>();
    // The fixture's handler and trace belonged to the replaced frame, so the new one needs its own
    // before it signs in or quits.
    frame->SetQuitHandler([this] { ++quits; });
    frame->SetCallTrace([this](const QString& step) { trace << step; });
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // The value 2 suppresses the question, so the trigger below quits at once without a box to
    // answer.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/QuitMsg"), 2);
    trace.clear();
    probe().quitAction()->trigger();
    frame->ShutDown();
    // The sign-out steps appear once, before "quit". ShutDown finds the user already signed out
    // and adds the unloading alone.
    EXPECT_EQ(trace, signOut + QStringList({"quit", "CommMgr::UnloadLogicLayer"}));
}

TEST_F(SequenceTest, TheCallRulesGrowTheWindowOnlyWhileTheyShow)
{
    // A hidden panel reaches the window's layout through a chain of layout
    // requests, one per widget level.
    auto settle = [] {
        // The null receiver covers all objects, while the event type limits delivery to layout
        // requests. Five passes give a request time to climb from the panel to the window.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    QMouseEvent left(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    emit probe().switcher(MainFrame::SwitchDial)->MouseReleased(&left);
    ASSERT_EQ(probe().pages()->currentWidget(), probe().dialMgr());
    settle();
    // Measured after settling; a layout still pending from the page change would otherwise alter
    // the size later and spoil the comparison.
    const QSize before = frame->size();
    // Two rounds, both compared with the same starting size, catch a window that grows a little
    // more every time the rules are shown and hidden.
    for (int round = 0; round < 2; ++round) {
        probe().dialMgr()->rulesButton()->click();
        settle();
        ASSERT_TRUE(probe().dialMgr()->rulesPanel()->isVisible());
        // The rules show whole and every other row of the page keeps the
        // room it needs: the window grows when it had not that room (how
        // much it had depends on the fonts of the pages).
        EXPECT_EQ(probe().dialMgr()->rulesPanel()->height(), 100);
        EXPECT_GE(probe().dialMgr()->height(), probe().dialMgr()->minimumSizeHint().height())
            << "the rules need more room than the window had";
        EXPECT_GE(frame->height(), before.height());
        probe().dialMgr()->rulesButton()->click();
        settle();
        EXPECT_EQ(frame->size(), before) << round;
    }
}

TEST_F(SequenceTest, CloseOnlyHidesTheWindow)
{
    // Both stored values are tried, because the choice about the hint must not change what closing
    // does.
    for (int showHide : {2, 0}) {
        // The "None" prefix takes the place of the account name here, as nobody is signed in.
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("None/ShowHideMsg"), showHide);
        frame->showNormal();
        QCloseEvent close;
        // Sent directly, so the handler has finished when the call returns. A close event starts
        // out accepted; finding it refused proves that the frame stopped the close.
        QCoreApplication::sendEvent(frame.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        // Without a tray the window stays reachable from the task bar.
        EXPECT_TRUE(!frame->isVisible() || frame->isMinimized()) << showHide;
    }
    emit probe().trayIcon()->messageClicked();
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("None/ShowHideMsg")).toInt(), 0);
}

TEST_F(SequenceTest, OtherProgramsFindTheWindowByItsTitle)
{
    EXPECT_EQ(probe().windowBus()->Title(), QStringLiteral("OXU"));
    frame->hide();
    ASSERT_TRUE(platform::PostWindowMessage(QStringLiteral("OXU"), 24, 1002, 0));
    // The message arrives through the event loop, so the loop is run in up to 100 passes of at
    // most about 20 ms, roughly two seconds in total. It ends as soon as the window shows.
    for (int i = 0; i < 100 && !frame->isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(frame->isVisible());
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // The bus title follows the window title, so another program has to look for the new text
    // after a sign-in and for the plain one again after the logout.
    EXPECT_EQ(probe().windowBus()->Title(), QStringLiteral("OXU - Alice(alice)"));
    probe().logoutAction()->trigger();
    EXPECT_EQ(probe().windowBus()->Title(), QStringLiteral("OXU"));
}

TEST_F(SequenceTest, NativeMessages)
{
    struct Row
    {
        quint32 msg;
        quintptr wParam;
        bool shows;
    };
    // Both values have to match: 24 shows the window with 1002 but not with 1001, and 1002 does
    // nothing with message 25. The second pair, 0x0312 with 1000, is likewise tested against a
    // neighbouring value.
    const Row rows[] = {{24, 1002, true}, {24, 1001, false}, {25, 1002, false}, {0x0312, 1000, true},
                        {0x0312, 999, false}};
    for (const Row& row : rows) {
        frame->hide();
        // The result is false even for the rows that show the window, so the frame reacts to a
        // message without claiming it as handled.
        EXPECT_FALSE(frame->OnNativeMessage(row.msg, row.wParam, 0));
        EXPECT_EQ(frame->isVisible(), row.shows) << row.msg << "/" << row.wParam;
    }
    // A minimised window is restored.
    frame->showMinimized();
    frame->OnNativeMessage(24, 1002, 0);
    EXPECT_FALSE(frame->isMinimized());
}

} // namespace
