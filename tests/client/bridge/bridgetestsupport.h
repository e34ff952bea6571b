// Shared fixture: a private program folder and settings store, a recording
// call object and notices, and a communication manager whose signals are
// written into the same event list as the calls.
#pragma once

#include "client/bridge/commmgr.h"
#include "client/bridge/icommnotices.h"
#include "client/shell/pentagon.h"
#include "tests/client/bridge/recordingcallobject.h"
#include "client/bridge/userdatabase.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Stands in for the user-facing notices and, with the fixture below, lets a test check one ordered
// story of what the communication manager did. Message boxes, broadcasts, contact reloads, the
// call object's entries and the manager's signals all append text to the same vector, so their
// relative order can be compared. SetUp builds the manager on the recording objects and then
// empties that vector, and the login helpers bring the manager to a known stage by playing the
// server's answers. Process-wide user state is reset before and after each test.
class RecordingNotices : public ICommNotices
{
public:
    // The vector is borrowed, not owned: it belongs to the fixture and has to outlive this object.
    explicit RecordingNotices(std::vector<std::string>* events)
        : m_events(events)
    {
    }
    // Keeps the first 40 characters, so a test that expects a longer message must cut its expected
    // text at the same place.
    void ShowMessage(const QString& text) override { m_events->push_back("box(" + text.left(40).toStdString() + ")"); }
    // Stored twice: in the list for checks on the content alone, and in the event vector for
    // checks on when it was shown.
    void ShowBroadcast(const QString& html) override
    {
        broadcasts << html;
        m_events->push_back("broadcast(" + html.toStdString() + ")");
    }
    // Counted but not written to the event vector, like the sounds below, so expected event lists
    // need not mention it and its place among the events is not known.
    void CloseBroadcast() override { ++closed; }
    void PlaySound(const QString& path) override { sounds << path; }
    void ReloadChatContacts() override { m_events->push_back("reloadChatContacts"); }

    QStringList broadcasts;
    QStringList sounds;
    int closed = 0;

private:
    // Shared with the recording call object and the fixture's signal handlers, which is what puts
    // their entries into one order.
    std::vector<std::string>* m_events;
};

// Uses the call object's own formatting, so an id reads the same in a recorded signal as in a
// recorded call.
inline std::string IdText(LOGICGLOBALID id)
{
    return RecordingCallObject::Id(id);
}

// Builds a contact whose nickname equals its login id. Unit type and cluster are fixed at 1, so
// two records differ in their global id only by unitId; give different numbers when a test needs
// different people.
inline StructFriendInfo MakeRecord(const char16_t* loginId, int unitId, int groupIndex = 0)
{
    StructFriendInfo info;
    // The length constant passed along is the size of the target field, so each copy must name the
    // constant that belongs to its own field.
    platform::WideCopy(info.szLoginID, LOGIN_ID_LEN, loginId);
    platform::WideCopy(info.szNickName, NICKNAME_LEN, loginId);
    info.nGroupIndex = groupIndex;
    info.globalID.nUnitType = 1;
    info.globalID.nClusterId = 1;
    info.globalID.nUnitID = unitId;
    return info;
}

// The order of set-up and tear-down matters here, because the manager works with raw pointers to
// the call object and the notices and because part of the state lives outside the fixture.
class BridgeTest : public ::testing::Test
{
protected:
    // Environment and settings come first, then the shared user state, then the manager, so that
    // its constructor already meets the prepared values.
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        // The final 1 replaces a value that is already set, so a folder from the surrounding
        // environment does not reach the test.
        setenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit().constData(), 1);
        {
            // The installation defaults, written in one go (one file write
            // instead of one per key).
            QSettings store(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
            // Removes what an earlier test or run has stored; writing the defaults alone would
            // leave other keys in place. The enclosing block ends the life of the store, and
            // QSettings writes pending changes when it is destroyed, before the manager is
            // created.
            store.clear();
            for (const GlobalSettingDefault& entry : GlobalSettingsDefaults())
                store.setValue(QString::fromLatin1(entry.key), entry.value);
        }
        ResetHub();
        call = std::make_unique<RecordingCallObject>(&events);
        notices = std::make_unique<RecordingNotices>(&events);
        mgr = std::make_unique<CommMgr>(call.get(), notices.get());
        // Connected after construction, so signals emitted inside the constructor are not
        // recorded.
        RecordSignals();
        // Drops whatever the constructor made the call object or the notices record. A test thus
        // starts with an empty list and need not know about start-up calls.
        events.clear();
    }

    void TearDown() override
    {
        // The manager goes first, while the call object, the notices, the database and the shared
        // state it may use in its destructor are still there.
        mgr.reset();
        UserDatabase::Close();
        ResetHub();
        unsetenv("OXU_PROGRAM_DIR");
    }

    // Sets the process-wide state back to signed out. It runs from SetUp as well as TearDown, so a
    // test does not depend on how the one before it ended.
    static void ResetHub()
    {
        Pentagon::GetSharedState()->SetValue(0);
        CurrentUserInfo* hub = Pentagon::GetCurrentUser();
        hub->ClearContacts();
        hub->SetUserInfo(StructFriendInfo());
        // The three parts of the id are zeroed one by one through the returned pointer, so the
        // outcome does not rest on what a default record holds.
        hub->GetGlobalId()->nUnitID = 0;
        hub->GetGlobalId()->nUnitType = 0;
        hub->GetGlobalId()->nClusterId = 0;
        hub->SetAccount(QStringLiteral("None"));
        hub->SetPrivacy(0);
        hub->SetWebBaseUrl(QString());
    }

    // Adds the prefix that tells signals from calls in the shared list: "StartReloginProcess" is
    // stored as "signal_StartReloginProcess".
    void Signal(const std::string& text) { events.push_back("signal_" + text); }

    // Connects to functions without a receiver object, which Qt runs directly at the moment of
    // emission, so an entry lands exactly between the calls made before and after it. An emission
    // of signal_OnLogined with 0 and unit 77 is stored as "signal_OnLogined(0,77)". The
    // connections last as long as the manager, which TearDown destroys before the fixture they
    // write to.
    void RecordSignals()
    {
        CommMgr* m = mgr.get();
        auto s = [this](const std::string& t) { Signal(t); };
        using std::to_string;
        QObject::connect(m, &CommMgr::signal_OnLogined, [s](int r, StructFriendInfo info) {
            s("OnLogined(" + to_string(r) + "," + to_string(info.globalID.nUnitID) + ")");
        });
        // Lists are recorded by their size alone, here and for friends and the service center; a
        // test that cares about the entries must look elsewhere.
        QObject::connect(m, &CommMgr::signal_OnGetGroupList, [s](int f, int r, CGroupInfoArray& a) {
            s("OnGetGroupList(" + to_string(f) + "," + to_string(r) + "," + to_string(a.size()) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetFriendList, [s](int f, int r, CFriendInfoArray& a) {
            s("OnGetFriendList(" + to_string(f) + "," + to_string(r) + "," + to_string(a.size()) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetServiceCenter, [s](int f, int r, CFriendInfoArray& a) {
            s("OnGetServiceCenter(" + to_string(f) + "," + to_string(r) + "," + to_string(a.size()) + ")");
        });
        QObject::connect(m, &CommMgr::signal_LogoutByError, [s](int r) { s("LogoutByError(" + to_string(r) + ")"); });
        QObject::connect(m, &CommMgr::signal_StartReloginProcess, [s] { s("StartReloginProcess"); });
        QObject::connect(m, &CommMgr::signal_AudioSessionError, [s](int e) { s("AudioSessionError(" + to_string(e) + ")"); });
        // The four user info signals differ by the manager they are meant for, and that suffix is
        // kept in the text. Their second number is left out, so a failed answer and a good one
        // leave the same entry.
        QObject::connect(m, &CommMgr::signal_OnGetCertainUserInfoByGlobalID_Contact, [s](int f, int, StructFriendInfo&) {
            s("UserInfo_Contact(" + to_string(f) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetCertainUserInfoByGlobalID_Session, [s](int f, int, StructFriendInfo&) {
            s("UserInfo_Session(" + to_string(f) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetCertainUserInfoByGlobalID_History, [s](int f, int, StructFriendInfo&) {
            s("UserInfo_History(" + to_string(f) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetCertainUserInfoByGlobalID_Chat, [s](int f, int, StructFriendInfo) {
            s("UserInfo_Chat(" + to_string(f) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnFriendStatusChanged, [s](LOGICGLOBALID id, int p) {
            s("OnFriendStatusChanged(" + IdText(id) + "," + to_string(p) + ")");
        });
        QObject::connect(m, &CommMgr::signal_SendDataIncludeVerifyDataFailed, [s](int a, int b) {
            s("SendDataIncludeVerifyDataFailed(" + to_string(a) + "," + to_string(b) + ")");
        });
        QObject::connect(m, &CommMgr::signal_SendDataIncludeChatDataFailed, [s](int a, int b) {
            s("SendDataIncludeChatDataFailed(" + to_string(a) + "," + to_string(b) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnRemoveCertainFriend, [s](int f, int r, LOGICGLOBALID id) {
            s("OnRemoveCertainFriend(" + to_string(f) + "," + to_string(r) + "," + IdText(id) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnAddNewFriend, [s](int f, int r, StructFriendInfo info) {
            s("OnAddNewFriend(" + to_string(f) + "," + to_string(r) + "," + to_string(info.globalID.nUnitID) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnCheckBalance, [s](int f, int r, int a, int b) {
            s("OnCheckBalance(" + to_string(f) + "," + to_string(r) + "," + to_string(a) + "," + to_string(b) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnModifiedMyInfo, [s](int f, int r) {
            s("OnModifiedMyInfo(" + to_string(f) + "," + to_string(r) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnCreateCustomGroup, [s](int f, int r, int g) {
            s("OnCreateCustomGroup(" + to_string(f) + "," + to_string(r) + "," + to_string(g) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnGetPrivacy, [s](int f, int r, LOGICGLOBALID id, int a, int b) {
            s("OnGetPrivacy(" + to_string(f) + "," + to_string(r) + "," + IdText(id) + "," + to_string(a) + ","
              + to_string(b) + ")");
        });
        QObject::connect(m, &CommMgr::signal_OnCheckIsCertainUserContact,
                         [s](int f, int r, LOGICGLOBALID id, int a, int b, int c) {
                             s("OnCheckIsCertainUserContact(" + to_string(f) + "," + to_string(r) + "," + IdText(id)
                               + "," + to_string(a) + "," + to_string(b) + "," + to_string(c) + ")");
                         });
        // The first of the two text arguments is not recorded, and of the receiver array only the
        // size is.
        QObject::connect(m, &CommMgr::signal_RecvOfflineMsg,
                         [s](int f, int r, int chat, CLogicGlobalIDArray rec, LPCTSTR, LOGICGLOBALID from,
                             LOGICGLOBALID own, LPCTSTR text, int n) {
                             s("RecvOfflineMsg(" + to_string(f) + "," + to_string(r) + "," + to_string(chat) + ","
                               + to_string(rec.size()) + "," + IdText(from) + "," + IdText(own) + ","
                               + RecordingCallObject::Text(text) + "," + to_string(n) + ")");
                         });
    }

    // Runs the login chain's first step: the login slot and a good answer.
    void LoginUpToGroups(const QString& account = QStringLiteral("12345"), int unitId = 77)
    {
        // The login slot comes before the answer, as in a real login. The answering record carries
        // the login id "12345" whatever account is passed in, so another account changes the
        // request but not the reply.
        mgr->slot_DoLogin(account, QStringLiteral("secret9"), 2);
        StructFriendInfo own = MakeRecord(u"12345", unitId);
        mgr->OnLogined(0, &own);
    }

    // Completes the chain with empty group and friend lists, in that order. The signals of all
    // steps stay in the event list, so a test interested in later events clears it first.
    void LoginFully(const QString& account = QStringLiteral("12345"), int unitId = 77)
    {
        LoginUpToGroups(account, unitId);
        CGroupInfoArray groups;
        mgr->OnGetGroupList(0, 0, &groups);
        CFriendInfoArray friends;
        mgr->OnGetFriendList(0, 0, &friends);
    }

    // Reads the same shared value that ResetHub sets to 0, so a test sees 0 until something
    // changes it.
    int State() const { return Pentagon::GetSharedState()->GetValue(); }

    // Declared in order of dependence: members are destroyed in reverse, so the event vector
    // outlives the two recording objects that write to it, and those outlive the manager even if
    // TearDown has not reset it.
    QTemporaryDir programDir;
    std::vector<std::string> events;
    std::unique_ptr<RecordingCallObject> call;
    std::unique_ptr<RecordingNotices> notices;
    std::unique_ptr<CommMgr> mgr;
};
