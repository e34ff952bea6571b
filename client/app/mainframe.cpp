/*
 * Builds the client's main window, wires the managers to one another and to the window, and turns
 * their reports into pages, titles, tray state and message boxes. The constructor makes managers,
 * menus, tray, texts and layout in that order, since later steps use what earlier ones made.
 * Sign-in, call and logout slots then move the window between the login page, the signed-in pages
 * and the call page, guided by a shared state number and the user record in the hub. Leaving runs
 * through a quit handler, and the destructor finishes with a one-time shutdown.
 */
#include "client/app/mainframe.h"

#include "client/app/mainframemenus.h"
#include "client/app/mainframetray.h"
#include "client/app/mainframewindows.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/contacts/advancedsearchwidget.h"
#include "client/shell/application.h"
#include "client/shell/richtextrule.h"
#include "client/chat/chatmgr.h"
#include "client/bridge/commmgr.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/settings/profilewnd.h"
#include "client/settings/settingswnd.h"
#include "client/shell/widgets/aboutwindow.h"
#include "client/contacts/contactmgr.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/countrylist.h"
#include "client/calls/dialmgr.h"
#include "client/shell/encryptionmgr.h"
#include "client/settings/flashplayer.h"
#include "client/app/globalhotkey.h"
#include "client/contacts/historymanager.h" // completes the history page's window pointer
#include "client/contacts/historymgr.h"
#include "client/bridge/loginmgr.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/settings/pagepersonal.h"
#include "client/shell/pentagon.h"
#include "client/shell/soundmodule.h"
#include "client/calls/sessionmgr.h"
#include "client/shell/updatecheck.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/transientgrowth.h"
#include "client/shell/windowslot.h"
#include "client/settings/weblinkmgr.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/windowbus.h"
#include "platform/wintext.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kResources = QStringLiteral(":/MainFrame/Resources/");
// Rows of the header band below the header's lowest widget: fewer than the
// layout's spacing, so plain background stays between the band and the page.
constexpr int kHeaderBandBelow = 2;
// Picture name stems, read with the same index as m_switchers and as the slot table in
// InitMainBar, so the three must keep one order.
const char* const kSwitcherStems[MainFrame::kSwitcherCount] = {"contact", "dial", "history", "OXU", "call"};

// The parties of the managers' connection table.
enum class Party { Main, Login, Comm, Contact, Dial, History, Session, Chat };

// One row of the connection table. The signatures are plain text that Qt looks up at run time, so
// a misspelt name or argument list still compiles and shows up only as a failed connection in
// ConnectManagers.
struct Wire
{
    Party sender;
    const char* signal;
    Party receiver;
    const char* slot;
};

// Every connection between the managers and to the main window, in the
// order they are made: where one signal has several receivers, they are
// called in this order.
const Wire kManagerWires[] = {
    {Party::Login, "signal_OpenSettingDlg(int,QString)", Party::Main, "slot_OpenSettingDlg(int,QString)"},
    {Party::Login, "signal_Login(QString,QString,int)", Party::Comm, "slot_DoLogin(QString,QString,int)"},
    {Party::Login, "signal_Logout()", Party::Comm, "slot_DoLogout()"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::Main, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::Login, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::Dial, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::Contact, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::History, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_OnLogined(int,StructFriendInfo)", Party::Session, "slot_OnLogined(int,StructFriendInfo)"},
    {Party::Comm, "signal_LogoutByError(int)", Party::Main, "slot_LogoutByError(int)"},
    {Party::Comm, "signal_OnCheckBalance(int,int,int,int)", Party::Main, "slot_OnCheckBalance(int,int,int,int)"},
    {Party::Comm, "signal_OnModifiedMyInfo(int,int)", Party::Main, "slot_OnModifiedMyInfo(int,int)"},
    {Party::Comm, "signal_OnGetGroupList(int,int,CGroupInfoArray&)", Party::Contact,
     "slot_OnGetGroupList(int,int,CGroupInfoArray&)"},
    {Party::Comm, "signal_OnGetFriendList(int,int,CFriendInfoArray&)", Party::Contact,
     "slot_OnGetFriendList(int,int,CFriendInfoArray&)"},
    {Party::Comm, "signal_OnGetServiceCenter(int,int,CFriendInfoArray&)", Party::Contact,
     "slot_OnGetServiceCenter(int,int,CFriendInfoArray&)"},
    {Party::Comm, "signal_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int)", Party::Contact,
     "slot_OnRecvVerifyIdentifyRequest(StructFriendInfo,QString,int)"},
    {Party::Comm, "signal_OnSendOfflineVerifyMsg(int,int)", Party::Contact, "slot_OnSendOfflineVerifyMsg(int,int)"},
    {Party::Comm, "signal_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR)", Party::Contact,
     "slot_OnRecvVerifyIdentifyResponse(int,LOGICGLOBALID,LPTSTR)"},
    {Party::Comm, "signal_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int)", Party::Contact,
     "slot_RecvOfflineVerifyMsg(int,int,LPCTSTR,StructFriendInfo,LPCTSTR,int)"},
    {Party::Comm, "signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)", Party::Contact,
     "slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)"},
    {Party::Comm, "signal_SendDataIncludeVerifyDataFailed(int,int)", Party::Contact,
     "slot_SendDataIncludeVerifyDataFailed(int,int)"},
    {Party::Comm, "signal_OnRemoveCertainFriend(int,int,LOGICGLOBALID)", Party::Contact,
     "slot_OnRemoveCertainFriend(int,int,LOGICGLOBALID)"},
    {Party::Comm, "signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)", Party::Contact,
     "slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)"},
    {Party::Session, "signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)", Party::Contact,
     "slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)"},
    {Party::Chat, "signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)", Party::Contact,
     "slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)"},
    {Party::History, "signal_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)", Party::Contact,
     "slot_OnGetCertainUserInfoByGlobalID_Contact(int,int,StructFriendInfo&)"},
    {Party::Comm, "signal_OnFriendStatusChanged(LOGICGLOBALID,int)", Party::Contact,
     "slot_OnFriendStatusChanged(LOGICGLOBALID,int)"},
    {Party::Comm, "signal_OnCreateCustomGroup(int,int,int)", Party::Contact, "slot_OnCreateCustomGroup(int,int,int)"},
    {Party::Comm, "signal_OnAdvancedSearch(int,int,CFriendInfoArray&,int)", Party::Contact,
     "slot_OnAdvancedSearch(int,int,CFriendInfoArray&,int)"},
    {Party::Comm, "signal_OnAddNewFriend(int,int,StructFriendInfo)", Party::Contact,
     "slot_OnAddNewFriend(int,int,StructFriendInfo)"},
    {Party::Comm, "signal_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)", Party::Contact,
     "slot_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)"},
    {Party::Comm, "signal_RecvChatData(int,LPBYTE,DWORD,StructFriendInfo,int,CLogicGlobalIDArray)", Party::Chat,
     "slot_RecvChatData(int,LPBYTE,DWORD,StructFriendInfo,int,CLogicGlobalIDArray)"},
    {Party::Comm,
     "signal_RecvOfflineMsg(int,int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR,int)",
     Party::Chat, "slot_RecvOfflineMsg(int,int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR,int)"},
    {Party::Comm, "signal_OnGetCertainUserInfoByGlobalID_Chat(int,int,StructFriendInfo)", Party::Chat,
     "slot_RecvGetUserInfoResponseByGlobalID(int,int,StructFriendInfo)"},
    {Party::Comm, "signal_OnRecvChatDataArriveResponse(int,LOGICGLOBALID,LPTSTR)", Party::Chat,
     "slot_OnRecvChatDataArriveResponse(int,LOGICGLOBALID,LPTSTR)"},
    {Party::Comm, "signal_OnSaveOfflineMsg(int,int)", Party::Chat, "slot_OnSaveOfflineMsg(int,int)"},
    {Party::Comm, "signal_RecvShowInputNowTip(LOGICGLOBALID)", Party::Chat, "slot_RecvInputNowTip(LOGICGLOBALID)"},
    {Party::Comm, "signal_OnFriendStatusChanged(LOGICGLOBALID,int)", Party::Chat,
     "slot_OnFriendStatusChanged(LOGICGLOBALID,int)"},
    {Party::Comm, "signal_OnModifiedMyInfo(int,int)", Party::Chat, "slot_OnModifiedMyInfo(int,int)"},
    {Party::Comm, "signal_FlashScreen(StructFriendInfo,int)", Party::Chat,
     "slot_FlashCertainChatWindow(StructFriendInfo,int)"},
    {Party::Comm, "signal_SendDataIncludeChatDataFailed(int,int)", Party::Chat,
     "slot_SendDataIncludeChatDataFailed(int,int)"},
    {Party::Comm, "signal_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)", Party::Chat,
     "slot_OnCheckIsCertainUserContact(int,int,LOGICGLOBALID,int,int,int)"},
    {Party::Comm, "signal_OnRecvBusyResponse(LOGICGLOBALID,LPTSTR)", Party::Session,
     "slot_OnRecvBusyResponse(LOGICGLOBALID,LPTSTR)"},
    {Party::Comm, "signal_OnGetAddParticipants(LOGICGLOBALID,CParticipantsArray)", Party::Session,
     "slot_OnGetAddParticipants(LOGICGLOBALID,CParticipantsArray)"},
    {Party::Comm, "signal_OnGetCertainUserBeKickedOut(LOGICGLOBALID,LOGICGLOBALID)", Party::Session,
     "slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID,LOGICGLOBALID)"},
    {Party::Comm, "signal_OnGetCertainUserHangup(LOGICGLOBALID)", Party::Session,
     "slot_OnGetCertainUserHangup(LOGICGLOBALID)"},
    {Party::Comm, "signal_DoPrepareForwardOperation(LOGICGLOBALID,LPTSTR)", Party::Session,
     "slot_DoPrepareForwardOperation(LOGICGLOBALID,LPTSTR)"},
    {Party::Comm, "signal_DoCallForwardPhoneNumber(QString)", Party::Session, "slot_DoCallForwardPhoneNumber(QString)"},
    {Party::Comm, "signal_DoNeedForwardPasswd(int,LOGICGLOBALID)", Party::Session,
     "slot_DoNeedForwardPasswd(int,LOGICGLOBALID)"},
    {Party::Comm, "signal_DoNeedManualNumber(LOGICGLOBALID)", Party::Session, "slot_DoNeedManualNumber(LOGICGLOBALID)"},
    {Party::Comm, "signal_DoEndForwardSession()", Party::Session, "slot_DoEndForwardSession()"},
    {Party::Comm, "signal_AudioSessionError(int)", Party::Session, "slot_AudioSessionErrorFollowWork(int)"},
    {Party::Comm, "signal_OnAudioSessionCreated(int,LPTSTR,unsigned short,LOGICSESSIONID)", Party::Session,
     "slot_OnAudioSessionCreated(int,LPTSTR,unsigned short,LOGICSESSIONID)"},
    {Party::Comm, "signal_OnAudioSessionJoined(int,LOGICSESSIONID,IAudioSessionCallObject*)", Party::Session,
     "slot_OnAudioSessionJoined(int,LOGICSESSIONID,IAudioSessionCallObject*)"},
    {Party::Comm, "signal_OnGetIncomingCall(LPTSTR,unsigned short,LOGICSESSIONID,CParticipantsArray)", Party::Session,
     "slot_OnGetIncomingCall(LPTSTR,unsigned short,LOGICSESSIONID,CParticipantsArray)"},
    {Party::Comm, "signal_OnGetCertainUserInfoByGlobalID_Session(int,int,StructFriendInfo&)", Party::Session,
     "slot_OnGetCertainUserInfoByGlobalID_Session(int,int,StructFriendInfo&)"},
    {Party::Comm, "signal_StartReloginProcess()", Party::Login, "slot_StartReloginProcess()"},
    {Party::Comm, "signal_OnGetCertainUserInfoByGlobalID_History(int,int,StructFriendInfo&)", Party::History,
     "slot_OnGetCertainUserInfoByGlobalID_History(int,int,StructFriendInfo&)"},
    {Party::Comm, "signal_OnGetPhonebook(int,int,CPhoneBookItemArray)", Party::Dial,
     "slot_OnGetPhonebook(int,int,CPhoneBookItemArray)"},
    {Party::Comm, "signal_OnAddPhoneNumber(int,int,int)", Party::Dial, "slot_OnAddPhoneNumber(int,int,int)"},
    {Party::Contact, "signal_Option()", Party::Main, "slot_OpenSettingDlg()"},
    {Party::Contact, "signal_MsgReminder(StructFriendInfo)", Party::Main, "slot_MsgReminder(StructFriendInfo)"},
    {Party::Contact, "signal_RemoveCertainFriend(int,LOGICGLOBALID)", Party::Comm,
     "slot_RemoveCertainFriend(int,LOGICGLOBALID)"},
    {Party::Contact, "signal_ViewProfile(int,LOGICGLOBALID)", Party::Comm,
     "slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)"},
    {Party::Contact, "signal_CreateNewGroup(QString)", Party::Comm, "slot_CreateNewGroup(QString)"},
    {Party::Contact, "signal_DelGroup(int)", Party::Comm, "slot_DelGroup(int)"},
    {Party::Contact, "signal_RenameGroup(int,QString)", Party::Comm, "slot_RenameGroup(int,QString)"},
    {Party::Contact, "signal_AdvancedSearch(int,LPBYTE,DWORD)", Party::Comm, "slot_AdvancedSearch(int,LPBYTE,DWORD)"},
    {Party::Contact, "signal_AddContact(int,LOGICGLOBALID)", Party::Comm, "slot_AddContact(int,LOGICGLOBALID)"},
    {Party::Contact, "signal_ChangeUserGroup(int,int,LOGICGLOBALID)", Party::Comm,
     "slot_ChangeUserGroup(int,int,LOGICGLOBALID)"},
    {Party::Contact, "signal_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int)", Party::Comm,
     "slot_SendVerifyIdentifyMsg(int,LOGICGLOBALID,LPCTSTR,int)"},
    {Party::Contact, "signal_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int)", Party::Comm,
     "slot_SendVerifyIdentifyOfflineMsg(int,LOGICGLOBALID,LPCTSTR,int)"},
    {Party::Contact, "signal_GetUserPrivacy(int,LOGICGLOBALID)", Party::Comm, "slot_GetUserPrivacy(int,LOGICGLOBALID)"},
    {Party::Contact, "signal_CheckIsCertainUserContact(int,LOGICGLOBALID)", Party::Comm,
     "slot_CheckIsCertainUserContact(int,LOGICGLOBALID)"},
    {Party::Contact, "signal_StartChat(StructFriendInfo)", Party::Chat, "slot_StartChat(StructFriendInfo)"},
    {Party::Contact, "signal_ViewChatRecord(StructFriendInfo&,StructFriendInfo&)", Party::Chat,
     "slot_ViewChatRecords(StructFriendInfo&,StructFriendInfo&)"},
    {Party::Contact, "signal_RefreshContactInfos(StructFriendInfo)", Party::Chat,
     "slot_RefreshContactInfo(StructFriendInfo)"},
    {Party::Contact, "signal_StartCall(CFriendInfoArray)", Party::Session, "slot_StartSession(CFriendInfoArray)"},
    {Party::Contact, "signal_ServiceCenterStart(StructFriendInfo)", Party::Session,
     "slot_ServiceCenterStartSession(StructFriendInfo)"},
    {Party::Contact, "signal_ViewBindPhones(StructFriendInfo)", Party::Dial, "slot_ViewBindPhones(StructFriendInfo)"},
    {Party::Chat, "signal_MsgReminder(StructFriendInfo)", Party::Main, "slot_MsgReminder(StructFriendInfo)"},
    {Party::Chat, "signal_ViewMsgInitiatively(LOGICGLOBALID)", Party::Main, "slot_ViewMsgInitiatively(LOGICGLOBALID)"},
    {Party::Chat, "signal_SendChatDataToCertainUser(int,LPBYTE,DWORD,LOGICGLOBALID)", Party::Comm,
     "slot_SendChatDataToCertainUser(int,LPBYTE,DWORD,LOGICGLOBALID)"},
    {Party::Chat, "signal_SaveOfflineMsg(int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR)",
     Party::Comm, "slot_SaveOfflineMsg(int,int,CLogicGlobalIDArray,LPCTSTR,LOGICGLOBALID,LOGICGLOBALID,LPCTSTR)"},
    {Party::Chat, "signal_GetCertainUserInfoByGlobalID(int,LOGICGLOBALID)", Party::Comm,
     "slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)"},
    {Party::Chat, "signal_ShowInputNowTip(LOGICGLOBALID)", Party::Comm, "slot_ShowInputNowTip(LOGICGLOBALID)"},
    {Party::Chat, "signal_SendGetCertainParticipantInfoRequest(int,LOGICGLOBALID)", Party::Comm,
     "slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)"},
    {Party::Chat, "signal_FlashScreen(LOGICGLOBALID,int)", Party::Comm, "slot_FlashScreen(LOGICGLOBALID,int)"},
    {Party::Chat, "signal_CheckIsCertainUserContact(int,LOGICGLOBALID)", Party::Comm,
     "slot_CheckIsCertainUserContact(int,LOGICGLOBALID)"},
    {Party::Chat, "signal_AppendRecentContact(StructFriendInfo)", Party::Contact,
     "slot_AppendRecentContact(StructFriendInfo)"},
    {Party::Chat, "signal_StartCall(CFriendInfoArray)", Party::Session, "slot_StartSession(CFriendInfoArray)"},
    {Party::Chat, "signal_ViewBindPhones(StructFriendInfo)", Party::Dial, "slot_ViewBindPhones(StructFriendInfo)"},
    {Party::Chat, "signal_RecvChatDataKept(int,LOGICGLOBALID,bool)", Party::Comm,
     "slot_RecvChatDataKept(int,LOGICGLOBALID,bool)"},
    {Party::Chat, "signal_OfflineMsgKept(bool)", Party::Comm, "slot_OfflineMsgKept(bool)"},
    {Party::Session, "signal_HighlightRecordItem(RecordItem)", Party::Main, "slot_HighlightRecordItem(RecordItem)"},
    {Party::Session, "signal_RefreshAccountBalance()", Party::Main, "slot_RefreshAccountBalance()"},
    {Party::Session, "signal_StartSession()", Party::Main, "slot_StartSession()"},
    {Party::Session, "signal_EndSession()", Party::Main, "slot_EndSession()"},
    {Party::Session, "signal_CreateAudioSession()", Party::Comm, "slot_CreateAudioSession()"},
    {Party::Session, "signal_JoinAudioSession(LPCTSTR,unsigned short,LOGICSESSIONID,IAudioSessionCallback*)",
     Party::Comm, "slot_JoinAudioSession(LPCTSTR,unsigned short,LOGICSESSIONID,IAudioSessionCallback*)"},
    {Party::Session, "signal_SendStartForwardVoiceMenu(CONCISEINFO)", Party::Comm,
     "slot_SendStartForwardVoiceMenu(CONCISEINFO)"},
    {Party::Session, "signal_SendForwardStep(LOGICGLOBALID,int,QString)", Party::Comm,
     "slot_SendForwardStep(LOGICGLOBALID,int,QString)"},
    {Party::Session, "signal_LeaveAudioSession()", Party::Comm, "slot_LeaveAudioSession()"},
    {Party::Session,
     "signal_SendCallRequest(int,CLogicGlobalIDArray,CParticipantsArray,LPCTSTR,unsigned short,LOGICSESSIONID)",
     Party::Comm, "slot_SendCallRequest(int,CLogicGlobalIDArray,CParticipantsArray,LPCTSTR,unsigned short,LOGICSESSIONID)"},
    {Party::Session, "signal_SendAddParticipantsAnnouncement(CLogicGlobalIDArray,CParticipantsArray)", Party::Comm,
     "slot_SendAddParticipantsAnnouncement(CLogicGlobalIDArray,CParticipantsArray)"},
    {Party::Session, "signal_SendEndSessionAnnouncement(CLogicGlobalIDArray)", Party::Comm,
     "slot_SendEndSessionAnnouncement(CLogicGlobalIDArray)"},
    {Party::Session, "signal_SendKickOutCertainUserAnnouncement(LOGICGLOBALID,LOGICGLOBALID)", Party::Comm,
     "slot_SendKickOutCertainUserAnnouncement(LOGICGLOBALID,LOGICGLOBALID)"},
    {Party::Session, "signal_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)", Party::Comm,
     "slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)"},
    {Party::Session, "signal_StartChat(StructFriendInfo)", Party::Chat, "slot_StartChat(StructFriendInfo)"},
    {Party::Session, "signal_RecordSession(RecordItem)", Party::History, "slot_AddRecord(RecordItem)"},
    {Party::Dial, "signal_ViewHistory()", Party::Main, "slot_ViewHistory()"},
    {Party::Dial, "signal_UpdateCertainNumberInfo(int,QString,QString,QString,QString)", Party::Comm,
     "slot_UpdateCertainNumberInfo(int,QString,QString,QString,QString)"},
    {Party::Dial, "signal_AddPhoneNumber(QString,QString,QString,QString)", Party::Comm,
     "slot_AddPhoneNumber(QString,QString,QString,QString)"},
    {Party::Dial, "signal_DelPhoneNumber(int)", Party::Comm, "slot_DelPhoneNumber(int)"},
    {Party::Dial, "signal_RefreshPhoneBook()", Party::Comm, "slot_RefreshPhoneBook()"},
    {Party::Dial, "signal_DialBtn(int)", Party::Session, "slot_DialCertainBtn(int)"},
    {Party::Dial, "signal_CallCertainPhone(CFriendInfoArray)", Party::Session, "slot_StartSession(CFriendInfoArray)"},
    {Party::History, "signal_Option()", Party::Main, "slot_OpenSettingDlg()"},
    {Party::History, "signal_ViewProfile(int,LOGICGLOBALID)", Party::Comm,
     "slot_GetCertainUserInfo_byGlobalID(int,LOGICGLOBALID)"},
    {Party::History, "signal_StartChat(StructFriendInfo)", Party::Chat, "slot_StartChat(StructFriendInfo)"},
    {Party::History, "signal_StartCall(CFriendInfoArray)", Party::Session, "slot_StartSession(CFriendInfoArray)"},
    {Party::History, "signal_RecentContact(StructFriendInfo)", Party::Contact,
     "slot_AppendRecentContact(StructFriendInfo)"},
};

// Puts in front of the signature the code digit that the SIGNAL() macro would add; the string form
// of connect() needs it to tell signals from slots.
QByteArray SignalText(const char* signature)
{
    return QByteArray::number(QSIGNAL_CODE) + signature;
}

// The same for slots, with the digit that SLOT() adds.
QByteArray SlotText(const char* signature)
{
    return QByteArray::number(QSLOT_CODE) + signature;
}

CurrentUserInfo* Hub()
{
    return Pentagon::GetCurrentUser();
}

GlobalSettings* Settings()
{
    return Pentagon::GetGlobalSettings();
}

// The state number shared across the client. Here 3 is set when a call session starts and 2 when
// it ends, while 0 and 1 count as signed out.
int ClientState()
{
    return Pentagon::GetSharedState()->GetValue();
}

bool SignedOut()
{
    const int state = ClientState();
    return state == 0 || state == 1;
}

// Fills a fresh record from the hub, so callers work with the user's data as it stands now rather
// than with a copy kept in the window.
StructFriendInfo HubRecord()
{
    StructFriendInfo info;
    Hub()->GetUserInfo(info);
    return info;
}

} // namespace

// Hands the player to the managers that exist. The settings window is not among them: it gets the
// player when slot_OpenSettingDlg opens it. An empty function makes PlaySound do nothing.
void MainFrame::SetSoundPlayer(std::function<void(const QString&)> player)
{
    m_soundPlayer = std::move(player);
    ProfileWnd::SetSoundPlayer(m_soundPlayer);
    if (m_contactMgr)
        m_contactMgr->setSoundPlayer(m_soundPlayer);
    if (m_chatMgr)
        m_chatMgr->setSoundPlayer(m_soundPlayer);
    if (m_dialMgr)
        m_dialMgr->setSoundPlayer(m_soundPlayer);
    if (m_loginMgr)
        m_loginMgr->SetSoundPlayer(m_soundPlayer);
    if (m_commMgr)
        m_commMgr->SetSoundPlayer(m_soundPlayer);
}

MainFrame::MainFrame(QWidget* parent, Qt::WindowFlags flags)
    : PictureBkWndModel(parent, flags)
{
    // exit() rather than quit(): quit() first asks every window to close, and
    // framed windows only hide on close, which would cancel it.
    m_quitHandler = [] { QCoreApplication::exit(0); };
    // The order matters: the tray takes its context menu from the menus, retranslateUi writes into
    // widgets, menus and tray, and the layout places widgets that InitManagers made. Hiding comes
    // last, so the window starts with the login page and without the signed-in buttons.
    InitManagers();
    InitMenus();
    InitTrayIcon();
    retranslateUi();
    InitLayout();
    HideSignedInWidgets();

    // A panel that needs more room (the call rules, the relogin countdown)
    // grows the window only while it shows.
    new TransientGrowth(this);
    resize(250, 600);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen known, a width of 1024 puts the window at x = 768, plus the slot's offset.
    const int availableWidth = screen ? screen->availableGeometry().width() : 1024;
    // A second client on the same display opens beside the first rather
    // than exactly on top of it.
    m_windowSlot = std::make_unique<WindowSlot>(WindowSlot::CurrentDisplay());
    move(QPoint(availableWidth * 3 / 4, 80) + m_windowSlot->Offset());

    m_hotkey = new GlobalHotkey(this);
    connect(m_hotkey, SIGNAL(activated(int)), this, SLOT(slot_HotkeyActivated(int)));
    // Modifier value 3 is Alt (1) plus Ctrl (2), so the starting hot key is Ctrl+Alt+X. The result
    // is not used: if the key is taken, the client runs on without it.
    m_hotkey->Register(kHotkeyId, 3, 'X');

    m_loginMgr->loadUserList();
    m_updateCheck = new UpdateCheck(this);
    connect(m_updateCheck, &UpdateCheck::signal_CheckFailed, this, &MainFrame::OnUpdateCheckFailed);
    connect(m_updateCheck, &UpdateCheck::signal_NotARecipe, this, &MainFrame::OnNotARecipe);
    connect(m_updateCheck, &UpdateCheck::signal_UpdateFound, this, &MainFrame::OnUpdateFound);
    connect(m_updateCheck, &UpdateCheck::signal_UpToDate, this, &MainFrame::OnUpToDate);
    connect(m_updateCheck, &UpdateCheck::signal_CannotCheck, this, &MainFrame::OnCannotCheck);
    // Started after the outcome signals are connected, so an answer given at once is not missed.
    slot_CheckUpdate();
    // The window waits for the update check only where the tray can bring
    // it back (elsewhere it would stay out of reach), and then only briefly:
    // a slow update server must not keep the user from it.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        slot_ShowMainFrame();
    else
        QTimer::singleShot(kStartupWindowWaitMs, this, [this] {
            // A check that has ended by now has already gone through its outcome slot; OnUpToDate
            // and OnUpdateCheckFailed, for example, show the window themselves.
            if (m_updateCheck->IsRunning())
                slot_ShowMainFrame();
        });
}

MainFrame::~MainFrame()
{
    // Runs while the managers still exist; as children of this window they are deleted later, by
    // the base class destructor.
    ShutDown();
    // The windows and the menus without a parent go with the window; the
    // country list and the cipher stay, as the hub hands them out.
    m_windows.reset();
    m_menus.reset();
}

// Makes the objects the rest of the window leans on. The country list and the cipher go to the hub
// before any manager is built, so a manager's constructor can already find them there.
void MainFrame::InitManagers()
{
    m_countryList = new CountryList(nullptr);
    Hub()->SetCountryList(m_countryList);
    m_encryptionMgr = new EncryptionMgr();
    Hub()->SetEncryptionMgr(m_encryptionMgr);

    m_commMgr = new CommMgr(this);
    // This widget and the chat manager get no place in the page stack. As children of the window
    // without a layout they would otherwise be drawn over its corner once the window is shown.
    m_commMgr->hide();
    m_loginMgr = new LoginMgr(this);
    m_contactMgr = new ContactMgr(this);
    m_dialMgr = new DialMgr(this);
    m_historyMgr = new HistoryMgr(this);
    m_webLinkMgr = new WebLinkMgr(this);
    m_sessionMgr = new SessionMgr(this);
    m_chatMgr = new ChatMgr(this);
    m_chatMgr->hide();

    // All the managers have to exist by now, as the table is resolved to object pointers at this
    // moment.
    ConnectManagers();
    InitMainBar();

    m_tray = std::make_unique<MainFrameTray>(this);
    // The tray object owns the timer, but the ticks come through this window's slot, which passes
    // them back to it.
    connect(m_tray->flashTimer(), SIGNAL(timeout()), this, SLOT(slot_FlashTrayIcon()));
    m_windows = std::make_unique<MainFrameWindows>(this, m_commMgr, m_contactMgr);

    m_flashPlayer = new FlashPlayer(this);
}

// Resolves each row of the table to two objects and connects them by signature, from top to
// bottom, which fixes the order in which several receivers of one signal are called.
void MainFrame::ConnectManagers()
{
    auto party = [this](Party p) -> QObject* {
        switch (p) {
        case Party::Main: return this;
        case Party::Login: return m_loginMgr;
        case Party::Comm: return m_commMgr;
        case Party::Contact: return m_contactMgr;
        case Party::Dial: return m_dialMgr;
        case Party::History: return m_historyMgr;
        case Party::Session: return m_sessionMgr;
        case Party::Chat: return m_chatMgr;
        }
        return nullptr;
    };
    for (const Wire& wire : kManagerWires) {
        // The temporary byte arrays live until the whole statement ends, so the raw pointers taken
        // from them stay valid during the call.
        const QMetaObject::Connection made = connect(party(wire.sender), SignalText(wire.signal).constData(),
                                                     party(wire.receiver), SlotText(wire.slot).constData());
        // A failed connection does not stop the client. It is kept as "signal -> slot" text, so it
        // can be found without reading the log.
        if (!made)
            m_failedConnections << QString::fromLatin1(wire.signal) + QStringLiteral(" -> ")
                    + QString::fromLatin1(wire.slot);
    }
}

void MainFrame::InitMainBar()
{
    // Indexed like kSwitcherStems: entry i is the slot for the button that shows stem i.
    const char* const switcherSlots[kSwitcherCount] = {
        SLOT(slot_ContactSwitcherClicked(QMouseEvent*)), SLOT(slot_DialSwitcherClicked(QMouseEvent*)),
        SLOT(slot_HistorySwitcherClicked(QMouseEvent*)), SLOT(slot_WebLinkSwitcherClicked(QMouseEvent*)),
        SLOT(slot_SessionSwitcherClicked(QMouseEvent*))};
    for (int i = 0; i < kSwitcherCount; ++i) {
        m_switchers[i] = new AbstractBtn(this);
        m_switchers[i]->setFixedSize(32, 32);
        // The contact button starts as the current one, because sign-in leads to the contact page;
        // until then the buttons are hidden.
        SetSwitcherPictures(i, i == SwitchContact);
        connect(m_switchers[i], SIGNAL(MouseReleased(QMouseEvent*)), this, switcherSlots[i]);
    }

    const QString mainBarStyle = QStringLiteral(
        "QPushButton{color:white;border-radius:3px;min-width:65px;min-height:18px;}"
        "QPushButton:hover{background-image:url(:/MainFrame/Resources/hoverMid.png);"
        "background-position:left;background-repeat:repeat-xy;background-clip:padding;"
        "border:1px solid rgb(0,132,251);}"
        "QPushButton:pressed{background-image:url(:/MainFrame/Resources/pressMid.png);"
        "background-position:left;background-repeat:repeat-xy;background-clip:padding;"
        "border:1px solid rgb(0,132,251);}"
        "QPushButton:focus{outline:none;}");

    m_balanceBtn = new CommonButton(this);
    m_balanceBtn->SetStyleSheetText(mainBarStyle);
    connect(m_balanceBtn, SIGNAL(clicked()), this, SLOT(slot_CheckBalanceBtnClicked()));

    m_userPictureBtn = new OsdButton(this);
    m_userPictureBtn->setIcon(QIcon(kResources + QStringLiteral("avatar/64x64/default_big_0.png")));
    m_userPictureBtn->setIconSize(QSize(40, 40));
    // Taken after icon and icon size are set, since the size hint depends on them; the button then
    // keeps this size whatever picture it gets later.
    m_userPictureBtn->setFixedSize(m_userPictureBtn->sizeHint());
    connect(m_userPictureBtn, SIGNAL(clicked()), this, SLOT(slot_UserPictureClicked()));

    m_stateBtn = new CommonButton(this);
    m_stateBtn->SetStyleSheetText(mainBarStyle);
    connect(m_stateBtn, SIGNAL(clicked()), this, SLOT(slot_StateBtnClicked()));

    m_mainMenuBtn = new CommonButton(this);
    connect(m_mainMenuBtn, SIGNAL(clicked()), this, SLOT(slot_MainMenuBtnClicked()));
}

// Builds the menus and links their actions to the window's slots. It has to run before
// InitTrayIcon and retranslateUi, which both use m_menus.
void MainFrame::InitMenus()
{
    m_menus = std::make_unique<MainFrameMenus>(this);
    const MainFrameMenus* menus = m_menus.get();
    connect(menus->presenceGroup(), SIGNAL(triggered(QAction*)), this, SLOT(slot_StateChanged(QAction*)));
    connect(menus->showAction(), SIGNAL(triggered()), this, SLOT(slot_ShowMainFrame()));
    connect(menus->logoutAction(), SIGNAL(triggered()), this, SLOT(slot_OnTriggeredLogout()));
    connect(menus->quitAction(), SIGNAL(triggered()), this, SLOT(slot_DoQuit()));
    connect(menus->networkSettingsAction(), SIGNAL(triggered()), this, SLOT(slot_ViewNetworkSettings()));
    connect(menus->modifyProfileAction(), SIGNAL(triggered()), this, SLOT(slot_DoModifyProfile()));
    connect(menus->modifyPasswdAction(), SIGNAL(triggered()), this, SLOT(slot_DoModifyPasswd()));
    // retranslateUi takes this connection apart and makes it again, so the two must name the same
    // signal and slot.
    connect(menus->languageGroup(), SIGNAL(triggered(QAction*)), this, SLOT(slot_LanguageChanged(QAction*)));
    connect(menus->optionsAction(), SIGNAL(triggered()), this, SLOT(slot_OpenSettingDlg()));
    connect(menus->aboutAction(), SIGNAL(triggered()), this, SLOT(slot_About()));
    connect(menus->checkUpdateAction(), SIGNAL(triggered()), this, SLOT(slot_CheckUpdateWithRemind()));
}

void MainFrame::InitTrayIcon()
{
    QSystemTrayIcon* icon = m_tray->icon();
    icon->setContextMenu(m_menus->trayMenu());
    // The icon gets its signed-out look before it is shown, so no blank icon appears first.
    m_tray->ShowSignedOut();
    connect(icon, SIGNAL(activated(QSystemTrayIcon::ActivationReason)), this,
            SLOT(slot_IconActivated(QSystemTrayIcon::ActivationReason)));
    connect(icon, SIGNAL(messageClicked()), this, SLOT(slot_MessageClicked()));
    icon->show();

    // The endpoint exists before retranslateUi runs, so the titles set there reach it as well.
    // Messages that arrive through it end in OnNativeMessage.
    m_windowBus = new platform::WindowBusEndpoint(this);
    connect(m_windowBus, SIGNAL(messageReceived(quint32,quintptr,qintptr)), this,
            SLOT(slot_WindowBusMessage(quint32,quintptr,qintptr)));
}

// Fills rows 1 to 4 of the base window's grid: user header, page stack, media player and switcher
// buttons. Row 0 is left alone here.
void MainFrame::InitLayout()
{
    QGridLayout* grid = GetGridLayout();
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(5);

    auto* header = new QHBoxLayout;
    // Kept because PaintExtra reads the header's geometry to find how far down its band reaches.
    m_header = header;
    header->setContentsMargins(0, 0, 0, 0);
    header->addItem(new QSpacerItem(5, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    header->addWidget(m_userPictureBtn);
    auto* lines = new QVBoxLayout;
    auto* line1 = new QHBoxLayout;
    line1->addWidget(m_stateBtn);
    // The expanding spacer takes the spare width, so the state button keeps to the left and can
    // grow with its text.
    line1->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* line2 = new QHBoxLayout;
    line2->addWidget(m_balanceBtn);
    line2->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    line2->addWidget(m_mainMenuBtn);
    line2->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    lines->addLayout(line1);
    lines->addLayout(line2);
    header->addLayout(lines);
    grid->addLayout(header, 1, 0);

    m_pages = new QStackedLayout;
    m_pages->setContentsMargins(0, 0, 0, 0);
    // The two hidden managers are left out: they have no page of their own.
    for (QWidget* page : std::initializer_list<QWidget*>{m_loginMgr, m_contactMgr, m_dialMgr, m_historyMgr,
                                                         m_webLinkMgr, m_sessionMgr})
        m_pages->addWidget(page);
    m_pages->setCurrentWidget(m_loginMgr);
    grid->addLayout(m_pages, 2, 0);
    // The spacer shares the cell with the pages, so this row takes the spare height even when the
    // current page does not ask for it.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    auto* media = new QHBoxLayout;
    media->addStretch();
    media->addWidget(m_flashPlayer);
    media->addStretch();
    grid->addLayout(media, 3, 0);

    auto* switchRow = new QHBoxLayout;
    for (AbstractBtn* button : m_switchers)
        switchRow->addWidget(button);
    switchRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(switchRow, 4, 0);
}

// Used at start and at logout. The switchers are hidden too, so no page but the login page can be
// reached from the bar.
void MainFrame::HideSignedInWidgets()
{
    m_userPictureBtn->hide();
    m_balanceBtn->hide();
    m_stateBtn->hide();
    m_mainMenuBtn->hide();
    m_flashPlayer->hide();
    for (AbstractBtn* button : m_switchers)
        button->hide();
}

// The call page's button stays hidden here; slot_StartSession shows it and slot_EndSession hides
// it again.
void MainFrame::ShowSignedInWidgets()
{
    m_userPictureBtn->show();
    m_balanceBtn->show();
    m_stateBtn->show();
    m_mainMenuBtn->show();
    m_flashPlayer->show();
    for (int i = 0; i < kSwitcherCount; ++i)
        m_switchers[i]->setVisible(i != SwitchSession);
}

void MainFrame::PaintExtra(QPainter* painter)
{
    // Signed in, the user header lies on a band that continues the title
    // strip, so its white texts stay readable.
    if (!m_userPictureBtn->isVisible())
        return;
    const QPixmap strip(kResources + QStringLiteral("bk_mid.png"));
    if (strip.isNull())
        return;
    // The band begins where the title strip ends, at the picture's own height.
    const int top = strip.height();
    // The band ends short of the page below (see kHeaderBandBelow); the
    // page's widgets keep their places.
    const int bottom = m_header->geometry().bottom() + kHeaderBandBelow;
    // Tiles just the lowest pixel row of the strip, so the band carries on the strip's last colour
    // at any height. Two pixels stay free at either side, and a header that ends above the strip
    // draws nothing.
    if (bottom > top)
        painter->drawTiledPixmap(QRect(2, top, width() - 4, bottom - top),
                                 strip.copy(0, strip.height() - 1, strip.width(), 1));
}

// Builds the file names from the stem. The current contact button uses contact_cur.png,
// contact_cur_hover.png and contact_cur_press.png; otherwise it uses contact_normal.png,
// contact_hover.png and contact_press.png. Only the plain picture of the other state carries
// "_normal".
void MainFrame::SetSwitcherPictures(int which, bool current)
{
    const QString stem = kResources + QStringLiteral("mainbar/") + QLatin1String(kSwitcherStems[which])
        + (current ? QStringLiteral("_cur") : QString());
    const QString normal = current ? stem + QStringLiteral(".png") : stem + QStringLiteral("_normal.png");
    m_switchers[which]->SetNormalPixmap(normal);
    m_switchers[which]->SetHoverPixmap(stem + QStringLiteral("_hover.png"));
    m_switchers[which]->SetPressPixmap(stem + QStringLiteral("_press.png"));
    // Remembers the plain picture last set for this button.
    m_switcherPictures[which] = normal;
}

// Resets all the buttons first and then marks the one for the page, so two can never look current
// together. A page without a button, such as the login page, leaves none marked.
void MainFrame::UpdateSwitchers(QWidget* page)
{
    for (int which : {SwitchContact, SwitchDial, SwitchHistory, SwitchSession, SwitchWebLink})
        SetSwitcherPictures(which, false);
    if (page == m_contactMgr)
        SetSwitcherPictures(SwitchContact, true);
    else if (page == m_dialMgr)
        SetSwitcherPictures(SwitchDial, true);
    else if (page == m_historyMgr)
        SetSwitcherPictures(SwitchHistory, true);
    else if (page == m_sessionMgr)
        SetSwitcherPictures(SwitchSession, true);
    else if (page == m_webLinkMgr)
        SetSwitcherPictures(SwitchWebLink, true);
}

// Changes page and button marks together. Code that sets the stack's page directly has to look
// after the marks itself, as the dial slot does.
void MainFrame::SwitchToPage(QWidget* page)
{
    m_pages->setCurrentWidget(page);
    UpdateSwitchers(page);
}

// The lengths bound the read of the fixed-size fields. A user without a nickname is shown by login
// ID, so the header is not left with just the presence.
QString MainFrame::ShownNickname(const StructFriendInfo& info)
{
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    if (nickname.isEmpty())
        return platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    return nickname;
}

// Keeps the full texts apart from what is shown, because a shortened nickname could not be
// lengthened again when the window grows.
void MainFrame::SetStateText(const QString& nickname, const QString& presence)
{
    m_stateNickname = nickname;
    m_statePresence = presence;
    ShowStateText();
}

// Fits "nickname (presence)" into the header by shortening the nickname alone; the presence stays
// whole. For example, with the menu button's right edge at 230, the balance button at 55, a
// padding of 20 and a presence part 50 wide, the nickname gets 230 - 55 - 20 - 50 = 105 pixels.
void MainFrame::ShowStateText()
{
    const QString whole = QStringLiteral("%1 (%2)").arg(m_stateNickname, m_statePresence);
    QString nickname = m_stateNickname;
    // The header's lines reach from the balance button to the menu button's
    // right, as the layout puts them now (buttons shown at sign-in move
    // them); until they are laid out their width says nothing.
    if (QLayout* grid = layout())
        grid->activate();
    if (m_mainMenuBtn->testAttribute(Qt::WA_Resized) && m_balanceBtn->testAttribute(Qt::WA_Resized)) {
        const QFontMetrics metrics = m_stateBtn->fontMetrics();
        // The button's own margins, found as its size hint less the width of the text it holds
        // now. This has to be measured before the new text is set.
        const int padding = m_stateBtn->sizeHint().width() - metrics.horizontalAdvance(m_stateBtn->text());
        const int room = m_mainMenuBtn->geometry().right() - m_balanceBtn->x() - qMax(0, padding)
            - metrics.horizontalAdvance(QStringLiteral(" (%1)").arg(m_statePresence));
        // In a very narrow window the room may come out negative; it is then treated as 0.
        nickname = metrics.elidedText(m_stateNickname, Qt::ElideRight, qMax(0, room));
    }
    m_stateBtn->setText(QStringLiteral("%1 (%2)").arg(nickname, m_statePresence));
    // The tool tip appears only when something was cut off, and an empty one clears an earlier
    // tip.
    m_stateBtn->setToolTip(nickname == m_stateNickname ? QString() : RichTextRule::PlainTip(whole));
}

// Shortens the nickname anew for the new width. Before the first SetStateText there is nothing to
// fit.
void MainFrame::OnResized()
{
    if (!m_stateNickname.isEmpty())
        ShowStateText();
}

QString MainFrame::PresenceText(int presence) const
{
    return m_menus->PresenceText(presence);
}

// Writes the user's name and picture everywhere they appear. The presence comes from the hub and
// not from the record passed in. It also runs while signed out, from retranslateUi, which then
// puts the offline texts over the titles and the tray tip.
void MainFrame::UpdateUserDisplay(const StructFriendInfo& info)
{
    const QString loginId = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    const QString picture = kResources + QStringLiteral("avatar/64x64/default_big_%1.png").arg(info.nPictureIndex);
    SetTitles(tr("OXU - %1(%2)").arg(nickname, loginId), tr("OXU (%1)").arg(loginId));
    m_userPictureBtn->setIcon(QIcon(picture));
    // Shown by Qt's own tray window as a tool tip: the names as written.
    m_tray->icon()->setToolTip(RichTextRule::PlainTip(tr("OXU %1(%2)").arg(nickname, loginId)));
    SetStateText(ShownNickname(info), PresenceText(Hub()->GetPresence()));
}

// The system title and the frame's drawn title differ: the first carries nickname and login ID,
// the second the login ID alone.
void MainFrame::SetTitles(const QString& windowTitle, const QString& frameTitle)
{
    setWindowTitle(windowTitle);
    SetTitle(frameTitle);
    // Other programs find the window by its title.
    if (m_windowBus && m_windowBus->Title() != windowTitle)
        m_windowBus->SetTitle(windowTitle);
}

// Shows the hub's presence in header, menu and tray without sending it anywhere. setChecked() does
// not emit triggered(), so slot_StateChanged is not run by the tick.
void MainFrame::ApplyPresence(const StructFriendInfo& info)
{
    const int presence = Hub()->GetPresence();
    QAction* action = m_menus->presenceAction(presence);
    // A presence value that has no menu entry leaves header, menu and tray as they were.
    if (!action)
        return;
    SetStateText(ShownNickname(info), PresenceText(presence));
    action->setChecked(true);
    m_menus->statusMenu()->setDefaultAction(action);
    UpdateTrayIconForPresence();
}

void MainFrame::UpdateTrayIconForPresence()
{
    m_tray->ShowPresence(Hub()->GetPresence());
}

// Ties a setting to the account the hub names at this moment, so the same key reaches another
// entry once the account changes.
QString MainFrame::AccountKey(const QString& key) const
{
    return GlobalSettings::AccountKey(Hub()->GetAccount(), key);
}

// Falls back to the bare key when the settings hold nothing for this account. Code that reads and
// writes one setting should use the same one of these two functions, or it may miss the value.
QString MainFrame::AccountKeyIfPresent(const QString& key) const
{
    const QString account = Hub()->GetAccount();
    return Settings()->Contains(account) ? GlobalSettings::AccountKey(account, key) : key;
}

void MainFrame::PlaySound(const QString& path)
{
    if (m_soundPlayer)
        m_soundPlayer(path);
}

// Reports a step to the hook, if one is set. The logout and quit paths call it just before each
// step, so the hook sees the order they run in.
void MainFrame::Trace(const QString& step)
{
    if (m_trace)
        m_trace(step);
}

// Common end for window bus messages and the hot key. The hot key acts like a double click on the
// tray icon, so it opens a waiting message if there is one and the window otherwise. The result is
// false for handled messages too.
bool MainFrame::OnNativeMessage(quint32 msg, quintptr wParam, qintptr lParam)
{
    Q_UNUSED(lParam);
    if (msg == kHotkeyMsg && wParam == quintptr(kHotkeyId))
        slot_IconActivated(QSystemTrayIcon::DoubleClick);
    else if (msg == kShowWindowMsg && wParam == kShowRequest)
        slot_ShowMainFrame();
    return false;
}

void MainFrame::slot_WindowBusMessage(quint32 msg, quintptr wParam, qintptr lParam)
{
    OnNativeMessage(msg, wParam, lParam);
}

// Sends the press down the same path as a bus message, so both are judged by the id test in
// OnNativeMessage.
void MainFrame::slot_HotkeyActivated(int id)
{
    OnNativeMessage(kHotkeyMsg, quintptr(id), 0);
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    // The value 2 turns the tip on; clicking the tip stores 0 through slot_MessageClicked, and it
    // stays away from then on.
    if (Settings()->GetValue(AccountKey(QStringLiteral("ShowHideMsg"))).toInt() == 2)
        m_tray->icon()->showMessage(m_textInformation, m_textCloseTip, QSystemTrayIcon::Information, 0);
    // Closing never ends the client. Without a tray the window could not be
    // brought back, so it goes to the task bar instead.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
    event->ignore();
}

// Carries out work that was posted instead of done on the spot: deleting a window that reported
// its own closing, and starting the media player after sign-in.
void MainFrame::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case EventDeleteSettings: m_windows->DeleteSettings(); break;
    case EventDeleteProfile: m_windows->DeleteProfile(); break;
    case EventDeleteAbout: m_windows->DeleteAbout(); break;
    case EventOpenMedia: m_flashPlayer->openFlash(); break;
    default: break;
    }
}

// ---- Sign-in, sessions, logout and quit ----

void MainFrame::slot_OnLogined(int result, StructFriendInfo info)
{
    // The user data comes from the hub's record instead of the copy that travels with the signal.
    Q_UNUSED(info);
    // A failed sign-in changes nothing here, so the login page stays in front.
    if (result != 0)
        return;
    const StructFriendInfo record = HubRecord();
    UpdateUserDisplay(record);
    // Follows UpdateUserDisplay and adds what that leaves out: the ticked menu entry and the tray
    // icon for the presence.
    ApplyPresence(record);
    ShowSignedInWidgets();
    SwitchToPage(m_contactMgr);
    m_menus->SetSignedIn(true);
    m_chatMgr->resumeAfterSignIn();

    // This only ticks the menu entry of the account's language. Since setChecked() emits no
    // triggered(), it neither stores nor applies a language.
    const QString language = Settings()->GetValue(AccountKeyIfPresent(QStringLiteral("Language"))).toString();
    for (QAction* action : m_menus->languageActions()) {
        if (action->data().toString() == language)
            action->setChecked(true);
    }
    // Type 1 means the account has its own hot key, which replaces the registered one under the
    // same id. With another type the registered key stays as it is.
    if (Settings()->GetValue(AccountKeyIfPresent(QStringLiteral("ReadMsgHotkeyType"))).toInt() == 1) {
        m_hotkey->Unregister(kHotkeyId);
        m_hotkey->Register(kHotkeyId,
                           Settings()->GetValue(AccountKeyIfPresent(QStringLiteral("CustomReadMsgHotkeyFlag"))).toInt(),
                           Settings()->GetValue(AccountKeyIfPresent(QStringLiteral("CustomReadMsgHotkeyKey"))).toInt());
    }
    // Posted, so the media player opens after this slot has returned and the signal's other
    // receivers have had their turn.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventOpenMedia)));
}

// Enters the call state, puts the call page in front and brings the window up even if it was
// hidden in the tray.
void MainFrame::slot_StartSession()
{
    Pentagon::GetSharedState()->SetValue(3);
    // Has to be read before the switch below, or it would name the call page.
    m_pageBeforeSession = m_pages->currentWidget();
    m_switchers[SwitchSession]->show();
    SwitchToPage(m_sessionMgr);
    slot_ShowMainFrame();
}

// Undoes slot_StartSession: back to the earlier page, call button hidden, state 2.
void MainFrame::slot_EndSession()
{
    // When a logout has ended the session, the login page must stay and the state must not return
    // to 2, which would count as signed in.
    if (SignedOut())
        return;
    // If the call page was already in front when the session started, going back to it would leave
    // the user on a page whose button is hidden, so the contact page is taken.
    if (m_pageBeforeSession)
        SwitchToPage(m_pageBeforeSession == m_sessionMgr ? m_contactMgr : m_pageBeforeSession);
    m_switchers[SwitchSession]->hide();
    Pentagon::GetSharedState()->SetValue(2);
}

// Logout at the user's wish. The managers are told first, the session before the others, and the
// connection is logged out after them. Open settings and profile windows are told last, before
// slot_LogoutOperation deletes them.
void MainFrame::slot_OnTriggeredLogout()
{
    Trace(QStringLiteral("SessionMgr::slot_Logout(0)"));
    m_sessionMgr->slot_Logout(0);
    Trace(QStringLiteral("DialMgr::slot_Logout"));
    m_dialMgr->slot_Logout();
    Trace(QStringLiteral("ChatMgr::slot_Logout"));
    m_chatMgr->slot_Logout();
    Trace(QStringLiteral("ContactMgr::slot_Logout"));
    m_contactMgr->slot_Logout();
    Trace(QStringLiteral("HistoryMgr::slot_Logout"));
    m_historyMgr->slot_Logout();
    Trace(QStringLiteral("CommMgr::slot_DoLogout"));
    m_commMgr->slot_DoLogout();
    // Looks up the window without opening one: the lower-case accessor can give null, unlike the
    // calls that open it on demand.
    if (SettingsWnd* settings = m_windows->settings()) {
        Trace(QStringLiteral("SettingsWnd::slot_Logout"));
        settings->slot_Logout();
    }
    if (ProfileWnd* profile = m_windows->profile()) {
        Trace(QStringLiteral("ProfileWnd::slot_Logout"));
        profile->slot_Logout();
    }
    slot_LogoutOperation();
}

// Logout reported by the communication manager. It therefore skips that manager's own logout,
// gives the session manager the error code, and deletes the settings and profile windows at once
// without telling them.
void MainFrame::slot_LogoutByError(int error)
{
    Trace(QStringLiteral("SessionMgr::slot_Logout(%1)").arg(error));
    m_sessionMgr->slot_Logout(error);
    Trace(QStringLiteral("DialMgr::slot_Logout"));
    m_dialMgr->slot_Logout();
    Trace(QStringLiteral("ChatMgr::slot_Logout"));
    m_chatMgr->slot_Logout();
    Trace(QStringLiteral("ContactMgr::slot_Logout"));
    m_contactMgr->slot_Logout();
    Trace(QStringLiteral("HistoryMgr::slot_Logout"));
    m_historyMgr->slot_Logout();
    m_windows->DeleteSettings();
    m_windows->DeleteProfile();
    slot_LogoutOperation();
}

// The part both logouts share: it puts the window back as it was before sign-in. It does not tell
// the managers, so it has to follow the calls that do.
void MainFrame::slot_LogoutOperation()
{
    Trace(QStringLiteral("MainFrame::slot_LogoutOperation"));
    HideSignedInWidgets();
    m_flashPlayer->closeFlash();
    m_windows->DeleteSettings();
    m_windows->DeleteProfile();
    m_windows->DeleteAbout();
    // The message box is one shared object and may still show a question from the session that has
    // ended.
    MessageWindow::Instance()->close();
    m_windows->quitBox()->hide();
    m_windows->balanceBox()->hide();
    // Set directly rather than through SwitchToPage, as the login page has no switcher button to
    // mark.
    m_pages->setCurrentWidget(m_loginMgr);
    SetTitles(tr("OXU"), tr("OXU"));
    m_tray->icon()->setToolTip(tr("OXU, Offline"));
    m_tray->ShowSignedOut();
    // Reminders and row marks belong to the account that has left and must not carry over to the
    // next one.
    m_tray->ClearReminders();
    m_contactMgr->contactTree()->clearMessageWaiting();
    m_menus->SetSignedIn(false);
    // A window hidden in the tray comes back minimised, so it can be reached from the task bar
    // without jumping in front of the user's work.
    if (!isVisible())
        showMinimized();
}

// Quits at once if the stored choice is 2, and asks otherwise. show() does not wait for an answer,
// so this call returns with the client still running.
void MainFrame::slot_DoQuit()
{
    if (Settings()->GetValue(AccountKeyIfPresent(QStringLiteral("QuitMsg"))).toInt() == 2) {
        QuitApplication();
        return;
    }
    ConfigMessageWindow* box = m_windows->quitBox();
    box->SetText(m_textQuitQuestion);
    box->MoveToScreenCenter(box->width(), box->height());
    box->show();
    PlaySound(QStringLiteral("sound/error.wav"));
}

void MainFrame::slot_QuitConfirmation()
{
    QuitApplication();
}

// Stores the choice under the same kind of key that slot_DoQuit reads, so it takes effect at the
// next quit.
void MainFrame::slot_QuitConfig(int state)
{
    Settings()->SetValue(AccountKeyIfPresent(QStringLiteral("QuitMsg")), state);
}

// Signs out while the event loop still runs, then ends the loop through the handler.
void MainFrame::QuitApplication()
{
    SignOutForQuit();
    Trace(QStringLiteral("quit"));
    if (m_quitHandler)
        m_quitHandler();
}

// Tells the managers in an order of its own, chat first, and logs the connection out last. It
// touches no widgets of this window, so the destructor can use it through ShutDown too.
void MainFrame::SignOutForQuit()
{
    Trace(QStringLiteral("ChatMgr::slot_Logout"));
    m_chatMgr->slot_Logout();
    Trace(QStringLiteral("DialMgr::slot_Logout"));
    m_dialMgr->slot_Logout();
    Trace(QStringLiteral("SessionMgr::slot_Logout(0)"));
    m_sessionMgr->slot_Logout(0);
    Trace(QStringLiteral("CommMgr::slot_DoLogout"));
    m_commMgr->slot_DoLogout();
}

void MainFrame::ShutDown()
{
    // The work is done once, however often the function is called; unloading has to happen a
    // single time.
    if (m_shutDown)
        return;
    m_shutDown = true;
    // After a normal quit the sign-out has been requested already. It is made up for here when the
    // client ends by another way, such as slot_UpdateNow, and the state still counts as signed in.
    if (!SignedOut())
        SignOutForQuit();
    // The session's sound manager, should a session still hold it.
    Pentagon::GetSoundModule()->Unload();
    // The logic layer's call object stops the core-logic library, which
    // stops and joins the communication kernel's threads before either
    // library is unloaded (in the reverse order of loading). The logic
    // layer itself starts no thread and stays loaded.
    Trace(QStringLiteral("CommMgr::UnloadLogicLayer"));
    // Comes last, because the sign-out and the sound manager's release above may still need the
    // libraries.
    m_commMgr->UnloadLogicLayer();
}

// ---- Tray, presence, reminders and hot key ----

void MainFrame::slot_StateBtnClicked()
{
    CommonMenu* menu = m_menus->statusMenu();
    // Opens the menu right under the button's left corner; popups are placed in screen
    // coordinates, hence the mapping.
    menu->move(m_stateBtn->mapToGlobal(QPoint(0, m_stateBtn->height())));
    menu->show();
}

void MainFrame::slot_MainMenuBtnClicked()
{
    CommonMenu* menu = m_menus->mainMenu();
    menu->move(m_mainMenuBtn->mapToGlobal(QPoint(0, m_mainMenuBtn->height())));
    menu->show();
}

// Handles a presence picked from the menu. Unlike ApplyPresence it also stores the choice in the
// hub and passes it on to the communication manager.
void MainFrame::slot_StateChanged(QAction* action)
{
    if (!action)
        return;
    const StructFriendInfo record = HubRecord();
    SetStateText(ShownNickname(record), action->text());
    const int presence = action->data().toInt();
    // Must come before the tray update, which reads the presence back from the hub.
    Hub()->SetPresence(presence);
    UpdateTrayIconForPresence();
    m_menus->statusMenu()->setDefaultAction(action);
    m_commMgr->setMyStatus(presence);
}

// Brings the window up from any state. A minimised window still counts as visible, so it needs its
// own branch; a maximised one falls through and keeps its size. The alert helps where the window
// system refuses to hand over the focus.
void MainFrame::slot_ShowMainFrame()
{
    if (!isVisible())
        show();
    else if (isMinimized())
        showNormal();
    activateWindow();
    QApplication::alert(this, 0);
}

void MainFrame::slot_IconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    // While the icon flashes a message is waiting, and the double click opens that instead of the
    // window. No sender is named, so the unit ID passed is 0.
    if (m_tray->isFlashing())
        ViewPendingMessage(false, 0);
    else
        slot_ShowMainFrame();
}

// The user clicked the tip away; closeEvent shows it only for the value 2.
void MainFrame::slot_MessageClicked()
{
    Settings()->SetValue(AccountKey(QStringLiteral("ShowHideMsg")), 0);
}

void MainFrame::slot_MsgReminder(StructFriendInfo info)
{
    m_tray->AddReminder(info);
    // Without a tray nothing would show that a message waits: the sender's
    // row says so, and the window asks for attention.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        m_contactMgr->contactTree()->setMessageWaiting(info.globalID.nUnitID, true);
        QApplication::alert(this, 0);
    }
}

void MainFrame::slot_FlashTrayIcon()
{
    m_tray->Flash();
}

// Takes one reminder off the tray, opens what it is about and lets the tray show the next. When
// the chat window itself reports the reading, the conversation is already in front, so only the
// marks are cleared.
void MainFrame::ViewPendingMessage(bool byChatWindow, int unitId)
{
    int id = 0;
    StructFriendInfo record;
    // With no matching reminder nothing is touched, so opening a chat that had no message waiting
    // has no effect here.
    if (!m_tray->TakeReminder(unitId, &id, &record))
        return;
    m_contactMgr->contactTree()->setMessageWaiting(id, false);
    if (!byChatWindow) {
        // A negative ID stands for a request to be added as a contact and opens that window; the
        // others open the sender's chat.
        if (id < 0)
            m_contactMgr->activateAddFriendWindow(record.globalID);
        else
            m_chatMgr->activateChatWindow(record.globalID);
    }
    // Called after the taken reminder is gone; the presence tells the tray which icon to fall back
    // to.
    m_tray->ShowNextReminder(Hub()->GetPresence());
}

void MainFrame::slot_ViewMsgInitiatively(LOGICGLOBALID id)
{
    ViewPendingMessage(true, id.nUnitID);
}

void MainFrame::slot_ChangeReadMsgHotkey(int modifiers, int key)
{
    // A key without a modifier would be taken from every other program on the display, so such a
    // choice is ignored and the present hot key stays.
    if (modifiers == 0)
        return;
    m_hotkey->Unregister(kHotkeyId);
    m_hotkey->Register(kHotkeyId, modifiers, key);
}

// ---- Main bar, pages and texts ----

void MainFrame::slot_ContactSwitcherClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        SwitchToPage(m_contactMgr);
}

// Like the other switchers, but the dial page also goes back to its scroll start each time it is
// opened from the bar.
void MainFrame::slot_DialSwitcherClicked(QMouseEvent* event)
{
    if (!event || event->button() != Qt::LeftButton)
        return;
    m_pages->setCurrentWidget(m_dialMgr);
    m_dialMgr->resetScroll();
    UpdateSwitchers(m_dialMgr);
}

void MainFrame::slot_HistorySwitcherClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        SwitchToPage(m_historyMgr);
}

void MainFrame::slot_WebLinkSwitcherClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        SwitchToPage(m_webLinkMgr);
}

void MainFrame::slot_SessionSwitcherClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        SwitchToPage(m_sessionMgr);
}

// Opens the history page from the dial page's request, without a mouse event to check.
void MainFrame::slot_ViewHistory()
{
    SwitchToPage(m_historyMgr);
}

// The record itself is not used; the call ends with the history page in front and no entry picked
// out.
void MainFrame::slot_HighlightRecordItem(RecordItem record)
{
    Q_UNUSED(record);
    SwitchToPage(m_historyMgr);
}

void MainFrame::slot_OnModifiedMyInfo(int flag, int result)
{
    Q_UNUSED(flag);
    // On success the names and picture are read again from the hub; a failed change leaves the
    // display alone.
    if (result == 0)
        UpdateUserDisplay(HubRecord());
}

// kNoBalance marks an unknown balance, which differs from 0. A balance of 12.5 is shown as the
// prefix and "12.50".
void MainFrame::ShowBalanceText()
{
    if (m_balance == kNoBalance)
        m_balanceBtn->setText(m_textNoBalance);
    else
        m_balanceBtn->setText(m_textBalancePrefix + QString::number(m_balance, 'f', 2));
}

void MainFrame::ShowNotice(ConfigMessageWindow* box, const QString& text)
{
    box->SetText(text);
    box->MoveToScreenCenter(box->width(), box->height());
    box->show();
    PlaySound(QStringLiteral("sound/error.wav"));
}

void MainFrame::slot_RefreshAccountBalance()
{
    qDebug() << "##### slot_RefreshAccountBalance #####";
    m_commMgr->refreshAccountBalance(0);
}

// Works out the balance from an amount and a divisor: 1250 with divisor 100 is 12.50, while
// divisor -1 means that the amount is already whole, giving 1250.00. Flags 900 and 910 leave the
// shown balance as it is.
void MainFrame::slot_OnCheckBalance(int flag, int result, int amount, int divisor)
{
    if (flag == 900 || flag == 910)
        return;
    // The value 0 allows the notices; slot_BalanceConfig stores what the user chose in the box.
    const bool mention = Settings()->GetValue(AccountKey(QStringLiteral("BalanceMention"))).toInt() == 0;
    // A divisor of 0 carries no usable balance.
    if (result != 0 || (amount > 0 && divisor == 0)) {
        m_balance = kNoBalance;
        if (mention)
            ShowNotice(m_windows->balanceBox(), m_textNoBalanceInfo);
        return;
    }
    if (amount > 0) {
        m_balance = divisor == -1 ? double(amount) : double(amount) / double(divisor);
    } else {
        // Zero and negative amounts both count as used up: the user is told and the balance shows
        // as 0.00.
        if (mention)
            ShowNotice(m_windows->balanceBox(), m_textBalanceLow);
        m_balance = 0.0;
    }
    ShowBalanceText();
}

void MainFrame::slot_BalanceConfig(int state)
{
    Settings()->SetValue(AccountKey(QStringLiteral("BalanceMention")), state);
}

void MainFrame::slot_BalanceConfirmation() {}

// The key is stored before the language is applied, because retranslateUi reads the stored value
// to tick the menu entry.
void MainFrame::slot_LanguageChanged(QAction* action)
{
    if (!action)
        return;
    const QString key = action->data().toString();
    Settings()->SetValue(AccountKey(QStringLiteral("Language")), key);
    Application::setLanguage(key);
}

// Sets all texts in the current language. It runs once from the constructor, before the layout
// exists, and can run again at any later time, so it may rely only on what InitManagers, InitMenus
// and InitTrayIcon have made.
void MainFrame::retranslateUi()
{
    QActionGroup* languages = m_menus->languageGroup();
    // Cut off while the entries are ticked, so that ticking cannot start another language change.
    disconnect(languages, SIGNAL(triggered(QAction*)), this, SLOT(slot_LanguageChanged(QAction*)));
    const QString language = Settings()->GetValue(AccountKey(QStringLiteral("Language"))).toString();
    for (QAction* action : languages->actions()) {
        if (action->data().toString() == language)
            action->setChecked(true);
    }
    connect(languages, SIGNAL(triggered(QAction*)), this, SLOT(slot_LanguageChanged(QAction*)));

    // The shared country tables are refilled first; the pages reloaded next take their names from
    // them.
    m_countryList->FillCountryTables();
    PagePersonal::reloadInstanceCountryList();
    AdvancedSearchWidget::reloadInstanceCountryList();
    DialMgr::reloadInstanceCountryList();

    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));

    // These texts are kept for messages shown later. The two for the balance button must be set
    // before ShowBalanceText below uses them.
    m_textNoBalance = tr("  No balance info  ");
    m_textBalancePrefix = tr("Balance : ");
    m_textQuitQuestion = tr("Would you like to quit OXU?");
    m_textBalanceLow = tr("Sorry, your account balance is not enough.");
    m_textNoBalanceInfo = tr("Sorry, there is no balance info of your account.");
    m_textInformation = tr("Information");
    m_textCloseTip = tr("OXU is still running, you can get the exit option by right click the system icon,"
                        "click message to stop showing this tip next time.");
    m_textUpdateFailed = tr("Check update failed, the current version of your OXU may be outdated.");
    m_textUpdateQuestion = tr("Attention : There are some critical update packages on the download progress, OXU "
                              "will exit and the update program will start OXU after updating done.");
    m_textUpToDate = tr("You OXU is the latest version.");

    // Comes before UpdateUserDisplay, which takes the presence word from the menus and would
    // otherwise show it in the old language.
    m_menus->Retranslate();

    m_userPictureBtn->setToolTip(tr("Modify profile"));
    UpdateUserDisplay(HubRecord());
    ShowBalanceText();
    m_balanceBtn->setToolTip(tr("Click here to view details"));
    m_switchers[SwitchContact]->setToolTip(tr("Switch to Contact List Page"));
    m_switchers[SwitchDial]->setToolTip(tr("Switch to Dial Panel Page"));
    m_switchers[SwitchHistory]->setToolTip(tr("Switch to History Page"));
    m_switchers[SwitchWebLink]->setToolTip(tr("Switch to Personal Control Panel"));
    m_switchers[SwitchSession]->setToolTip(tr("Switch to Calling Page"));
    m_mainMenuBtn->setText(tr("Menu"));

    // UpdateUserDisplay has just written names into the titles and the tray tip; with nobody
    // signed in, the offline texts replace them.
    if (SignedOut()) {
        m_tray->icon()->setToolTip(tr("OXU, Offline"));
        SetTitles(tr("OXU"), tr("OXU"));
    }
}

// ---- Windows opened on demand and the web login link ----

void MainFrame::slot_OpenSettingDlg(int page, QString account)
{
    // Before sign-in the account given by the caller becomes the hub's, so that account-bound
    // settings belong to it. This has to happen before the window is opened. After sign-in the
    // argument is ignored.
    if (SignedOut())
        Hub()->SetAccount(account);
    SettingsWnd* settings = m_windows->Settings();
    // Given at each opening, because SetSoundPlayer does not reach this window.
    settings->setSoundPlayer(m_soundPlayer);
    settings->showPage(page);
}

void MainFrame::slot_OpenSettingDlg(int page)
{
    slot_OpenSettingDlg(page, QString());
}

void MainFrame::slot_OpenSettingDlg()
{
    slot_OpenSettingDlg(0, QString());
}

void MainFrame::slot_ViewNetworkSettings()
{
    slot_OpenSettingDlg(1, QString());
}

// Page 0 holds the profile and page 1 the password, as the callers below use them.
void MainFrame::OpenProfileWindow(int page)
{
    m_windows->Profile()->showPage(page);
}

void MainFrame::slot_DoModifyProfile()
{
    OpenProfileWindow(0);
}

void MainFrame::slot_UserPictureClicked()
{
    OpenProfileWindow(0);
}

void MainFrame::slot_DoModifyPasswd()
{
    OpenProfileWindow(1);
}

void MainFrame::slot_About()
{
    m_windows->About()->ShowAbout();
}

// The signal comes from the window while it is closing. Deleting it here would destroy an object
// whose code is still running, so the deletion is posted and done in customEvent. The profile and
// about windows below work the same way.
void MainFrame::slot_SettingsWidgetClose()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteSettings)));
}

void MainFrame::slot_ProfileWidgetClose()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteProfile)));
}

void MainFrame::slot_AboutWidgetClose()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteAbout)));
}

// Percent-encodes account and password, so an "&" in one becomes "%26" and cannot start a new
// parameter. The values go in with a single arg() call: in a chain, the "%2F" of an encoded slash
// would be taken for the marker %2 by the next arg().
QString MainFrame::WebLoginLink(const QString& base, const QString& account, const QString& password, int id)
{
    return QStringLiteral("%1/OXULogin?account=%2&password=%3&id=%4")
        .arg(base, QString::fromLatin1(QUrl::toPercentEncoding(account)),
             QString::fromLatin1(QUrl::toPercentEncoding(password)), QString::number(id));
}

void MainFrame::slot_CheckBalanceBtnClicked()
{
    const QString base = Hub()->GetWebBaseUrl();
    const QUrl url(WebLoginLink(base, Hub()->GetAccount(), Hub()->GetPassword(), 9), QUrl::TolerantMode);
    // Until the service has named its portal there is nothing to open (the
    // user is told so); a link without a web scheme would hand the password
    // to a file opener.
    WebPageOpener::Open(url);
}

// ---- Update check ----

void MainFrame::slot_CheckUpdate()
{
    m_updateCheck->slot_CheckUpdate();
}

void MainFrame::slot_CheckUpdateWithRemind()
{
    // Set before the check starts, as the outcome slots read it, even when the answer comes at
    // once. They clear it again, so a later silent check is not taken for one the user asked for.
    m_remind = true;
    m_updateCheck->slot_CheckUpdateWithRemind();
}

// Uses the tray balloon where it can. Without balloons, the text of a check nobody asked for goes
// to the tray icon all the same and no box interrupts the user.
void MainFrame::ShowUpdateBalloon(const QString& text)
{
    // A check the user asked for is answered even where no tray shows
    // balloons.
    if (m_remind && (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())) {
        MessageWindow* box = MessageWindow::Instance();
        // The box is shared, and an earlier OnUpdateFound may have tied its OK button to
        // slot_UpdateNow. Without this, confirming a plain notice would quit the client.
        QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
        box->SetType(0);
        box->SetText(text);
        box->ShowMessage();
        return;
    }
    m_tray->icon()->showMessage(m_textInformation, text, QSystemTrayIcon::Information, 5000);
}

// A check the user asked for says why it failed.
QString MainFrame::UpdateFailedText() const
{
    // The reason is added on a second line, and only when there is one.
    const QString why = m_updateCheck->FailureReason();
    return m_remind && !why.isEmpty() ? m_textUpdateFailed + QLatin1Char('\n') + why : m_textUpdateFailed;
}

// Shows the window even though the check failed, so a missing update server does not keep the user
// out at start.
void MainFrame::OnUpdateCheckFailed()
{
    slot_ShowMainFrame();
    ShowUpdateBalloon(UpdateFailedText());
    // Cleared after the text is built and shown, since both depend on it.
    m_remind = false;
}

void MainFrame::OnNotARecipe()
{
    // The window is not shown here; OnUpToDate, which comes next, does that.
    ShowUpdateBalloon(UpdateFailedText());
    // The "up to date" outcome that follows adds nothing.
    m_remind = false;
}

void MainFrame::OnCannotCheck(const QString& why)
{
    ShowUpdateBalloon(why);
    m_remind = false;
}

void MainFrame::OnUpdateFound(const QList<RecipeEntry>& files)
{
    // The list of files is not shown to the user; the question is the same for any update.
    Q_UNUSED(files);
    MessageWindow* box = MessageWindow::Instance();
    // Removes the link left by an earlier find, so one click does not call slot_UpdateNow twice.
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    connect(box, SIGNAL(OKBtnClickedSignal()), this, SLOT(slot_UpdateNow()));
    // An information box with OK only: closing it leaves the client running.
    box->SetType(0);
    box->SetText(m_textUpdateQuestion);
    box->ShowMessage();
    m_remind = false;
}

void MainFrame::OnUpToDate(bool remindLatest)
{
    // The check at start finds nothing to say when the client is current and just brings the
    // window up.
    if (remindLatest)
        ShowUpdateBalloon(m_textUpToDate);
    m_remind = false;
    slot_ShowMainFrame();
}

// The transfer itself belongs to the update check.
void MainFrame::slot_HttpDone(bool error)
{
    if (error)
        OnUpdateCheckFailed();
}

void MainFrame::slot_HttpDataReadProgress(int done, int total)
{
    Q_UNUSED(done);
    Q_UNUSED(total);
}

// Goes straight to the quit handler without the question or the sign-out of QuitApplication;
// ShutDown makes up for the sign-out when the window is destroyed.
void MainFrame::slot_UpdateNow()
{
    // The updater replaces the files once the client is gone.
    if (m_quitHandler)
        m_quitHandler();
}
