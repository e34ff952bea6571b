// The dial page inside the main window, as a user drives it: signed in, a
// country picked, a number typed, Return pressed; the session manager gets
// the call; the two files hold what they should; a recent call refills the
// entry; sign-out removes the remembered numbers for good.
#include "tests/client/calls/callstestsupport.h"

#include "client/app/mainframe.h"
#include "tests/client/app/mainframeprobe.h"
#include "client/bridge/commmgr.h"
#include "client/bridge/staticcombobox.h"
#include "client/calls/callrecordmenu.h"
#include "client/calls/callrecordmenuitem.h"
#include "client/calls/dialmgr.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessionmgr.h"
#include "client/calls/voipmodulemgr.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "tests/client/calls/fakedarvic/fakedarvicprobe.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>

namespace {

class DialScenarioTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        frame = std::make_unique<MainFrame>();
        frame->SetSoundPlayer([this](const QString& path) { sounds << path; });
        // Phone calls go to the recording stand-in of the IP-call module.
        MainFrameProbe(*frame).sessionMgr()->voipModuleMgr()->setModuleFolder(
            QStringLiteral(OXU_TEST_FAKE_DARVIC_DIR));
        FakeDarvicCommands();
    }
    void TearDown() override
    {
        frame.reset();
        CallsTest::TearDown();
    }
    // What the communication manager leaves behind after a good sign-in.
    void SignInFrame(const QString& account)
    {
        SignIn(account);
        StructFriendInfo me;
        Pentagon::GetCurrentUser()->GetUserInfo(me);
        Pentagon::GetGlobalSettings()->SeedAccountSettings(account);
        emit MainFrameProbe(*frame).commMgr()->signal_OnLogined(0, me);
    }

    std::unique_ptr<MainFrame> frame;
    QStringList sounds;
};

TEST_F(DialScenarioTest, DialFromTheMainWindowAndSignOut)
{
    SignInFrame(QStringLiteral("alice"));
    DialMgr* dial = MainFrameProbe(*frame).dialMgr();
    SessionMgr* session = MainFrameProbe(*frame).sessionMgr();
    const QString numbers = AccountFile("alice", "phonenumbers.txt");
    const QString recent = AccountFile("alice", "recentlyrecords.ini");

    // Pick the United States, type the number, press Return.
    const int us = dial->countryBox()->findText(QStringLiteral("United States(001)"));
    ASSERT_GE(us, 0);
    dial->countryBox()->setCurrentIndex(us);
    QList<CFriendInfoArray> placed;
    QObject::connect(dial, &DialMgr::signal_CallCertainPhone, [&placed](CFriendInfoArray c) { placed << c; });
    QTest::keyClicks(dial->numberEdit(), QStringLiteral("2025550143"));
    QTest::keyClick(dial->numberEdit(), Qt::Key_Return);

    // The session manager took the call to the IP-call module.
    const QStringList commands = FakeDarvicCommands();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands[0].endsWith(QLatin1String("-0012025550143"))) << commands[0].toStdString();
    ASSERT_EQ(placed.size(), 1);
    const CFriendInfoArray& call = placed[0];
    ASSERT_EQ(call.size(), 2u);
    EXPECT_EQ(LoginOf(call[0]), QStringLiteral("0012025550143"));
    EXPECT_EQ(NickOf(call[0]), QString());
    EXPECT_EQ(call[0].nPictureIndex, -911);
    EXPECT_EQ(call[0].globalID.nUnitType, -911);
    EXPECT_EQ(call[0].globalID.nClusterId, -911);
    EXPECT_EQ(call[0].globalID.nUnitID, -911);
    EXPECT_EQ(LoginOf(call[1]), QStringLiteral("alice"));
    EXPECT_TRUE(dial->numberEdit()->text().isEmpty());

    // The files: the sign-in's empty text and the number; one recent call
    // without its country code.
    EXPECT_EQ(ReadText(numbers), QStringLiteral("\n2025550143\n"));
    QSettings ini(recent, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("RecentlyRecords/size")).toInt(), 1);
    EXPECT_EQ(ini.value(QStringLiteral("RecentlyRecords/1/number")).toString(), QStringLiteral("2025550143"));
    EXPECT_EQ(ini.value(QStringLiteral("RecentlyRecords/1/nickname")).toString(), QString());
    const QDateTime date = QDateTime::fromString(ini.value(QStringLiteral("RecentlyRecords/1/date")).toString(),
                                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_TRUE(date.isValid());
    EXPECT_LE(qAbs(date.secsTo(QDateTime::currentDateTime())), 60);

    // The call runs: keys go through the session manager into the call as
    // tone digits, and the page plays no key tone of its own.
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 3);
    session->voipModuleMgr()->OnEvent(110, u"");
    QMouseEvent left = Release(Qt::LeftButton);
    emit dial->keyButton(DialMgr::KeyPound)->MouseReleased(&left);
    emit dial->keyButton(7)->MouseReleased(&left);
    EXPECT_EQ(FakeDarvicCommands(), (QStringList{"-property-dtmf-#-", "-property-dtmf-7-"}));
    EXPECT_TRUE(sounds.isEmpty());
    // Hung up: idle again, and the keys sound.
    emit session->sessionHall()->declineButton()->MouseReleased(&left);
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
    emit dial->keyButton(DialMgr::KeyStar)->MouseReleased(&left);
    EXPECT_EQ(sounds, QStringList{"sound/sound_star.wav"});

    // The recent call refills the entry.
    dial->numberEdit()->clear();
    QAction* first = dial->recentCallsMenu()->actions().first();
    ASSERT_NE(qobject_cast<CallRecordMenuItem*>(first), nullptr);
    first->trigger();
    EXPECT_EQ(dial->numberEdit()->text(), QStringLiteral("2025550143"));

    // Sign-out removes the remembered numbers and keeps the recent calls.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame.get(), "slot_OnTriggeredLogout"));
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 0);
    EXPECT_FALSE(QFile::exists(numbers));
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_EQ(dial->recentCallsMenu()->actions().size(), 3);

    // A later attempt on the signed-out page re-creates nothing.
    QTest::keyClicks(dial->numberEdit(), QStringLiteral("13800138000"));
    QTest::keyClick(dial->numberEdit(), Qt::Key_Return);
    EXPECT_FALSE(QFile::exists(numbers));
    EXPECT_EQ(CallRecordMenu::ReadRecords(recent).size(), 1);
}

} // namespace
