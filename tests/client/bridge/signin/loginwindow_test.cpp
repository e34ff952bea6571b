/*
 * Drives the login window through typed keys, button clicks and direct slot calls, with no server
 * behind it. A login request leaves as signal_Login, caught by a signal spy, and the test plays
 * the answer by calling slot_OnLogined with a result code. That code decides what follows:
 * success, an error box, a step towards the lock, or the countdown to a new login. The failure
 * count and the countdown are read through static functions of LoginMgr, and the signed-in user
 * comes from Pentagon, so a test sets up the user it relies on.
 */
#include "tests/client/bridge/signin/signintestsupport.h"

#include "client/shell/currentuserinfo.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/bridge/verificationpicture.h"
#include "client/bridge/staticcheckbox.h"
#include "client/shell/widgets/vkeyboard.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace {
// Ends without a space because the untranslated label joins its pieces directly, as in
// "interval35seconds".
const QString kRetry = QStringLiteral("Network connection has disconnected abnormally. Retry interval");

// Stands in for one timeout of the relogin timer, so no test waits real seconds. The slot is found
// by name, and the assertion catches a name that no longer matches. Window and test share a
// thread, so the slot has finished when this returns.
void Tick(LoginMgr* login)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(login, "slot_RetryLoginAction"));
}
} // namespace

using LoginWindowTest = SignInTest;

TEST_F(LoginWindowTest, OnlyDigitsAndBothFieldsEnableLogin)
{
    NewWindow();
    QLineEdit* account = login->accountBox()->lineEdit();
    // The letter and the dash are dropped and typing stops at nine digits: of the twelve digits
    // typed, the last three, 012, are lost.
    QTest::keyClicks(account, QStringLiteral("12a-3456789012"));
    EXPECT_EQ(account->text(), QStringLiteral("123456789"));
    EXPECT_FALSE(login->loginButton()->isEnabled());
    QSignalSpy logins(login.get(), SIGNAL(signal_Login(QString,QString,int)));
    // Enter must not get round the disabled button while the password is still empty.
    QTest::keyClick(account, Qt::Key_Return);
    EXPECT_EQ(logins.count(), 0);
    // Ten digits are typed and the tenth is refused, the same limit of nine as for the account.
    QTest::keyClicks(login->passwordEdit(), QStringLiteral("0123456789"));
    EXPECT_EQ(login->passwordEdit()->text(), QStringLiteral("012345678"));
    EXPECT_TRUE(login->loginButton()->isEnabled());
    login->loginButton()->click();
    ASSERT_EQ(logins.count(), 1);
    EXPECT_EQ(logins.at(0).at(0).toString(), QStringLiteral("123456789"));
    // The arguments are account, password and state; 3 is the state that a new window's menu
    // stands on.
    EXPECT_EQ(logins.at(0).at(2).toInt(), 3);
    EXPECT_TRUE(login->isLoggingIn());
}

TEST_F(LoginWindowTest, ThreeWrongPasswordsLockBehindTheVerificationDialog)
{
    NewWindow();
    login->accountBox()->setEditText(QStringLiteral("1001"));
    login->passwordEdit()->setText(QStringLiteral("bad"));
    QSignalSpy logins(login.get(), SIGNAL(signal_Login(QString,QString,int)));

    // -16 is a wrong password and -15 a wrong user name. The count of wrong passwords runs 1, 2,
    // 2, 3: the -15 neither adds to it nor clears it, so the lock comes with the fourth answer.
    const int results[] = {-16, -16, -15, -16};
    QStringList boxes;
    for (int result : results) {
        login->loginButton()->click();
        login->slot_OnLogined(result, StructFriendInfo());
        // Taken after every answer, so each entry belongs to one result. The last is empty because
        // the third wrong password opens the verification dialog instead of a box.
        boxes << TakeBoxText();
    }
    EXPECT_EQ(logins.count(), 4);
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("Password is wrong, please check your input."),
                                  QStringLiteral("Password is wrong, please check your input."),
                                  QStringLiteral("Username is wrong, please check your input."), QString()}));
    // One sound for each of the three boxes; the answer that locks plays none.
    EXPECT_EQ(sounds, QStringList(3, QStringLiteral("sound/error.wav")));
    ASSERT_NE(login->verificationDialog(), nullptr);
    EXPECT_TRUE(login->verificationDialog()->isVisible());
    EXPECT_TRUE(login->isLocked());
    // The count starts again as soon as the lock is set, so after unlocking three more wrong
    // passwords are needed to lock again.
    EXPECT_EQ(LoginMgr::failureCount(), 0);

    // Locked: Login and Enter only bring the dialog back, with a new code.
    login->verificationDialog()->hide();
    login->loginButton()->click();
    QTest::keyClick(login->passwordEdit(), Qt::Key_Return);
    EXPECT_EQ(logins.count(), 4);
    EXPECT_TRUE(login->verificationDialog()->isVisible());

    // The right code unlocks; the next Login goes out.
    login->verificationDialog()->input()->setText(login->verificationDialog()->picture()->code());
    // The input was filled from the picture's own code, so the check succeeds without anyone
    // reading the image.
    login->verificationDialog()->slot_Verification();
    EXPECT_FALSE(login->isLocked());
    login->loginButton()->click();
    EXPECT_EQ(logins.count(), 5);
}

TEST_F(LoginWindowTest, SuccessResetsTheWrongPasswordCount)
{
    NewWindow();
    login->slot_OnLogined(-16, StructFriendInfo());
    login->slot_OnLogined(-16, StructFriendInfo());
    EXPECT_EQ(LoginMgr::failureCount(), 2);
    login->slot_OnLogined(0, Person(QStringLiteral("1001"), QStringLiteral("Ann")));
    EXPECT_EQ(LoginMgr::failureCount(), 0);
    // This is the third wrong password in all but the first since the success. Had the count
    // stayed at 2, the window would lock here.
    login->slot_OnLogined(-16, StructFriendInfo());
    EXPECT_FALSE(login->isLocked());
}

TEST_F(LoginWindowTest, OtherResultsShowTheirBoxes)
{
    NewWindow();
    // 12 and -30 share a general text with the code put in front, while -44 has a text of its own
    // and shows no code.
    const struct
    {
        int result;
        const char* text;
    } rows[] = {
        {12, "12: Unexpected error, please contact your network administrator."},
        {-30, "-30: Unexpected error, please contact your network administrator."},
        {-44, "Sorry, you have retried six times. Your account will be banned in ten minutes. We are very sorry "
              "for the inconvenience."},
    };
    for (const auto& row : rows) {
        login->slot_OnLogined(row.result, StructFriendInfo());
        EXPECT_EQ(TakeBoxText(), QString::fromLatin1(row.text)) << row.result;
    }
}

// The countdown is made of pieces; each language's translation gives them
// the spaces it needs.
TEST_F(LoginWindowTest, TheReloginCountdownReadsWellInEachLanguage)
{
    struct Case
    {
        const char* file;
        const char* expected;
    };
    const Case cases[] = {
        {"oxu_EN.qm", "The network connection was lost. Signing in again in 35 seconds"},
        {"oxu_ZH.qm", "网络连接异常断开。重试间隔35秒"},
        {"oxu_TR.qm", "網路連線異常中斷。重試間隔35秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QTranslator translator;
        // Stops the test at once if the file cannot be loaded, as the label would then appear
        // untranslated and the comparison would mislead.
        ASSERT_TRUE(translator.load(QStringLiteral(OXU_TEST_LANG_DIR "/") + QLatin1String(c.file)));
        // Must come before NewWindow so that the window is built with this language in place.
        QCoreApplication::installTranslator(&translator);
        NewWindow();
        login->slot_OnLogined(-10, StructFriendInfo());
        EXPECT_EQ(login->retryMessage()->text(), QString::fromUtf8(c.expected));
        // Ends the countdown before the next language, whose new window is again expected to start
        // at 35.
        ASSERT_TRUE(QMetaObject::invokeMethod(login.get(), "slot_CancelRetryLogin"));
        QCoreApplication::removeTranslator(&translator);
    }
}

TEST_F(LoginWindowTest, ReloginCountsDownAndLogsInWithTheStateBeforeTheBreak)
{
    NewWindow();
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("1001"));
    // 2 differs from the 3 of a new window's menu, so the state sent at the end shows where it was
    // taken from.
    Pentagon::GetCurrentUser()->SetPresence(2);
    Pentagon::GetCurrentUser()->SetPassword(QStringLiteral("session"));
    // The password was not remembered, so the form no longer holds it.
    login->accountBox()->setEditText(QStringLiteral("1001"));
    login->passwordEdit()->clear();
    QSignalSpy logins(login.get(), SIGNAL(signal_Login(QString,QString,int)));

    // -10 reports the broken connection: the retry panel takes the place of the Login button and
    // the password field is disabled while the countdown runs.
    login->slot_OnLogined(-10, StructFriendInfo());
    EXPECT_FALSE(login->retryPanel()->isHidden());
    EXPECT_TRUE(login->loginButton()->isHidden());
    EXPECT_FALSE(login->passwordEdit()->isEnabled());
    EXPECT_TRUE(login->reloginTimer()->isActive());
    // In milliseconds, so one tick takes one second off the label.
    EXPECT_EQ(login->reloginTimer()->interval(), 1000);
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("35seconds"));

    Tick(login.get());
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("34seconds"));
    // A language change rewrites the label in its other form until the next tick.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(login.get(), &change);
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("34 : seconds"));
    // From 34, 32 ticks lead to 2, the last value with the plural; 1 and 0 are both shown with
    // "second".
    for (int i = 0; i < 32; ++i)
        Tick(login.get());
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("2seconds"));
    Tick(login.get());
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("1second"));
    Tick(login.get());
    EXPECT_EQ(login->retryMessage()->text(), kRetry + QStringLiteral("0second"));
    // Reaching 0 sends nothing yet; it takes one more tick, the 36th in all.
    EXPECT_EQ(logins.count(), 0);

    // The tick after 0 logs in, with the state the hub kept.
    login->stateMenu()->actions().at(0)->trigger();
    Tick(login.get());
    ASSERT_EQ(logins.count(), 1);
    EXPECT_EQ(logins.at(0).at(0).toString(), QStringLiteral("1001"));
    EXPECT_EQ(logins.at(0).at(1).toString(), QStringLiteral("session"));
    // Still 2, although another menu entry was triggered just before the last tick. Account and
    // password match the user kept from before the break, not the emptied password field.
    EXPECT_EQ(logins.at(0).at(2).toInt(), 2);
    EXPECT_FALSE(login->reloginTimer()->isActive());
    EXPECT_TRUE(login->retryPanel()->isHidden());
    EXPECT_FALSE(login->isRelogin());
}

TEST_F(LoginWindowTest, ReloginPanelLoginNowAndCancel)
{
    NewWindow();
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("1001"));
    // 4 must not appear in the request below, because it belongs to account 1001 and the form
    // holds 2002.
    Pentagon::GetCurrentUser()->SetPresence(4);
    login->accountBox()->setEditText(QStringLiteral("2002"));
    login->passwordEdit()->setText(QStringLiteral("pw"));
    QSignalSpy logins(login.get(), SIGNAL(signal_Login(QString,QString,int)));

    login->slot_StartReloginProcess();
    // Cancelling gives the form back and stops the timer without sending a request.
    login->retryCancelButton()->click();
    EXPECT_TRUE(login->retryPanel()->isHidden());
    EXPECT_TRUE(login->passwordEdit()->isEnabled());
    EXPECT_FALSE(login->reloginTimer()->isActive());
    EXPECT_EQ(logins.count(), 0);

    // Another account than the broken one: the menu's state goes out.
    login->slot_StartReloginProcess();
    login->retryLoginButton()->click();
    ASSERT_EQ(logins.count(), 1);
    EXPECT_EQ(logins.at(0).at(0).toString(), QStringLiteral("2002"));
    EXPECT_EQ(logins.at(0).at(2).toInt(), 3);
    // Logging in early also puts the countdown back to its full length, so a later break does not
    // go on from a partly used one.
    EXPECT_EQ(LoginMgr::reloginCountdown(), LoginMgr::RELOGIN_SECONDS);
}

TEST_F(LoginWindowTest, CancelWhileLoggingInLogsOut)
{
    NewWindow();
    login->accountBox()->setEditText(QStringLiteral("1001"));
    login->passwordEdit()->setText(QStringLiteral("pw"));
    QSignalSpy logouts(login.get(), SIGNAL(signal_Logout()));
    login->loginButton()->click();
    EXPECT_TRUE(login->isLoggingIn());
    // The window leaves the logging-in state at once, without waiting for an answer to the request
    // it has already sent.
    login->cancelButton()->click();
    EXPECT_EQ(logouts.count(), 1);
    EXPECT_FALSE(login->isLoggingIn());
}

TEST_F(LoginWindowTest, SettingsAndVirtualKeyboard)
{
    NewWindow();
    QSignalSpy settings(login.get(), SIGNAL(signal_OpenSettingDlg(int,QString)));
    // Pressed with no account entered: the signal then carries the word "None" in place of an
    // account. The second press carries the account typed in between.
    login->settingsButton()->click();
    login->accountBox()->setEditText(QStringLiteral("77"));
    login->settingsButton()->click();
    ASSERT_EQ(settings.count(), 2);
    EXPECT_EQ(settings.at(0).at(1).toString(), QStringLiteral("None"));
    EXPECT_EQ(settings.at(1).at(0).toInt(), 1);
    EXPECT_EQ(settings.at(1).at(1).toString(), QStringLiteral("77"));

    // Sends the digits 0 to 9, then 0 and 1, as the on-screen keys would. Only the first nine are
    // kept, so this way in obeys the same limit as the real keyboard.
    for (int digit = 0; digit < 12; ++digit)
        emit login->virtualKeyboard()->signal_CertainBtnClicked(digit % 10);
    EXPECT_EQ(login->passwordEdit()->text(), QStringLiteral("012345678"));
}
