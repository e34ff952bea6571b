// A real communication manager against the running local service: it binds
// the built logic layer from its program folder, signs in through the core
// logic library and the service, and the login chain's signals arrive in
// the order the chain runs; the account's database holds its eleven tables,
// the friend list and the service centre arrive, the broadcast is recorded.
// Refused sign-ins carry the service's codes and leave the client signed
// out. The service runs on a loopback address of this test's own.
#include "client/bridge/commmgr.h"
#include "tests/client/bridge/live/liveprogramfolder.h"
#include "tests/client/bridge/live/liveservice.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kSeed[] = R"({
  "settings": {"broadcast": "Live broadcast 17", "url_base": "http://127.0.0.26:8080/u/"},
  "accounts": [
    {"login": "26001", "password": "alpha-26001", "nickname": "Alice", "groups": ["Work"],
     "balance": 700, "price": 100},
    {"login": "26002", "password": "bravo-26002", "nickname": "Bob"},
    {"login": "26003", "password": "charlie-26003", "nickname": "Carol"},
    {"login": "96000", "password": "centre-96000", "nickname": "Help Desk", "serviceCentre": true}
  ],
  "friends": [ {"owner": "26001", "friend": "26002", "group": 2},
               {"owner": "26001", "friend": "26003"} ]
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

std::string Text(const char16_t* text)
{
    return platform::FromWide(text).toStdString();
}

class SignInLiveTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new LiveProgramFolder;
        ASSERT_TRUE(s_folder->IsValid()) << "no program folder with the built libraries";
        setenv("OXU_PROGRAM_DIR", s_folder->Path().toLocal8Bit().constData(), 1);
        InitGlobalSettingsDefaults();
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("ServerAddress"), QStringLiteral("127.0.0.26"));
        s_service = new LiveService(QStringLiteral("127.0.0.26"), QByteArray(kSeed));
        ASSERT_TRUE(s_service->Start()) << s_service->Output().toStdString();
        // One manager for the whole run: the logic layer is bound once per
        // process, as in the client.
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
        unsetenv("OXU_PROGRAM_DIR");
    }

    void SetUp() override
    {
        ASSERT_NE(s_mgr, nullptr);
        ASSERT_NE(s_mgr->GetCallObject(), nullptr) << "the logic layer was not bound";
        Record();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            // The logic layer's and the client's log tell where it stopped.
            QFile log(s_folder->FilePath(QStringLiteral("debuginfo/CommonLog.log")));
            if (log.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "--- CommonLog.log (end)\n%s\n", log.readAll().right(6000).constData());
        }
        // Signed out only once the session's first answers are in, so that
        // every test starts from a settled session; an earlier sign-out has
        // a test of its own below.
        if (Seen("Logined(0)"))
            PumpUntil([&] { return SeenPrefix("Balance("); }, 20000);
        s_mgr->slot_DoLogout();
        for (const QMetaObject::Connection& c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
    }

    void Add(const std::string& line) { events.push_back(line); }

    void Record()
    {
        CommMgr* m = s_mgr;
        using std::to_string;
        m_connections << QObject::connect(m, &CommMgr::signal_OnLogined, [this](int r, StructFriendInfo info) {
            own = info;
            Add("Logined(" + to_string(r) + ")");
        });
        m_connections << QObject::connect(m, &CommMgr::signal_OnGetGroupList, [this](int f, int r, CGroupInfoArray& a) {
            groups = a;
            Add("GroupList(" + to_string(f) + "," + to_string(r) + "," + to_string(a.size()) + ")");
        });
        m_connections << QObject::connect(m, &CommMgr::signal_OnGetFriendList,
                                          [this](int f, int r, CFriendInfoArray& a) {
                                              friends = a;
                                              Add("FriendList(" + to_string(f) + "," + to_string(r) + ","
                                                  + to_string(a.size()) + ")");
                                          });
        m_connections << QObject::connect(m, &CommMgr::signal_OnGetPrivacy,
                                          [this](int f, int r, LOGICGLOBALID, int, int) {
                                              Add("Privacy(" + to_string(f) + "," + to_string(r) + ")");
                                          });
        m_connections << QObject::connect(m, &CommMgr::signal_OnGetServiceCenter,
                                          [this](int f, int r, CFriendInfoArray& a) {
                                              centres = a;
                                              Add("ServiceCenter(" + to_string(f) + "," + to_string(r) + ","
                                                  + to_string(a.size()) + ")");
                                          });
        m_connections << QObject::connect(m, &CommMgr::signal_OnGetPhonebook,
                                          [this](int f, int r, CPhoneBookItemArray a) {
                                              Add("Phonebook(" + to_string(f) + "," + to_string(r) + ","
                                                  + to_string(a.size()) + ")");
                                          });
        m_connections << QObject::connect(m, &CommMgr::signal_OnCheckBalance, [this](int f, int r, int b, int p) {
            Add("Balance(" + to_string(f) + "," + to_string(r) + "," + to_string(b) + "," + to_string(p) + ")");
        });
        m_connections << QObject::connect(m, &CommMgr::signal_LogoutByError,
                                          [this](int r) { Add("LogoutByError(" + to_string(r) + ")"); });
        m_connections << QObject::connect(m, &CommMgr::signal_StartReloginProcess,
                                          [this] { Add("StartReloginProcess"); });
    }

    bool Seen(const std::string& line) const
    {
        return std::find(events.begin(), events.end(), line) != events.end();
    }

    bool SeenPrefix(const std::string& prefix) const
    {
        return std::any_of(events.begin(), events.end(),
                           [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    bool LoginReported() const { return SeenPrefix("Logined("); }

    static int State() { return Pentagon::GetSharedState()->GetValue(); }

    // The tables of an SQLite file, by name, read through a connection of
    // the test's own.
    static QStringList TablesOf(const QString& path)
    {
        QStringList tables;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("live-check"));
            db.setDatabaseName(path);
            QSqlQuery query(db);
            if (db.open()
                && query.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like "
                                             "'sqlite_%' order by name"))) {
                while (query.next())
                    tables << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("live-check"));
        return tables;
    }

    // The eleven tables of an account's "msg" database.
    static QStringList AccountTables()
    {
        return {
            QStringLiteral("base_chat_history"), QStringLiteral("base_friend_info"),
            QStringLiteral("base_friend_memo_info"), QStringLiteral("base_group_info"),
            QStringLiteral("call_records"), QStringLiteral("current_user_info"),
            QStringLiteral("missed_calls"), QStringLiteral("phone_book"),
            QStringLiteral("recent_contact"), QStringLiteral("stranger"),
            QStringLiteral("system_broadcast"),
        };
    }

    static LiveProgramFolder* s_folder;
    static LiveService* s_service;
    static CommMgr* s_mgr;

    std::vector<std::string> events;
    StructFriendInfo own;
    CGroupInfoArray groups;
    CFriendInfoArray friends, centres;
    QList<QMetaObject::Connection> m_connections;
};

LiveProgramFolder* SignInLiveTest::s_folder = nullptr;
LiveService* SignInLiveTest::s_service = nullptr;
CommMgr* SignInLiveTest::s_mgr = nullptr;

TEST_F(SignInLiveTest, LoginChainSignalsArriveInOrder)
{
    s_mgr->slot_DoLogin(QStringLiteral("26001"), QStringLiteral("alpha-26001"), 3);
    // The last answer to the session's first requests.
    ASSERT_TRUE(PumpUntil([&] { return Seen("Balance(0,0,700,100)") || (LoginReported() && !Seen("Logined(0)")); }, 30000))
        << ::testing::PrintToString(events);
    // A little longer, so that anything out of place would show.
    PumpUntil([] { return false; }, 300);
    // The chain (group list, friend list, then the login reported), then the
    // answers to the first requests in the order they were asked.
    const std::vector<std::string> expected = {
        "GroupList(0,0,1)", "FriendList(0,0,2)", "Logined(0)",        "Privacy(-1,0)",
        "ServiceCenter(0,0,1)", "Phonebook(0,0,0)", "Balance(0,0,700,100)",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(s_service->Admin(QStringLiteral("online 26001")), QStringLiteral("yes"));

    // The own record and the hub.
    EXPECT_EQ(Text(own.szLoginID), "26001");
    EXPECT_EQ(Text(own.szNickName), "Alice");
    EXPECT_GT(own.globalID.nUnitID, 0);
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    EXPECT_EQ(hub->GetAccount(), QStringLiteral("26001"));
    EXPECT_EQ(hub->GetGlobalId()->nUnitID, own.globalID.nUnitID);
    // The account-marker key and the seeded per-account keys.
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    EXPECT_EQ(settings->GetValue(QStringLiteral("26001")).toString(), QStringLiteral("26001"));
    EXPECT_EQ(settings->GetValue(QStringLiteral("RecentUser")).toString(), QStringLiteral("26001"));
    EXPECT_TRUE(settings->GetAccountValue(QStringLiteral("26001"), QStringLiteral("ServerAddress")).isValid());
}

TEST_F(SignInLiveTest, FriendListAndServiceCentreArrive)
{
    s_mgr->slot_DoLogin(QStringLiteral("26001"), QStringLiteral("alpha-26001"), 3);
    ASSERT_TRUE(PumpUntil([&] { return !centres.empty() || (LoginReported() && !Seen("Logined(0)")); }, 30000))
        << ::testing::PrintToString(events);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].nGroupIndex, 2);
    EXPECT_EQ(Text(groups[0].szGroupName), "Work");

    ASSERT_EQ(friends.size(), 2u);
    std::map<std::string, int> friendGroups;
    for (const StructFriendInfo& f : friends) {
        friendGroups[Text(f.szLoginID) + " " + Text(f.szNickName)] = f.nGroupIndex;
        EXPECT_TRUE(Pentagon::GetCurrentUser()->IsFriend(f.globalID.nUnitID)) << Text(f.szLoginID);
    }
    const std::map<std::string, int> expectedFriends = {{"26002 Bob", 2}, {"26003 Carol", 0}};
    EXPECT_EQ(friendGroups, expectedFriends);

    // The service centre joins the friends in the fixed group 1.
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(Text(centres[0].szLoginID), "96000");
    const StructFriendInfo& centre = Pentagon::GetCurrentUser()->GetFriendInfo(centres[0].globalID.nUnitID);
    EXPECT_EQ(Text(centre.szNickName), "Help Desk");
    EXPECT_EQ(centre.nGroupIndex, 1);
}

TEST_F(SignInLiveTest, AccountDatabaseHoldsItsTablesAndTheBroadcastIsRecorded)
{
    s_mgr->slot_DoLogin(QStringLiteral("26001"), QStringLiteral("alpha-26001"), 3);
    ASSERT_TRUE(PumpUntil([&] { return LoginReported(); }, 30000));
    ASSERT_TRUE(Seen("Logined(0)")) << ::testing::PrintToString(events);
    const QString account = s_folder->FilePath(QStringLiteral("26001"));

    EXPECT_EQ(TablesOf(account + QStringLiteral("/msg")), AccountTables());

    // The service's broadcast is shown and kept in the account's file.
    const QString broadcasts = account + QStringLiteral("/SysBroadcast.xml");
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(broadcasts); }, 20000));
    QFile file(broadcasts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Live broadcast 17"));
}

// A first sign-in that ended before its database was filled leaves an
// empty file: the next sign-in gives it its tables.
TEST_F(SignInLiveTest, AnEmptyAccountDatabaseGetsItsTables)
{
    const QString account = s_folder->FilePath(QStringLiteral("26003"));
    ASSERT_TRUE(QDir().mkpath(account));
    QFile empty(account + QStringLiteral("/msg"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_EQ(QFileInfo(empty).size(), 0);

    s_mgr->slot_DoLogin(QStringLiteral("26003"), QStringLiteral("charlie-26003"), 3);
    ASSERT_TRUE(PumpUntil([&] { return LoginReported(); }, 30000));
    ASSERT_TRUE(Seen("Logined(0)")) << ::testing::PrintToString(events);
    EXPECT_EQ(TablesOf(empty.fileName()), AccountTables());
}

struct Refusal
{
    const char* name;
    const char* account;
    const char* password;
    int code;
};

TEST_F(SignInLiveTest, RefusedSignInsCarryTheServiceCodeAndLeaveTheClientSignedOut)
{
    const Refusal refusals[] = {
        {"wrong password", "26002", "not-bravo", -16},
        {"unknown account", "26999", "whatever-1", -15},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        events.clear();
        s_mgr->slot_DoLogin(QString::fromLatin1(r.account), QString::fromLatin1(r.password), 3);
        const std::string refused = "Logined(" + std::to_string(r.code) + ")";
        ASSERT_TRUE(PumpUntil([&] { return !events.empty(); }, 30000));
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(events, std::vector<std::string>{refused});
        EXPECT_EQ(State(), 0);
        EXPECT_NE(Pentagon::GetCurrentUser()->GetAccount(), QString::fromLatin1(r.account));
        EXPECT_FALSE(QFile::exists(s_folder->FilePath(QString::fromLatin1(r.account))));
    }
    // The right password still signs in afterwards.
    events.clear();
    s_mgr->slot_DoLogin(QStringLiteral("26002"), QStringLiteral("bravo-26002"), 3);
    ASSERT_TRUE(PumpUntil([&] { return LoginReported(); }, 30000));
    EXPECT_TRUE(Seen("Logined(0)")) << ::testing::PrintToString(events);
}

struct Loss
{
    int code;
    std::vector<std::string> told;
    // The box that tells the user why, or none.
    const char* box;
};

// The service ends a signed-in session with a code (another sign-in of the
// account, the service going down, a broken connection): the client signs
// out, tells the main window, and then starts the relogin countdown or
// shows the box that the code asks for.
TEST_F(SignInLiveTest, LossOfTheSignInIsReportedByItsCode)
{
    const Loss losses[] = {
        {-10, {"LogoutByError(-900)", "StartReloginProcess"}, nullptr},
        {-15, {"LogoutByError(-900)"}, "Maybe server has been reboot"},
        {-20, {"LogoutByError(-900)"}, "check your network state"},
    };
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.code);
        box->hide();
        events.clear();
        s_mgr->slot_DoLogin(QStringLiteral("26003"), QStringLiteral("charlie-26003"), 3);
        ASSERT_TRUE(PumpUntil([&] { return SeenPrefix("Balance("); }, 30000)) << ::testing::PrintToString(events);
        events.clear();
        ASSERT_EQ(s_service->Admin(QStringLiteral("kick 26003 %1").arg(loss.code)), QStringLiteral("ok"));
        ASSERT_TRUE(PumpUntil([&] { return Seen("LogoutByError(-900)"); }, 20000));
        PumpUntil([] { return false; }, 300);
        EXPECT_EQ(events, loss.told);
        EXPECT_EQ(State(), 0);
        if (loss.box) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_TRUE(box->Text().contains(QLatin1String(loss.box))) << box->Text().toStdString();
        } else {
            EXPECT_FALSE(box->isVisible());
        }
    }
    box->hide();
}

// Signing out while the answers to the session's first requests are still
// coming, then signing in again at once: the old session's late answers may
// reach the logic layer while it waits for the new login answer, and must
// not cost the new sign-in its answer.
TEST_F(SignInLiveTest, SignInRightAfterAnEarlySignOutIsReported)
{
    s_mgr->slot_DoLogin(QStringLiteral("26001"), QStringLiteral("alpha-26001"), 3);
    ASSERT_TRUE(PumpUntil([&] { return LoginReported(); }, 30000));
    ASSERT_TRUE(Seen("Logined(0)")) << ::testing::PrintToString(events);
    s_mgr->slot_DoLogout();
    events.clear();
    s_mgr->slot_DoLogin(QStringLiteral("26002"), QStringLiteral("bravo-26002"), 3);
    EXPECT_TRUE(PumpUntil([&] { return LoginReported(); }, 20000)) << "the sign-in was never reported";
    EXPECT_TRUE(Seen("Logined(0)")) << ::testing::PrintToString(events);
}

} // namespace
