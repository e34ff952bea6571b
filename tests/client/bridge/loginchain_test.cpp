/*
 * Drives one CommMgr through sign-in, loss and sign-out by calling its slots and then handing it
 * the layer's answers by hand. A sign-in is slot_DoLogin, then OnLogined, OnGetGroupList and
 * OnGetFriendList, and State() moves from 0 to 1 to 2 on the way. Layer calls and signals land as
 * text in one events list, so a test checks order and arguments by comparing lists, clearing the
 * list first when earlier steps would be in the way. The user hub, settings, shared state and
 * database are reached through globals, so cases that share a test must leave the state at 0 or
 * reset it.
 */
#include "tests/client/bridge/bridgetestsupport.h"

#include "client/shell/accountfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlQuery>

#include <sys/stat.h>

namespace {

using Events = std::vector<std::string>;

// Adds nothing to BridgeTest; it only gives these tests a suite name of their own.
class LoginChainTest : public BridgeTest
{
};

TEST_F(LoginChainTest, SuccessfulLoginRunsTheChainInOrder)
{
    // The last argument is the presence wanted after login. It is held back until the chain is
    // complete: the 2 comes out again as SetMyStatus(2) and as the hub's GetPresence().
    mgr->slot_DoLogin(QStringLiteral("12345"), QStringLiteral("secret9"), 2);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(call->lastPassword, u"secret9");
    StructFriendInfo own = MakeRecord(u"12345", 77);
    EXPECT_EQ(mgr->OnLogined(0, &own), 0);
    CGroupInfoArray groups(1);
    groups[0].nGroupIndex = 5;
    EXPECT_EQ(mgr->OnGetGroupList(0, 0, &groups), 0);
    CFriendInfoArray friends;
    friends.Add(MakeRecord(u"222", 22));
    EXPECT_EQ(mgr->OnGetFriendList(0, 0, &friends), 0);

    // Each answer triggers the next request, so GetFriendList appears only after the groups
    // arrived. The login is reported to the window after the friend list, not when OnLogined came
    // in, and the remaining requests follow that report. The last field of the two list signals is
    // the number of entries, here 1 each; 1/1/77 ends in the unit ID of the user's own record.
    const Events expected = {
        "Login(12345,127.0.0.1,18987)",
        "GetGroupList(0)",
        "signal_OnGetGroupList(0,0,1)",
        "GetFriendList(0)",
        "signal_OnGetFriendList(0,0,1)",
        "signal_OnLogined(0,77)",
        "SetMyStatus(2)",
        "QueryPersonalUrl(0)",
        "GetUserPrivacy(-1,1/1/77)",
        "GetServiceCenter(0)",
        "GetPhoneBook(0)",
        "GetOfflineMsg(0)",
        "GetSystemBroadcast(0)",
        "GetVerifyIdentifyOfflineMsg(0)",
        "CheckBalance(0)",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(State(), 2);

    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    EXPECT_EQ(hub->GetAccount(), QStringLiteral("12345"));
    EXPECT_EQ(hub->GetPassword(), QStringLiteral("secret9"));
    EXPECT_EQ(hub->GetPresence(), 2);
    EXPECT_EQ(hub->GetGlobalId()->nUnitID, 77);
    EXPECT_TRUE(hub->IsFriend(22));
    EXPECT_EQ(hub->GetGroupList().size(), 1u);
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    // The account's marker: a key named after the account, holding the account name itself.
    EXPECT_EQ(settings->GetValue(QStringLiteral("12345")).toString(), QStringLiteral("12345"));
    EXPECT_EQ(settings->GetValue(QStringLiteral("RecentUser")).toString(), QStringLiteral("12345"));
    EXPECT_TRUE(QFileInfo(programDir.path() + "/12345/msg").isFile());
    EXPECT_EQ(UserDatabase::TableNames().size(), 11);

    // The service centres arrive after the session began; they are filed
    // in group 1 while the signal keeps the answer's group index.
    events.clear();
    // The third argument of MakeRecord is the group index, so this centre arrives in group 7.
    CFriendInfoArray centres;
    centres.Add(MakeRecord(u"900", 900, 7));
    CFriendInfoArray seen;
    QObject::connect(mgr.get(), &CommMgr::signal_OnGetServiceCenter,
                     [&seen](int, int, CFriendInfoArray& list) { seen = list; });
    // The 3 is passed through to the signal unchanged. The hub stores the centre under group 1,
    // while the list handed to the signal still says 7, so the refiling must not alter the list
    // that listeners receive.
    EXPECT_EQ(mgr->OnGetServiceCenter(3, 0, &centres), 0);
    EXPECT_EQ(events, Events{"signal_OnGetServiceCenter(3,0,1)"});
    EXPECT_EQ(hub->GetFriendInfo(900).nGroupIndex, 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].nGroupIndex, 7);
}

TEST_F(LoginChainTest, EachFailureExitLogsOutAndReports)
{
    // Only the end of the event list is compared, because the later a step fails, the more
    // ordinary login events come before it.
    struct Case
    {
        const char* name;
        int step; // 0 login refused, 1 login answer, 2 groups, 3 friends, 4 service centres
        Events tail;
    };
    // The order differs by exit. A failed login answer is reported first, with the ID 77 from its
    // record, and logged out afterwards; the other exits log out first and report ID 0. A refusal
    // passes on the layer's own -10.
    const Case cases[] = {
        {"refused by the layer", 0, {"Logout", "signal_OnLogined(-10,0)"}},
        {"login answer", 1, {"signal_OnLogined(-30,77)", "Logout"}},
        {"group list", 2, {"Logout", "signal_OnLogined(-30,0)"}},
        {"friend list", 3, {"Logout", "signal_OnLogined(-30,0)"}},
        {"service centres", 4, {"Logout", "signal_OnLogined(-30,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHub();
        events.clear();
        // The code the fake layer's Login returns, so step 0 fails inside slot_DoLogin before any
        // answer is given.
        call->loginResult = c.step == 0 ? -10 : 0;
        mgr->slot_DoLogin(QStringLiteral("12345"), QStringLiteral("pw"), 3);
        StructFriendInfo own = MakeRecord(u"12345", 77);
        CGroupInfoArray groups;
        CFriendInfoArray friends;
        int result = 0;
        // Steps before the failing one succeed and the failing one gets -30. For step 3 that is
        // OnLogined(0), OnGetGroupList with 0, then OnGetFriendList with -30. Step 4 fails after
        // the chain is complete, so it ends a session that had already begun.
        if (c.step >= 1)
            result = mgr->OnLogined(c.step == 1 ? -30 : 0, &own);
        if (c.step >= 2)
            result = mgr->OnGetGroupList(0, c.step == 2 ? -30 : 0, &groups);
        if (c.step >= 3)
            result = mgr->OnGetFriendList(0, c.step == 3 ? -30 : 0, &friends);
        if (c.step >= 4)
            result = mgr->OnGetServiceCenter(0, -30, &friends);
        // Step 0 makes no callback, so there is no return value to check.
        if (c.step >= 1) {
            EXPECT_EQ(result, -1);
        }
        // Must stop the test when it fails: with fewer events than expected, the iterator below
        // would point before the start of the list.
        ASSERT_GE(events.size(), c.tail.size());
        const Events tail(events.end() - long(c.tail.size()), events.end());
        EXPECT_EQ(tail, c.tail);
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(UserDatabase::IsOpen());
    }
}

TEST_F(LoginChainTest, StrayAnswersOutsideALoginAreDropped)
{
    LoginFully();
    events.clear();
    StructFriendInfo own = MakeRecord(u"12345", 77);
    CGroupInfoArray groups;
    // The answer itself reports success; it is turned down because no login is waiting for groups.
    EXPECT_EQ(mgr->OnGetGroupList(0, 0, &groups), -1);
    EXPECT_TRUE(events.empty());
    // A second login answer while signed in only logs out.
    EXPECT_EQ(mgr->OnLogined(0, &own), -1);
    EXPECT_EQ(events, Events{"Logout"});
    EXPECT_EQ(State(), 0);
}

// The layer reports a lost service channel through the login answer, also
// while signed in: the window and every manager hear of it as of any loss,
// and the relogin starts.
TEST_F(LoginChainTest, ServiceChannelLostWhileSignedInStartsTheRelogin)
{
    // The signal carries -900 whatever code the layer gave.
    const Events loss{"signal_LogoutByError(-900)", "Logout", "signal_StartReloginProcess"};
    const struct {
        int state;
        int result;
        int returned;
        Events expected;
    } cases[] = {
        {2, -10, 0, loss},
        {3, -10, 0, loss},   // during a voice session too
        {2, -40, 0, loss},
        {0, -10, -1, {"Logout"}},  // nothing signed in: no one to tell
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.result);
        LoginFully();
        // Set over the state LoginFully left, so that even the state 0 case starts with the data
        // of a full login and must still close the database.
        Pentagon::GetSharedState()->SetValue(c.state);
        events.clear();
        StructFriendInfo none;
        // The result code does not decide here: -10 and -40 both start the relogin. What matters
        // is the state, as the same -10 in state 0 only logs out and returns -1.
        EXPECT_EQ(mgr->OnLogined(c.result, &none), c.returned);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(State(), 0);
        EXPECT_FALSE(UserDatabase::IsOpen());
    }
}

TEST_F(LoginChainTest, LossCodesDecideBoxOrRelogin)
{
    struct Case
    {
        int reason;
        Events expected;
    };
    // Unlike a loss reported through the login answer, the reason matters here: -20 and -15 each
    // show a box, -10 starts the relogin, and -5 and 0 do neither. The two box texts differ only
    // in their last two letters, "Pl" and "Ma".
    const Case cases[] = {
        {-20, {"signal_LogoutByError(-900)", "Logout", "box(Sorry, the program logout abnormally. Pl)"}},
        {-15, {"signal_LogoutByError(-900)", "Logout", "box(Sorry, the program logout abnormally. Ma)"}},
        {-10, {"signal_LogoutByError(-900)", "Logout", "signal_StartReloginProcess"}},
        {-5, {"signal_LogoutByError(-900)", "Logout"}},
        {0, {"signal_LogoutByError(-900)", "Logout"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        LoginFully();
        events.clear();
        EXPECT_EQ(mgr->OnLogoutByError(c.reason), 0);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(State(), 0);
    }
}

TEST_F(LoginChainTest, FirstLoginSeedsExactlyTheAccountKeys)
{
    // Set before the login because seeding happens during it. The global QuitMsg of 2 must not
    // reach the account, which gets 0 instead.
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    settings->SetValue(QStringLiteral("QuitMsg"), 2);
    settings->SetValue(QStringLiteral("MicVol"), 60);
    LoginFully();

    // Reads the store directly to count what lies under the account's group. The marker key
    // "12345" sits beside that group and is not among the 34.
    QSettings store(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
    store.beginGroup(QStringLiteral("12345"));
    QStringList keys = store.childKeys();
    store.endGroup();
    EXPECT_EQ(keys.size(), 34) << keys.join(',').toStdString();
    EXPECT_EQ(settings->GetValue(QStringLiteral("12345/QuitMsg")).toInt(), 0);
    for (const QString& key : GlobalSettings::AccountSeededKeys()) {
        EXPECT_TRUE(GlobalSettings::SameValue(settings->GetValue("12345/" + key), settings->GetValue(key)))
            << key.toStdString();
    }
    for (const char* absent : {"ClearText", "CustomReadMsgHotkeyFlag", "CustomReadMsgHotkeyKey"})
        EXPECT_FALSE(settings->Contains(QStringLiteral("12345/") + absent)) << absent;

    // A value the user changed survives the next login.
    settings->SetValue(QStringLiteral("12345/MicVol"), 80);
    // The global MicVol is still 60, so reading 80 after the second login shows that the account's
    // own value was kept.
    mgr->slot_DoLogout();
    LoginFully();
    EXPECT_EQ(settings->GetValue(QStringLiteral("12345/MicVol")).toInt(), 80);
}

TEST_F(LoginChainTest, StartSoundAndServerFollowTheirKeys)
{
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();

    // No recent user: the global StartMusic (2 by default) plays the sound,
    // from the program folder whatever the working folder.
    hub->SetAccount(QStringLiteral("555"));
    // The sound is played by slot_DoLogin itself; no login answer has been given yet.
    mgr->slot_DoLogin(QStringLiteral("555"), QStringLiteral("pw"), 3);
    ASSERT_EQ(notices->sounds.size(), 1);
    EXPECT_EQ(notices->sounds[0], programDir.path() + "/sound/Logined.wav");
    EXPECT_EQ(call->lastServer, u"127.0.0.1");
    mgr->slot_DoLogout();

    // The recent user's own StartMusic decides, even for another account;
    // an account with its marker key uses its own server address.
    settings->SetValue(QStringLiteral("RecentUser"), QStringLiteral("777"));
    settings->SetValue(QStringLiteral("777/StartMusic"), 0);
    settings->SetValue(QStringLiteral("555"), QStringLiteral("555"));
    settings->SetValue(QStringLiteral("555/ServerAddress"), QStringLiteral("127.0.0.9"));
    // User 777 has StartMusic 0, so the count of sounds stays at 1 although it is 555 who signs
    // in.
    mgr->slot_DoLogin(QStringLiteral("555"), QStringLiteral("pw"), 3);
    EXPECT_EQ(notices->sounds.size(), 1);
    EXPECT_EQ(call->lastServer, u"127.0.0.9");
}

TEST_F(LoginChainTest, UnsafeOrOversizedLoginsNeverReachTheLayer)
{
    struct Case
    {
        QString account;
        QString password;
        int expected;
    };
    // The first three names could not serve as a folder name below the program folder. The last
    // case has a valid name and fails on its password of 20 characters.
    const Case cases[] = {
        {QStringLiteral("../etc"), QStringLiteral("pw"), CommMgr::kLoginRefusedAccount},
        {QStringLiteral("a/b"), QStringLiteral("pw"), CommMgr::kLoginRefusedAccount},
        {QString(), QStringLiteral("pw"), CommMgr::kLoginRefusedAccount},
        {QStringLiteral("123"), QString(20, QLatin1Char('x')), CommMgr::kLoginRefusedInput},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.toStdString());
        events.clear();
        mgr->slot_DoLogin(c.account, c.password, 3);
        // Logout is expected, but no Login entry may appear, and the state must be back at 0.
        EXPECT_EQ(events, (Events{"Logout", "signal_OnLogined(" + std::to_string(c.expected) + ",0)"}));
        EXPECT_EQ(State(), 0);
    }
    // A server name of 21 characters is refused as well, this time with -1.
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("ServerAddress"), QStringLiteral("a.very.long.host.name"));
    events.clear();
    mgr->slot_DoLogin(QStringLiteral("123"), QStringLiteral("pw"), 3);
    EXPECT_EQ(events, (Events{"Logout", "signal_OnLogined(-1,0)"}));
    // Where the account "../etc" would have put its database, beside the program folder instead of
    // inside it.
    EXPECT_FALSE(QFileInfo::exists(programDir.path() + "/../etc/msg"));
}

TEST_F(LoginChainTest, AccountFolderNamesAreChecked)
{
    // A dot is refused at the start of a name but accepted inside one, as "a.b@c-d" below shows.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", ".hidden", "x y"})
        EXPECT_FALSE(AccountFolder::IsValidName(QString::fromLatin1(bad))) << bad;
    for (const char* good : {"1", "123456789", "user_1", "a.b@c-d"})
        EXPECT_TRUE(AccountFolder::IsValidName(QString::fromLatin1(good))) << good;
    // A bad name gives an empty path, so callers have to test for that before they append a file
    // name.
    EXPECT_TRUE(AccountFolder::Path(QStringLiteral("..")).isEmpty());
    EXPECT_EQ(AccountFolder::Path(QStringLiteral("42")), programDir.path() + "/42");
}

// The permission bits of a path, 0 when it is missing.
int Mode(const QString& path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link would show its own bits. The mask drops the
    // file type and keeps the permission, set-ID and sticky bits.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : 0;
}

TEST_F(LoginChainTest, TheAccountsFolderHistoryAndSettingsAreForItsOwnerOnly)
{
    // With this mask, files created the ordinary way end up as 0644 and folders as 0755, so the
    // 0600 and 0700 below have to come from the program. The mask belongs to the whole process and
    // is put back at the end.
    const mode_t umaskBefore = ::umask(022);
    const QString settingsFile = QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).fileName();
    // A fresh account, and one whose files an earlier release left open to all.
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "files of an earlier release" : "new account");
        const QString folder = programDir.path() + QStringLiteral("/12345");
        const QString msg = folder + QStringLiteral("/msg");
        // The result of the chmod on the "-wal" file is not checked, since SQLite normally removes
        // that file when the last connection closes.
        if (earlier) {
            ASSERT_TRUE(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            ASSERT_TRUE(::chmod(QFile::encodeName(msg).constData(), 0644) == 0);
            ::chmod(QFile::encodeName(msg + QStringLiteral("-wal")).constData(), 0644);
        } else {
            ASSERT_FALSE(QFileInfo::exists(folder));
        }
        mgr->slot_DoLogin(QStringLiteral("12345"), QStringLiteral("secret9"), 2);
        StructFriendInfo own = MakeRecord(u"12345", 77);
        ASSERT_EQ(mgr->OnLogined(0, &own), 0);
        CGroupInfoArray groups;
        ASSERT_EQ(mgr->OnGetGroupList(0, 0, &groups), 0);
        CFriendInfoArray friends;
        friends.Add(MakeRecord(u"222", 22));
        ASSERT_EQ(mgr->OnGetFriendList(0, 0, &friends), 0);
        // A chat record, so that the database's log file is there too.
        QSqlQuery insert;
        ASSERT_TRUE(insert.exec(QStringLiteral("insert into base_chat_history (plain_msg) values ('hello')")));
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("12345/Shown"), 1);

        EXPECT_EQ(Mode(folder), 0700);
        EXPECT_EQ(Mode(msg), 0600);
        EXPECT_EQ(Mode(msg + QStringLiteral("-wal")), 0600);
        EXPECT_EQ(Mode(settingsFile), 0600) << settingsFile.toStdString();
        mgr->slot_DoLogout();
    }
    // An earlier release's settings file is narrowed when the program starts.
    ASSERT_TRUE(::chmod(QFile::encodeName(settingsFile).constData(), 0644) == 0);
    {
        // Constructing the object is enough to narrow the file; no login takes place.
        GlobalSettings started;
        EXPECT_EQ(Mode(settingsFile), 0600);
    }
    ::umask(umaskBefore);
}

TEST_F(LoginChainTest, WithoutALogicLayerNothingIsCalled)
{
    CommMgr bare(nullptr, notices.get());
    std::vector<int> results;
    // The events list cannot show this manager's report, so its login results are collected
    // separately.
    QObject::connect(&bare, &CommMgr::signal_OnLogined, [&results](int r, StructFriendInfo) { results.push_back(r); });
    bare.slot_DoLogin(QStringLiteral("123"), QStringLiteral("pw"), 3);
    bare.slot_CreateNewGroup(QStringLiteral("g"));
    bare.slot_GetUserPrivacy(0, LOGICGLOBALID());
    bare.refreshAccountBalance(0);
    bare.slot_DoLogout();
    // Exactly one report: the login answers -5, and the logout adds none. The calls in between
    // have to return without touching the null layer.
    EXPECT_EQ(results, std::vector<int>{-5});
    EXPECT_TRUE(events.empty());
}

} // namespace
