// The server address that the Network page saves is the one the next
// sign-in connects to: a real communication manager, bound to the built
// logic layer and core-logic library, signs in against the local service,
// which listens on a loopback address of this test's own while the address
// stored before points where nothing listens. Both forms of the key are
// covered: the global one (an account that never signed in on this machine)
// and the account's own (after its first sign-in).
#include "client/bridge/commmgr.h"
#include "client/settings/pagenetwork.h"
#include "client/settings/settingswnd.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "tests/client/bridge/live/liveprogramfolder.h"
#include "tests/client/bridge/live/liveservice.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

const char kServiceAddress[] = "127.0.0.47";
// Nothing listens here.
const char kStaleAddress[] = "127.0.0.46";
const char kAccount[] = "47001";
const char kPassword[] = "net-47001";

const char kSeed[] = R"({
  "accounts": [ {"login": "47001", "password": "net-47001", "nickname": "Netta"} ]
})";

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

GlobalSettings* Settings()
{
    return Pentagon::GetGlobalSettings();
}

class SettingsSignInLiveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new LiveProgramFolder;
        ASSERT_TRUE(s_folder->IsValid()) << "no program folder with the built libraries";
        setenv("OXU_PROGRAM_DIR", s_folder->Path().toLocal8Bit().constData(), 1);
        InitGlobalSettingsDefaults();
        s_service = new LiveService(QString::fromLatin1(kServiceAddress), QByteArray(kSeed));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
        s_mgr = new CommMgr;
    }

    static void TearDownTestSuite()
    {
        if (s_mgr) {
            s_mgr->slot_DoLogout();
            s_mgr->UnloadLogicLayer();
        }
        delete s_mgr;
        s_mgr = nullptr;
        if (s_service) {
            EXPECT_EQ(s_service->Stop(), 0) << s_service->Output().toStdString();
        }
        delete s_service;
        s_service = nullptr;
        delete s_folder;
        s_folder = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_mgr, nullptr);
        ASSERT_NE(s_mgr->GetCallObject(), nullptr) << "the logic layer was not bound";
        m_login = QObject::connect(s_mgr, &CommMgr::signal_OnLogined,
                                   [this](int result, StructFriendInfo) { results.push_back(result); });
    }

    void TearDown() override
    {
        QObject::disconnect(m_login);
        if (HasFailure()) {
            QFile log(s_folder->FilePath(QStringLiteral("debuginfo/CommonLog.log")));
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "--- CommonLog.log (end)\n%s\n", log.readAll().right(4000).constData());
        }
    }

    // What the settings window shows on its Network page when opened from
    // the login page for the account, and saving it with `address` shown.
    static QString OpenNetworkPageAndSave(const QString& address)
    {
        Pentagon::GetCurrentUser()->SetAccount(QString::fromLatin1(kAccount));
        SettingsWnd window;
        window.showPage(SettingsWnd::Network);
        const QString shown = window.pageNetwork()->serverAddress();
        // The edit is display-only for the user; the test puts the address in
        // as a load does.
        window.pageNetwork()->serverAddressEdit()->setText(address);
        window.saveButton()->click();
        return shown;
    }

    bool SignIn()
    {
        results.clear();
        s_mgr->slot_DoLogin(QString::fromLatin1(kAccount), QString::fromLatin1(kPassword), 3);
        return PumpUntil([&] { return !results.empty(); }, 30000) && results.front() == 0
            && PumpUntil([&] { return s_service->Admin(QStringLiteral("online 47001")) == QLatin1String("yes"); },
                         10000);
    }

    void SignOut()
    {
        s_mgr->slot_DoLogout();
        PumpUntil([&] { return s_service->Admin(QStringLiteral("online 47001")) == QLatin1String("no"); }, 10000);
    }

    static LiveProgramFolder* s_folder;
    static LiveService* s_service;
    static CommMgr* s_mgr;

    std::vector<int> results;
    QMetaObject::Connection m_login;
};

LiveProgramFolder* SettingsSignInLiveTest::s_folder = nullptr;
LiveService* SettingsSignInLiveTest::s_service = nullptr;
CommMgr* SettingsSignInLiveTest::s_mgr = nullptr;

TEST_F(SettingsSignInLiveTest, TheSavedAddressIsTheOneTheNextSignInUses)
{
    const QString service = QString::fromLatin1(kServiceAddress);
    const QString stale = QString::fromLatin1(kStaleAddress);
    const QString account = QString::fromLatin1(kAccount);

    // Never signed in here: the page shows and saves the global key.
    Settings()->SetValue(QStringLiteral("ServerAddress"), stale);
    ASSERT_FALSE(Settings()->Contains(account));
    EXPECT_EQ(OpenNetworkPageAndSave(service), stale);
    EXPECT_EQ(Settings()->GetValue(QStringLiteral("ServerAddress")).toString(), service);
    ASSERT_TRUE(SignIn()) << ::testing::PrintToString(results) << " " << s_service->Output().toStdString();
    EXPECT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
    // The sign-in made the account's own copy of the key.
    EXPECT_TRUE(Settings()->Contains(account));
    EXPECT_EQ(Settings()->GetValue(account + QStringLiteral("/ServerAddress")).toString(), service);
    SignOut();

    // Signed in before: the account's key is the one shown, saved and used;
    // the global key is left alone.
    Settings()->SetValue(account + QStringLiteral("/ServerAddress"), stale);
    Settings()->SetValue(QStringLiteral("ServerAddress"), stale);
    EXPECT_EQ(OpenNetworkPageAndSave(service), stale);
    EXPECT_EQ(Settings()->GetValue(account + QStringLiteral("/ServerAddress")).toString(), service);
    EXPECT_EQ(Settings()->GetValue(QStringLiteral("ServerAddress")).toString(), stale);
    ASSERT_TRUE(SignIn()) << ::testing::PrintToString(results) << " " << s_service->Output().toStdString();
    SignOut();
}

} // namespace
