// Every manager connection: each signal is emitted once with empty values and
// the slots it reaches directly must be exactly the expected ones, in order.
#include "tests/client/app/apptestsupport.h"

#include "client/shell/widgets/aboutwindow.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/chat/chatmgr.h"
#include "client/bridge/commmgr.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/contacts/contactmgr.h"
#include "client/calls/dialmgr.h"
#include "client/contacts/historymanager.h"
#include "client/contacts/historymgr.h"
#include "client/bridge/loginmgr.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/settings/profilewnd.h"
#include "client/calls/sessionmgr.h"
#include "client/settings/settingswnd.h"

#include <QAction>
#include <QActionGroup>
#include <QMap>
#include <QSemaphore>
#include <QStackedLayout>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// sender | signal | receiver | slot, one connection per line, in the order
// the receivers must run.
const char* const kExpectedWires = R"(
Login|signal_OpenSettingDlg(int,QString)|Main|slot_OpenSettingDlg(int,QString)
Login|signal_Login(QString,QString,int)|Comm|slot_DoLogin(QString,QString,int)
Login|signal_Logout()|Comm|slot_DoLogout()
Comm|signal_OnLogined(int,StructFriendInfo)|Main|slot_OnLogined(int,StructFriendInfo)
Comm|signal_OnLogined(int,StructFriendInfo)|Login|slot_OnLogined(int,StructFriendInfo)
Comm|signal_OnLogined(int,StructFriendInfo)|Dial|slot_OnLogined(int,StructFriendInfo)
Comm|signal_OnLogined(int,StructFriendInfo)|Contact|slot_OnLogined(int,StructFriendInfo)
Comm|signal_OnLogined(int,StructFriendInfo)|History|slot_OnLogined(int,StructFriendInfo)
Comm|signal_OnLogined(int,StructFriendInfo)|Session|slot_OnLogined(int,StructFriendInfo)
Comm|signal_LogoutByError(int)|Main|slot_LogoutByError(int)
Comm|signal_OnCheckBalance(int,int,int,int)|Main|slot_OnCheckBalance(int,int,int,int)
Comm|signal_OnModifiedMyInfo(int,int)|Main|slot_OnModifiedMyInfo(int,int)
Comm|signal_OnGetGroupList(int,int,CGroupInfoArray&)|Contact|slot_OnGetGroupList(int,int,CGroupInfoArray&)
Comm|signal_OnGetFriendList(int,int,CFriendInfoArray&)|Contact|slot_OnGetFriendList(int,int,CFriendInfoArray&)
Comm|signal_OnGetServiceCenter(int,int,CFriendInfoArray&)|Contact|slot_OnGetServiceCenter(int,int,CFriendInfoArray&)
Comm|signal_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int)|Contact|slot_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int)
Comm|signal_OnSendOfflineVerifyMsg(int,int)|Contact|slot_OnSendOfflineVerifyMsg(int,int)
Comm|signal_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR)|Contact|slot_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR)
Comm|signal_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int)|Contact|slot_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int)
Comm|signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)|Contact|slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)
Comm|signal_SendDataIncludeVerifyDataFailed(int,int)|Contact|slot_SendDataIncludeVerifyDataFailed(int,int)
Comm|signal_OnRemoveCertainFriend(int,int,LOGICGLOBALID)|Contact|slot_OnRemoveCertainFriend(int,int,LOGICGLOBALID)
Comm|signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)|Contact|slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)
Session|signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)|Contact|slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)
Chat|signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)|Contact|slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)
History|signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)|Contact|slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)
Comm|signal_OnFriendStatusChanged(LOGICGLOBALID,int)|Contact|slot_OnFriendStatusChanged(LOGICGLOBALID,int)
Comm|signal_OnCreateCustomGroup(int,int,int)|Contact|slot_OnCreateCustomGroup(int,int,int)
Comm|signal_OnAdvancedSearch(int,int,CFriendInfoArray&,int)|Contact|slot_OnAdvancedSearch(int,int,CFriendInfoArray&,int)
Comm|signal_OnAddNewFriend(int,int,StructFriendInfo)|Contact|slot_OnAddNewFriend(int,int,StructFriendInfo)
Comm|signal_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)|Contact|slot_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)
Comm|signal_RecvChatData(int,LPBYTE,DWORD,StructFriendInfo,int,CLogicGlobalIDArray)|Chat|slot_RecvChatData(int,LPBYTE,DWORD,StructFriendInfo,int,CLogicGlobalIDArray)
Comm|signal_RecvOfflineMsg(int,int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR,int)|Chat|slot_RecvOfflineMsg(int,int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR,int)
Comm|signal_OnGetCertainUserInfoByGlobalID_Chat(int,int,StructFriendInfo)|Chat|slot_RecvGetUserInfoResponseByGlobalID(int,int,StructFriendInfo)
Comm|signal_OnRecvChatDataArriveResponse(int,LOGICGLOBALID,LPTSTR)|Chat|slot_OnRecvChatDataArriveResponse(int,LOGICGLOBALID,LPTSTR)
Comm|signal_OnSaveOfflineMsg(int,int)|Chat|slot_OnSaveOfflineMsg(int,int)
Comm|signal_RecvShowInputNowTip(LOGICGLOBALID)|Chat|slot_RecvInputNowTip(LOGICGLOBALID)
Comm|signal_OnFriendStatusChanged(LOGICGLOBALID,int)|Chat|slot_OnFriendStatusChanged(LOGICGLOBALID,int)
Comm|signal_OnModifiedMyInfo(int,int)|Chat|slot_OnModifiedMyInfo(int,int)
Comm|signal_FlashScreen(StructFriendInfo,int)|Chat|slot_FlashCertainChatWindow(StructFriendInfo,int)
Comm|signal_SendDataIncludeChatDataFailed(int,int)|Chat|slot_SendDataIncludeChatDataFailed(int,int)
Comm|signal_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)|Chat|slot_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)
Comm|signal_OnRecvBusyResponse(LOGICGLOBALID,LPTSTR)|Session|slot_OnRecvBusyResponse(LOGICGLOBALID,LPTSTR)
Comm|signal_OnGetAddParticipants(LOGICGLOBALID,CParticipantsArray)|Session|slot_OnGetAddParticipants(LOGICGLOBALID,CParticipantsArray)
Comm|signal_OnGetCertainUserBeKickedOut(LOGICGLOBALID,LOGICGLOBALID)|Session|slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID,LOGICGLOBALID)
Comm|signal_OnGetCertainUserHangup(LOGICGLOBALID)|Session|slot_OnGetCertainUserHangup(LOGICGLOBALID)
Comm|signal_DoPrepareForwardOperation(LOGICGLOBALID,LPTSTR)|Session|slot_DoPrepareForwardOperation(LOGICGLOBALID,LPTSTR)
Comm|signal_DoCallForwardPhoneNumber(QString)|Session|slot_DoCallForwardPhoneNumber(QString)
Comm|signal_DoNeedForwardPasswd(int,LOGICGLOBALID)|Session|slot_DoNeedForwardPasswd(int,LOGICGLOBALID)
Comm|signal_DoNeedManualNumber(LOGICGLOBALID)|Session|slot_DoNeedManualNumber(LOGICGLOBALID)
Comm|signal_DoEndForwardSession()|Session|slot_DoEndForwardSession()
Comm|signal_AudioSessionError(int)|Session|slot_AudioSessionErrorFollowWork(int)
Comm|signal_OnAudioSessionCreated(int,LPTSTR,unsigned short,LOGICSESSIONID)|Session|slot_OnAudioSessionCreated(int,LPTSTR,unsigned short,LOGICSESSIONID)
Comm|signal_OnAudioSessionJoined(int,LOGICSESSIONID,IAudioSessionCallObject*)|Session|slot_OnAudioSessionJoined(int,LOGICSESSIONID,IAudioSessionCallObject*)
Comm|signal_OnGetIncomingCall(LPTSTR,unsigned short,LOGICSESSIONID,CParticipantsArray)|Session|slot_OnGetIncomingCall(LPTSTR,unsigned short,LOGICSESSIONID,CParticipantsArray)
Comm|signal_OnGetCertainUserInfoByGlobalID_Session(int,int,StructFriendInfo&)|Session|slot_OnGetCertainUserInfoByGlobalID_Session(int,int,StructFriendInfo&)
Comm|signal_StartReloginProcess()|Login|slot_StartReloginProcess()
Comm|signal_OnGetCertainUserInfoByGlobalID_History(int,int,StructFriendInfo&)|History|slot_OnGetCertainUserInfoByGlobalID_History(int,int,StructFriendInfo&)
Comm|signal_OnGetPhonebook(int,int,CPhoneBookItemArray)|Dial|slot_OnGetPhonebook(int,int,CPhoneBookItemArray)
Comm|signal_OnAddPhoneNumber(int,int,int)|Dial|slot_OnAddPhoneNumber(int,int,int)
Contact|signal_Option()|Main|slot_OpenSettingDlg()
Contact|signal_MsgReminder(StructFriendInfo)|Main|slot_MsgReminder(StructFriendInfo)
Contact|signal_RemoveCertainFriend(int,LOGICGLOBALID)|Comm|slot_RemoveCertainFriend(int,LOGICGLOBALID)
Contact|signal_ViewProfile(int,LOGICGLOBALID)|Comm|slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)
Contact|signal_CreateNewGroup(QString)|Comm|slot_CreateNewGroup(QString)
Contact|signal_DelGroup(int)|Comm|slot_DelGroup(int)
Contact|signal_RenameGroup(int,QString)|Comm|slot_RenameGroup(int,QString)
Contact|signal_AdvancedSearch(int,LPBYTE,DWORD)|Comm|slot_AdvancedSearch(int,LPBYTE,DWORD)
Contact|signal_AddContact(int,LOGICGLOBALID)|Comm|slot_AddContact(int,LOGICGLOBALID)
Contact|signal_ChangeUserGroup(int,int,LOGICGLOBALID)|Comm|slot_ChangeUserGroup(int,int,LOGICGLOBALID)
Contact|signal_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int)|Comm|slot_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int)
Contact|signal_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int)|Comm|slot_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int)
Contact|signal_GetUserPrivacy(int,LOGICGLOBALID)|Comm|slot_GetUserPrivacy(int,LOGICGLOBALID)
Contact|signal_CheckIsCertainUserContact(int,LOGICGLOBALID)|Comm|slot_CheckIsCertainUserContact(int,LOGICGLOBALID)
Contact|signal_StartChat(StructFriendInfo)|Chat|slot_StartChat(StructFriendInfo)
Contact|signal_ViewChatRecord(StructFriendInfo&,StructFriendInfo&)|Chat|slot_ViewChatRecords(StructFriendInfo&,StructFriendInfo&)
Contact|signal_RefreshContactInfos(StructFriendInfo)|Chat|slot_RefreshContactInfo(StructFriendInfo)
Contact|signal_StartCall(CFriendInfoArray)|Session|slot_StartSession(CFriendInfoArray)
Contact|signal_ServiceCenterStart(StructFriendInfo)|Session|slot_ServiceCenterStartSession(StructFriendInfo)
Contact|signal_ViewBindPhones(StructFriendInfo)|Dial|slot_ViewBindPhones(StructFriendInfo)
Chat|signal_MsgReminder(StructFriendInfo)|Main|slot_MsgReminder(StructFriendInfo)
Chat|signal_ViewMsgInitiatively(LOGICGLOBALID)|Main|slot_ViewMsgInitiatively(LOGICGLOBALID)
Chat|signal_SendChatDataToCertainUser(int,LPBYTE,DWORD,LOGICGLOBALID)|Comm|slot_SendChatDataToCertainUser(int,LPBYTE,DWORD,LOGICGLOBALID)
Chat|signal_SaveOfflineMsg(int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR)|Comm|slot_SaveOfflineMsg(int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR)
Chat|signal_GetCertainUserInfoByGlobalID(int,LOGICGLOBALID)|Comm|slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)
Chat|signal_ShowInputNowTip(LOGICGLOBALID)|Comm|slot_ShowInputNowTip(LOGICGLOBALID)
Chat|signal_SendGetCertainParticipantInfoRequest(int,LOGICGLOBALID)|Comm|slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)
Chat|signal_FlashScreen(LOGICGLOBALID,int)|Comm|slot_FlashScreen(LOGICGLOBALID,int)
Chat|signal_CheckIsCertainUserContact(int,LOGICGLOBALID)|Comm|slot_CheckIsCertainUserContact(int,LOGICGLOBALID)
Chat|signal_AppendRecentContact(StructFriendInfo)|Contact|slot_AppendRecentContact(StructFriendInfo)
Chat|signal_StartCall(CFriendInfoArray)|Session|slot_StartSession(CFriendInfoArray)
Chat|signal_ViewBindPhones(StructFriendInfo)|Dial|slot_ViewBindPhones(StructFriendInfo)
Chat|signal_RecvChatDataKept(int,LOGICGLOBALID,bool)|Comm|slot_RecvChatDataKept(int,LOGICGLOBALID,bool)
Chat|signal_OfflineMsgKept(bool)|Comm|slot_OfflineMsgKept(bool)
Session|signal_HighlightRecordItem(RecordItem)|Main|slot_HighlightRecordItem(RecordItem)
Session|signal_RefreshAccountBalance()|Main|slot_RefreshAccountBalance()
Session|signal_StartSession()|Main|slot_StartSession()
Session|signal_EndSession()|Main|slot_EndSession()
Session|signal_CreateAudioSession()|Comm|slot_CreateAudioSession()
Session|signal_JoinAudioSession(LPCTSTR,unsigned short,LOGICSESSIONID,IAudioSessionCallback*)|Comm|slot_JoinAudioSession(LPCTSTR,unsigned short,LOGICSESSIONID,IAudioSessionCallback*)
Session|signal_SendStartForwardVoiceMenu(CONCISEINFO)|Comm|slot_SendStartForwardVoiceMenu(CONCISEINFO)
Session|signal_SendForwardStep(LOGICGLOBALID,int,QString)|Comm|slot_SendForwardStep(LOGICGLOBALID,int,QString)
Session|signal_LeaveAudioSession()|Comm|slot_LeaveAudioSession()
Session|signal_SendCallRequest(int,CLogicGlobalIDArray,CParticipantsArray,LPCTSTR,unsigned short,LOGICSESSIONID)|Comm|slot_SendCallRequest(int,CLogicGlobalIDArray,CParticipantsArray,LPCTSTR,unsigned short,LOGICSESSIONID)
Session|signal_SendAddParticipantsAnnouncement(CLogicGlobalIDArray,CParticipantsArray)|Comm|slot_SendAddParticipantsAnnouncement(CLogicGlobalIDArray,CParticipantsArray)
Session|signal_SendEndSessionAnnouncement(CLogicGlobalIDArray)|Comm|slot_SendEndSessionAnnouncement(CLogicGlobalIDArray)
Session|signal_SendKickOutCertainUserAnnouncement(LOGICGLOBALID,LOGICGLOBALID)|Comm|slot_SendKickOutCertainUserAnnouncement(LOGICGLOBALID,LOGICGLOBALID)
Session|signal_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)|Comm|slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)
Session|signal_StartChat(StructFriendInfo)|Chat|slot_StartChat(StructFriendInfo)
Session|signal_RecordSession(RecordItem)|History|slot_AddRecord(RecordItem)
Dial|signal_ViewHistory()|Main|slot_ViewHistory()
Dial|signal_UpdateCertainNumberInfo(int,QString,QString,QString,QString)|Comm|slot_UpdateCertainNumberInfo(int,QString,QString,QString,QString)
Dial|signal_AddPhoneNumber(QString,QString,QString,QString)|Comm|slot_AddPhoneNumber(QString,QString,QString,QString)
Dial|signal_DelPhoneNumber(int)|Comm|slot_DelPhoneNumber(int)
Dial|signal_RefreshPhoneBook()|Comm|slot_RefreshPhoneBook()
Dial|signal_DialBtn(int)|Session|slot_DialCertainBtn(int)
Dial|signal_CallCertainPhone(CFriendInfoArray)|Session|slot_StartSession(CFriendInfoArray)
History|signal_Option()|Main|slot_OpenSettingDlg()
History|signal_ViewProfile(int,LOGICGLOBALID)|Comm|slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)
History|signal_StartChat(StructFriendInfo)|Chat|slot_StartChat(StructFriendInfo)
History|signal_StartCall(CFriendInfoArray)|Session|slot_StartSession(CFriendInfoArray)
History|signal_RecentContact(StructFriendInfo)|Contact|slot_AppendRecentContact(StructFriendInfo)
)";

// One signal of one party together with the slots it must reach. ExpectedEmissions builds these
// from the table, the table-driven tests emit the signal through EmitWithEmptyArgs while a
// SlotRecorder listens, and Reached and ReachedSlots turn the recorded and the expected side into
// the same "Party::slot" strings. One list comparison then checks receivers, slots, their number
// and their order at once. The tests for the main bar, the menus and the on-demand windows leave
// the table aside and spell out their expected strings by hand.
struct Expected
{
    // A key of WiringTest::Parties(), such as "Comm". A name that is missing there would look up a
    // null sender.
    QString sender;
    // Kept exactly as the table spells it and used as half of the grouping key. Two rows for the
    // same signal must therefore be spelled alike, or they turn into two emissions that each lack
    // the other's receivers.
    QByteArray signal;
    // Party name and slot signature, in table order, which is also the order in which the slots
    // have to run.
    QList<QPair<QString, QByteArray>> receivers;
};

// Turns the table into one entry per sender and signal, in order of first appearance, because a
// signal with several receivers is emitted once and must reach them all in that one go. The number
// of table rows goes to rows, which must not be null.
QList<Expected> ExpectedEmissions(int* rows)
{
    // Rows and emissions are different counts: the six rows of Comm's signal_OnLogined raise the
    // row count by six but make a single entry with six receivers, from Main to Session.
    QList<Expected> emissions;
    *rows = 0;
    // The raw string starts and ends with a line break. Skipping empty parts drops the blank
    // pieces this makes; a blank line kept here would split into one field, and f[1] below would
    // be out of range.
    for (const QString& line : QString::fromLatin1(kExpectedWires).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Signatures hold commas and spaces but no bar, so a row splits into exactly four fields:
        // sender, signal, receiver, slot. The code below indexes them without checking how many
        // there are.
        const QStringList f = line.split(QLatin1Char('|'));
        // Counted before grouping, so that a caller can notice a row lost from or added to the
        // table even if the number of emissions stays the same.
        ++*rows;
        // The whole list is searched, not just its last entry, since rows of one signal may stand
        // far apart: Comm's signal_OnFriendStatusChanged names Contact first and Chat several rows
        // later, and both belong in one entry.
        auto it = std::find_if(emissions.begin(), emissions.end(), [&](const Expected& e) {
            return e.sender == f[0] && e.signal == f[1].toLatin1();
        });
        // Inserting may move the list's storage, so the iterator found above is replaced by the
        // one that insert returns. It points at the new entry, whose receiver list is still empty.
        if (it == emissions.end())
            it = emissions.insert(emissions.end(), Expected{f[0], f[1].toLatin1(), {}});
        // Runs for new and known entries alike, so the first row of a signal adds its receiver in
        // the same way as later ones.
        it->receivers.append({f[2], f[3].toLatin1()});
    }
    return emissions;
}

// What one emission must reach, as "Party::slot".
QStringList ReachedSlots(const Expected& emission)
{
    // Normalizing gives the table's slot text the form Qt uses for method signatures, so a
    // difference in spacing alone does not fail a comparison with the recorded text. A row for
    // Comm and slot_DoLogout() becomes "Comm::slot_DoLogout()".
    QStringList expected;
    for (const auto& receiver : emission.receivers)
        expected << receiver.first + QStringLiteral("::")
                + QString::fromLatin1(QMetaObject::normalizedSignature(receiver.second.constData()));
    return expected;
}

// A slot that, once entered, keeps its thread in it until released.
class HeldSlot : public QObject
{
    Q_OBJECT
public:
    // Starts at zero and is raised by Hold() on entry, so that acquiring it proves the other
    // thread is inside the slot and not merely started.
    QSemaphore entered;
    // Also starts at zero, which makes Hold() block until the test raises it.
    QSemaphore released;
signals:
    // Emitted from the other thread. The slot runs in that thread only because the test connects
    // the two directly.
    void Go();
public slots:
    void Hold()
    {
        // Must come before the wait below. The test waits for this signal of entry before it
        // releases the slot, so the other order would leave both sides waiting until their time
        // limits run out.
        entered.release();
        // Limited to 30 seconds, so the thread still ends if the release never comes. That is
        // longer than the 10 seconds the test allows for entry, which keeps the slot occupied
        // while the emission is checked.
        released.tryAcquire(1, 30000);
    }
};

// Adds names to the main frame fixture: it maps the table's party names to live objects for
// emitting, and maps recorded receivers back to those names for comparing.
class WiringTest : public MainFrameTest
{
protected:
    // The table's names and the objects behind them. The map is built from the current pointers at
    // each call, so it reflects the frame and managers as they are at that moment; the objects
    // stay owned elsewhere.
    QMap<QString, QObject*> Parties() const
    {
        return {{"Main", frame.get()},         {"Login", probe().loginMgr()},     {"Comm", probe().commMgr()},
                {"Contact", probe().contactMgr()}, {"Dial", probe().dialMgr()},   {"History", probe().historyMgr()},
                {"Session", probe().sessionMgr()}, {"Chat", probe().chatMgr()}};
    }
    // Finds the party by comparing pointers, not types. An object outside the map goes by its
    // class name, which is how the profile window shows up as "ProfileWnd" in the expectations of
    // the on-demand windows.
    QString NameOf(QObject* object) const
    {
        const auto parties = Parties();
        for (auto it = parties.begin(); it != parties.end(); ++it)
            if (it.value() == object)
                return it.key();
        // A call recorded without a receiver becomes "?", so it still takes its place in the list
        // and fails the comparison instead of vanishing from it.
        return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("?");
    }
    // The slots that one emission reached, as "Party::slot".
    QStringList Reached(const std::vector<SlotRecorder::Call>& calls) const
    {
        // Nothing is sorted or merged here. A slot that ran twice is listed twice, and that is how
        // a doubled connection becomes visible.
        QStringList reached;
        for (const auto& call : calls)
            reached << NameOf(call.receiver) + QStringLiteral("::") + QString::fromLatin1(call.slot);
        return reached;
    }
};

// Checks the connections from the making side, whatever the table says. A failed one is printed by
// name, which is easier to trace than a missing slot in the next test.
TEST_F(WiringTest, EveryManagerConnectionIsMade)
{
    EXPECT_TRUE(probe().FailedConnections().isEmpty()) << probe().FailedConnections().join(QLatin1Char('\n')).toStdString();
}

// Goes through the table with real emissions. The slots truly run, so one emission can change the
// client's state for those after it, and moving table rows also changes the order of these side
// effects.
TEST_F(WiringTest, EachSignalReachesItsSlotsInTableOrder)
{
    int rows = 0;
    const QList<Expected> emissions = ExpectedEmissions(&rows);
    // Guards the table itself: the loop below checks what it is given and would pass just as well
    // with a row missing. Whoever adds or removes a connection changes this number along with the
    // table.
    ASSERT_EQ(rows, 122);
    // A client signed in, so the sign-in and session slots act.
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // Taken once, after the sign-in, and used for the whole loop, which relies on these objects
    // staying in place while the signals go out.
    const auto parties = Parties();
    for (const Expected& emission : emissions) {
        // A new recorder for each emission keeps the calls of one signal from being counted
        // towards the next.
        SlotRecorder recorder;
        // Stops the test if the signal could not be emitted, since an empty result would otherwise
        // look like a missing connection.
        ASSERT_TRUE(EmitWithEmptyArgs(parties.value(emission.sender), emission.signal))
            << emission.sender.toStdString() << " " << emission.signal.constData();
        // Read before the posted events are delivered below, so that slots run by those events do
        // not appear among the ones reached by this emission.
        const QStringList reached = Reached(recorder.Take());
        // The lists must match in full: a missing slot, an extra one, a repeated one or a
        // different order each fail. The check lets the loop go on, so one run can report several
        // wrong signals.
        EXPECT_EQ(reached, ReachedSlots(emission)) << emission.sender.toStdString() << "::" << emission.signal.constData();
        // Delivers what the slots have posted before the next signal goes out. Left queued, that
        // work would pile up and run later, against a state changed by other emissions.
        QCoreApplication::sendPostedEvents();
    }
}

// After a sign-in the toolkit's network thread runs slots of its own while
// the media page is fetched: one still running there hides none of the
// slots an emission here reaches, and is not counted among them.
TEST_F(WiringTest, ASlotRunningOnAnotherThreadHidesNoSlotHere)
{
    // Filled because ExpectedEmissions writes through the pointer; this test does not check the
    // count.
    int rows = 0;
    const QList<Expected> emissions = ExpectedEmissions(&rows);
    // Of all signals this one has the longest receiver list, six slots, so a slot hidden by the
    // busy thread has many places to show.
    const auto logined = std::find_if(emissions.begin(), emissions.end(), [](const Expected& e) {
        return e.sender == QLatin1String("Comm") && e.signal == "signal_OnLogined(int,StructFriendInfo)";
    });
    // Must hold before the iterator is used below. It fails if the row is renamed in the table but
    // not in the search above.
    ASSERT_NE(logined, emissions.end());
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));

    // Declared before the thread so that it is destroyed after it; the thread's function holds a
    // reference to this object.
    HeldSlot held;
    // The direct connection is essential. The object belongs to the test's thread, so an automatic
    // connection would queue the slot there when the signal comes from the other thread, and
    // nothing would be running on that thread.
    QObject::connect(&held, SIGNAL(Go()), &held, SLOT(Hold()), Qt::DirectConnection);
    // Created before the thread starts, so the recorder is already listening when the other thread
    // enters its slot.
    SlotRecorder recorder;
    // QThread::create hands over a thread that is not yet running and has no owner, hence the
    // unique_ptr.
    std::unique_ptr<QThread> other(QThread::create([&held] { emit held.Go(); }));
    other->start();
    // The result is stored instead of asserted at once. Leaving the test here would destroy the
    // thread object and the semaphores while the thread may still be using them.
    const bool entered = held.entered.tryAcquire(1, 10000);
    // Emits only once the other thread is known to be inside Hold(); without that overlap the test
    // would prove nothing.
    const bool emitted = entered && EmitWithEmptyArgs(probe().commMgr(), logined->signal);
    // Taken while the other slot is still held, so the list covers the very moment in which both
    // threads are inside slots.
    const QStringList reached = Reached(recorder.Take());
    // Done whether or not the steps above succeeded, and before the first check that can leave the
    // test, so that the thread can finish.
    held.released.release();
    // Joined before the stored results are checked: from here on the thread no longer touches the
    // objects declared above, and a failing check may return.
    ASSERT_TRUE(other->wait(30000));
    ASSERT_TRUE(entered) << "the other thread's slot did not run";
    ASSERT_TRUE(emitted);
    // Hold() must not be in the list, and the six slots from Main to Session must all be there in
    // order.
    EXPECT_EQ(reached, ReachedSlots(*logined));
}

// Drives the widgets instead of naming their signals where it can, so the path from a click to the
// slot is covered as well. The rows share one frame and run in order, each starting from the state
// the previous one left.
TEST_F(WiringTest, MainBarTimerAndBoxesReachTheirSlots)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    // The clicks below are simulated mouse events, which are meant for widgets in a visible
    // window.
    frame->show();
    // Pairs the one slot that is expected with the action that should trigger it. The actions
    // capture by reference and run later in this test, while the fixture they refer to still
    // exists.
    struct Row
    {
        const char* expected;
        std::function<void()> act;
    };
    // The session switcher's signal is emitted directly with a null event where the other four are
    // clicked. The timer's timeout() goes through EmitWithEmptyArgs by name, because Qt makes that
    // signal private to QTimer and it cannot be emitted from here.
    const QList<Row> rows = {
        {"Main::slot_ContactSwitcherClicked(QMouseEvent*)",
         [&] { QTest::mouseClick(probe().switcher(MainFrame::SwitchContact), Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"Main::slot_DialSwitcherClicked(QMouseEvent*)",
         [&] { QTest::mouseClick(probe().switcher(MainFrame::SwitchDial), Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"Main::slot_HistorySwitcherClicked(QMouseEvent*)",
         [&] { QTest::mouseClick(probe().switcher(MainFrame::SwitchHistory), Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"Main::slot_WebLinkSwitcherClicked(QMouseEvent*)",
         [&] { QTest::mouseClick(probe().switcher(MainFrame::SwitchWebLink), Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"Main::slot_SessionSwitcherClicked(QMouseEvent*)",
         [&] { emit probe().switcher(MainFrame::SwitchSession)->MouseReleased(nullptr); }},
        {"Main::slot_CheckBalanceBtnClicked()", [&] { probe().balanceBtn()->click(); }},
        {"Main::slot_UserPictureClicked()", [&] { probe().userPictureBtn()->click(); }},
        {"Main::slot_StateBtnClicked()", [&] { probe().stateBtn()->click(); }},
        {"Main::slot_MainMenuBtnClicked()", [&] { probe().mainMenuBtn()->click(); }},
        {"Main::slot_FlashTrayIcon()", [&] { EmitWithEmptyArgs(probe().flashTimer(), "timeout()"); }},
        {"Main::slot_QuitConfig(int)", [&] { emit probe().quitBox()->CheckConfig(0); }},
        {"Main::slot_QuitConfirmation()", [&] { emit probe().quitBox()->OKBtnClickedSignal(); }},
        {"Main::slot_BalanceConfig(int)", [&] { emit probe().balanceBox()->CheckConfig(0); }},
        {"Main::slot_BalanceConfirmation()", [&] { emit probe().balanceBox()->OKBtnClickedSignal(); }},
    };
    for (const Row& row : rows) {
        // Made just before the action, so the sign-in and the showing of the frame leave nothing
        // in it.
        SlotRecorder recorder;
        row.act();
        // Compared with a list of one, so a second slot reached by the same click fails the row as
        // surely as none at all.
        EXPECT_EQ(Reached(recorder.Take()), QStringList{QString::fromLatin1(row.expected)}) << row.expected;
    }
}

// Needs no sign-in: the menu actions, the tray icon and their slots exist as soon as the frame
// does. One of the actions has to be enabled by hand for that reason.
TEST_F(WiringTest, MenuActionsAndTrayReachTheirSlots)
{
    struct Row
    {
        const char* expected;
        std::function<void()> act;
    };
    // QAction::trigger() does nothing on a disabled action, so the logout action is enabled before
    // it is triggered. The language row takes the action at index 2 and thus needs at least three
    // languages in the menu.
    const QList<Row> rows = {
        {"Main::slot_StateChanged(QAction*)", [&] { probe().presenceAction(2)->trigger(); }},
        {"Main::slot_ShowMainFrame()", [&] { probe().showAction()->trigger(); }},
        {"Main::slot_OnTriggeredLogout()", [&] { probe().logoutAction()->setEnabled(true); probe().logoutAction()->trigger(); }},
        {"Main::slot_DoQuit()", [&] { probe().quitAction()->trigger(); }},
        {"Main::slot_ViewNetworkSettings()", [&] { probe().networkSettingsAction()->trigger(); }},
        {"Main::slot_DoModifyProfile()", [&] { probe().modifyProfileAction()->trigger(); }},
        {"Main::slot_DoModifyPasswd()", [&] { probe().modifyPasswdAction()->trigger(); }},
        {"Main::slot_LanguageChanged(QAction*)", [&] { probe().languageActions().at(2)->trigger(); }},
        {"Main::slot_OpenSettingDlg()", [&] { probe().optionsAction()->trigger(); }},
        {"Main::slot_About()", [&] { probe().aboutAction()->trigger(); }},
        {"Main::slot_CheckUpdateWithRemind()", [&] { probe().checkUpdateAction()->trigger(); }},
        {"Main::slot_IconActivated(QSystemTrayIcon::ActivationReason)",
         [&] { emit probe().trayIcon()->activated(QSystemTrayIcon::Trigger); }},
        {"Main::slot_MessageClicked()", [&] { emit probe().trayIcon()->messageClicked(); }},
    };
    for (const Row& row : rows) {
        SlotRecorder recorder;
        row.act();
        EXPECT_EQ(Reached(recorder.Take()), QStringList{QString::fromLatin1(row.expected)}) << row.expected;
        // Several of these slots open windows or change the frame. Their posted events are
        // delivered now, after the comparison, so that they neither count for this row nor wait
        // for the next.
        QCoreApplication::sendPostedEvents();
    }
}

// Covers the windows that exist only after being asked for. Their connections come later than
// those of the managers, and Qt runs slots in the order of connection, so for shared signals the
// window's slot must come last.
TEST_F(WiringTest, OnDemandWindowsAreWiredOnceAndHearAfterTheOthers)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    probe().modifyProfileAction()->trigger();
    probe().optionsAction()->trigger();
    probe().aboutAction()->trigger();
    // Held from the first opening on. The rows below emit from these same objects, and the end of
    // the test compares the settings pointer with the current one.
    ProfileWnd* profile = probe().profileWnd();
    SettingsWnd* settings = probe().settingsWnd();
    // Without this check a window that did not open would put a null sender into the rows.
    ASSERT_TRUE(profile && settings && probe().aboutWnd());
    // A second opening does not wire the windows again.
    probe().modifyPasswdAction()->trigger();
    // The options action is repeated for the settings window, as the password action above is for
    // the profile window. If an opening connected again, the rows below would find their slot
    // twice, for example two entries of "Contact::slot_ChangeDisplayMode(int)" where one is
    // expected.
    probe().optionsAction()->trigger();

    // Has an object as sender, not a party name, because the windows are not in Parties(); the
    // expected list may hold several slots.
    struct Row
    {
        QObject* sender;
        const char* signal;
        QStringList expected;
    };
    // The three close signals stand last, since their slots lead to the deletion of the windows
    // that the earlier rows emit from. Signal names are looked up as text and must match the
    // declared spelling letter by letter, "singal_ProfileWidgetClose()" included.
    const QList<Row> rows = {
        {settings, "signal_ChangeDisplayMode(int)", {"Contact::slot_ChangeDisplayMode(int)"}},
        {settings, "signal_ChangeReadMsgHotkey(int,int)", {"Main::slot_ChangeReadMsgHotkey(int,int)"}},
        {profile, "signal_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)",
         {"Comm::slot_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)"}},
        {probe().commMgr(), "signal_OnModifiedMyInfo(int,int)",
         {"Main::slot_OnModifiedMyInfo(int,int)", "Chat::slot_OnModifiedMyInfo(int,int)",
          "ProfileWnd::slot_OnModifiedMyInfo(int,int)"}},
        {profile, "signal_UpdatePasswd(int,LPCTSTR,LPCTSTR)", {"Comm::slot_UpdatePasswd(int,LPCTSTR,LPCTSTR)"}},
        {probe().commMgr(), "signal_OnModifiedPassword(int,int)", {"ProfileWnd::slot_OnModifiedPassword(int,int)"}},
        {profile, "signal_SetUserPrivacy(int,int,int)", {"Comm::slot_SetUserPrivacy(int,int,int)"}},
        {probe().commMgr(), "signal_OnSetPrivacy(int,int)", {"ProfileWnd::slot_OnSetPrivacy(int,int)"}},
        {profile, "signal_GetUserPrivacy(int,LOGICGLOBALID)", {"Comm::slot_GetUserPrivacy(int,LOGICGLOBALID)"}},
        {probe().commMgr(), "signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)",
         {"Contact::slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)",
          "ProfileWnd::slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)"}},
        {probe().aboutWnd(), "signal_AboutWidgetClose()", {"Main::slot_AboutWidgetClose()"}},
        {profile, "singal_ProfileWidgetClose()", {"Main::slot_ProfileWidgetClose()"}},
        {settings, "signal_SettingsWidgetClose()", {"Main::slot_SettingsWidgetClose()"}},
    };
    // Unlike the loop over the table, this one delivers no posted events between rows, so the
    // windows outlive the loop even after their close signals.
    for (const Row& row : rows) {
        SlotRecorder recorder;
        ASSERT_TRUE(EmitWithEmptyArgs(row.sender, row.signal)) << row.signal;
        EXPECT_EQ(Reached(recorder.Take()), row.expected) << row.signal;
    }
    // The close reports delete the windows once the event loop runs.
    EXPECT_EQ(probe().settingsWnd(), settings);
    // The turning point of the check: just before it the settings window is still the one opened
    // first, and just after it the three pointers must be null. This shows that deletion is
    // deferred, so a window is not destroyed while its own signal is still being emitted.
    QCoreApplication::sendPostedEvents();
    // Null pointers also show that the frame has let go of the windows and does not keep an
    // address that is no longer valid.
    EXPECT_EQ(probe().settingsWnd(), nullptr);
    EXPECT_EQ(probe().profileWnd(), nullptr);
    EXPECT_EQ(probe().aboutWnd(), nullptr);
}

} // namespace

#include "wiring_test.moc"
