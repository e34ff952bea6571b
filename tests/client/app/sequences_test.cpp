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
#include "client/calls/sessionmgr.h"
#include "client/shell/updatecheck.h"
#include "platform/windowbus.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/settings/settingswnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QStackedLayout>

namespace {

using SequenceTest = MainFrameTest;

const QString kRes = QStringLiteral(":/MainFrame/Resources/");

TEST_F(SequenceTest, BuiltSignedOutAndShownAtOnceWithoutATray)
{
    // 250 by 600 unless a page needs more room.
    EXPECT_EQ(frame->width(), qMax(250, frame->minimumSizeHint().width()));
    EXPECT_EQ(frame->height(), qMax(600, frame->minimumSizeHint().height()));
    EXPECT_EQ(frame->y(), 80);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_EQ(frame->trayIcon()->toolTip(), QStringLiteral("OXU, Offline"));
    EXPECT_EQ(frame->trayPicture(), kRes + "logo_gray.png");
    EXPECT_FALSE(frame->logoutAction()->isEnabled());
    EXPECT_FALSE(frame->statusMenuAction()->isEnabled());
    EXPECT_FALSE(frame->stateBtn()->isVisibleTo(frame.get()));
    for (int i = 0; i < MainFrame::kSwitcherCount; ++i)
        EXPECT_FALSE(frame->switcher(i)->isVisibleTo(frame.get()));
    // Offscreen there is no tray, so the window does not wait for the
    // update check.
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(SequenceTest, UpdateCheckOutcomes)
{
    frame->hide();
    emit frame->updateCheck()->signal_CheckFailed();
    EXPECT_TRUE(frame->isVisible());
    frame->hide();
    emit frame->updateCheck()->signal_UpToDate(true);
    EXPECT_TRUE(frame->isVisible());

    emit frame->updateCheck()->signal_UpdateFound(QList<RecipeEntry>{RecipeEntry{"Oxu", "2", "."}});
    MessageWindow* box = MessageWindow::Instance();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->Text().left(11), QStringLiteral("Attention :"));
    EXPECT_EQ(quits, 0);
    emit box->OKBtnClickedSignal();
    EXPECT_EQ(quits, 1);
    // The update quits without logging any manager out.
    EXPECT_TRUE(trace.isEmpty());
}

TEST_F(SequenceTest, SignInShowsTheUserAndOpensTheMediaLater)
{
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/Language"), QStringLiteral("oxu_TR"));
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"), 5, 2);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->contactMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU - Alice(alice)"));
    EXPECT_EQ(frame->trayIcon()->toolTip(), QStringLiteral("OXU Alice(alice)"));
    EXPECT_EQ(frame->stateBtn()->text(), QStringLiteral("Alice (Busy)"));
    EXPECT_EQ(frame->trayPicture(), kRes + "logo_busy.png");
    EXPECT_TRUE(frame->presenceAction(2)->isChecked());
    EXPECT_TRUE(frame->logoutAction()->isEnabled());
    EXPECT_TRUE(frame->statusMenuAction()->isEnabled());
    EXPECT_TRUE(frame->languageActions().at(1)->isChecked());
    for (int i = 0; i < MainFrame::kSwitcherCount; ++i)
        EXPECT_EQ(frame->switcher(i)->isVisibleTo(frame.get()), i != MainFrame::SwitchSession) << i;
    EXPECT_EQ(frame->switcherPicture(MainFrame::SwitchContact), kRes + "mainbar/contact_cur.png");
    EXPECT_FALSE(frame->mediaControl()->isOpen());
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_TRUE(frame->mediaControl()->isOpen());
}

TEST_F(SequenceTest, FailedSignInChangesNothing)
{
    emit frame->commMgr()->signal_OnLogined(-3, StructFriendInfo());
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_EQ(frame->pages()->currentWidget(), frame->loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_FALSE(frame->logoutAction()->isEnabled());
    EXPECT_FALSE(frame->mediaControl()->isOpen());
}

TEST_F(SequenceTest, SessionReturnsToThePageBeforeIt)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->hide();
    frame->pages()->setCurrentWidget(frame->dialMgr());
    CFriendInfoArray callee;
    callee.Add(Person(9, QStringLiteral("bob"), QStringLiteral("Bob"), 1));
    emit frame->contactMgr()->signal_StartCall(callee);
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 3);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->sessionMgr());
    EXPECT_TRUE(frame->switcher(MainFrame::SwitchSession)->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->switcherPicture(MainFrame::SwitchSession), kRes + "mainbar/call_cur.png");
    EXPECT_TRUE(frame->isVisible());

    frame->sessionMgr()->hangupButton()->click();
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->dialMgr());
    EXPECT_FALSE(frame->switcher(MainFrame::SwitchSession)->isVisibleTo(frame.get()));

    // Started from the session page itself: ends on the contact page.
    frame->pages()->setCurrentWidget(frame->sessionMgr());
    emit frame->dialMgr()->signal_CallCertainPhone(callee);
    frame->sessionMgr()->hangupButton()->click();
    EXPECT_EQ(frame->pages()->currentWidget(), frame->contactMgr());
}

TEST_F(SequenceTest, SessionEndWhileSignedOutChangesNothing)
{
    frame->pages()->setCurrentWidget(frame->dialMgr());
    emit frame->sessionMgr()->signal_EndSession();
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->dialMgr());
}

TEST_F(SequenceTest, UserLogoutRunsTheManagersInOrder)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->optionsAction()->trigger();
    frame->modifyProfileAction()->trigger();
    frame->aboutAction()->trigger();
    frame->hide();
    trace.clear();
    frame->logoutAction()->trigger();
    EXPECT_EQ(trace, (QStringList{"SessionMgr::slot_Logout(0)", "DialMgr::slot_Logout", "ChatMgr::slot_Logout",
                                  "ContactMgr::slot_Logout", "HistoryMgr::slot_Logout", "CommMgr::slot_DoLogout",
                                  "SettingsWnd::slot_Logout", "ProfileWnd::slot_Logout",
                                  "MainFrame::slot_LogoutOperation"}));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_EQ(frame->settingsWnd(), nullptr);
    EXPECT_EQ(frame->profileWnd(), nullptr);
    EXPECT_EQ(frame->aboutWnd(), nullptr);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->loginMgr());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU"));
    EXPECT_EQ(frame->trayPicture(), kRes + "logo_gray.png");
    EXPECT_FALSE(frame->logoutAction()->isEnabled());
    EXPECT_FALSE(frame->mediaControl()->isOpen());
    // Hidden in the tray, it comes back minimised.
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMinimized());
    // Reopening creates a fresh window.
    frame->optionsAction()->trigger();
    EXPECT_NE(frame->settingsWnd(), nullptr);
}

TEST_F(SequenceTest, ErrorLogoutSkipsTheCommunicationManager)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->optionsAction()->trigger();
    trace.clear();
    emit frame->commMgr()->signal_LogoutByError(-7);
    EXPECT_EQ(trace, (QStringList{"SessionMgr::slot_Logout(-7)", "DialMgr::slot_Logout", "ChatMgr::slot_Logout",
                                  "ContactMgr::slot_Logout", "HistoryMgr::slot_Logout",
                                  "MainFrame::slot_LogoutOperation"}));
    EXPECT_EQ(frame->settingsWnd(), nullptr);
    EXPECT_EQ(frame->pages()->currentWidget(), frame->loginMgr());
}

TEST_F(SequenceTest, QuitAsksUnlessTheUserChoseNotTo)
{
    // Signed out, no account entry: the global key.
    frame->quitAction()->trigger();
    EXPECT_TRUE(frame->quitBox()->isVisible());
    EXPECT_EQ(frame->quitBox()->Text(), QStringLiteral("Would you like to quit OXU?"));
    EXPECT_EQ(sounds, QStringList{"sound/error.wav"});
    EXPECT_EQ(quits, 0);
    emit frame->quitBox()->CheckConfig(2);
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("QuitMsg")).toInt(), 2);
    emit frame->quitBox()->OKBtnClickedSignal();
    EXPECT_EQ(trace, (QStringList{"ChatMgr::slot_Logout", "DialMgr::slot_Logout", "SessionMgr::slot_Logout(0)",
                                  "CommMgr::slot_DoLogout", "quit"}));
    EXPECT_EQ(quits, 1);

    // Signed in: the account's own key, seeded with 0, asks again.
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->quitBox()->hide();
    frame->quitAction()->trigger();
    EXPECT_TRUE(frame->quitBox()->isVisible());
    EXPECT_EQ(quits, 1);
    emit frame->quitBox()->CheckConfig(2);
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("alice/QuitMsg")).toInt(), 2);
    frame->quitBox()->hide();
    trace.clear();
    frame->quitAction()->trigger();
    EXPECT_FALSE(frame->quitBox()->isVisible());
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(trace.last(), QStringLiteral("quit"));
}

TEST_F(SequenceTest, CloseOnlyHidesTheWindow)
{
    for (int showHide : {2, 0}) {
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("None/ShowHideMsg"), showHide);
        frame->showNormal();
        QCloseEvent close;
        QCoreApplication::sendEvent(frame.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        // Without a tray the window stays reachable from the task bar.
        EXPECT_TRUE(!frame->isVisible() || frame->isMinimized()) << showHide;
    }
    emit frame->trayIcon()->messageClicked();
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("None/ShowHideMsg")).toInt(), 0);
}

TEST_F(SequenceTest, OtherProgramsFindTheWindowByItsTitle)
{
    EXPECT_EQ(frame->windowBus()->Title(), QStringLiteral("OXU"));
    frame->hide();
    ASSERT_TRUE(platform::PostWindowMessage(QStringLiteral("OXU"), 24, 1002, 0));
    for (int i = 0; i < 100 && !frame->isVisible(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(frame->isVisible());
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    EXPECT_EQ(frame->windowBus()->Title(), QStringLiteral("OXU - Alice(alice)"));
    frame->logoutAction()->trigger();
    EXPECT_EQ(frame->windowBus()->Title(), QStringLiteral("OXU"));
}

TEST_F(SequenceTest, NativeMessages)
{
    struct Row
    {
        quint32 msg;
        quintptr wParam;
        bool shows;
    };
    const Row rows[] = {{24, 1002, true}, {24, 1001, false}, {25, 1002, false}, {0x0312, 1000, true},
                        {0x0312, 999, false}};
    for (const Row& row : rows) {
        frame->hide();
        EXPECT_FALSE(frame->OnNativeMessage(row.msg, row.wParam, 0));
        EXPECT_EQ(frame->isVisible(), row.shows) << row.msg << "/" << row.wParam;
    }
    // A minimised window is restored.
    frame->showMinimized();
    frame->OnNativeMessage(24, 1002, 0);
    EXPECT_FALSE(frame->isMinimized());
}

} // namespace
