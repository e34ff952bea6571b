// The client's one bridge to the client logic layer (SendalLogicDll): it
// binds the library, turns the other managers' requests into call-object
// operations, and implements the logic layer's callback interface, turning
// each outcome into a signal. It owns the signed-in account's database and
// broadcast record, and starts and ends every login. GUI thread only.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/isendallogiccallobject.h"
#include "interfaces/isendallogicobjectcallback.h"
#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CommNotices;
class ICommNotices;
class IPeerMessageLayer;
class PeerMessageDispatcher;
class QLibrary;

class CommMgr : public QWidget, public ISendalLogicObjectCallback
{
    Q_OBJECT
public:
    // Loads "<program folder>/SendalLogicDll" and hands it the callback face;
    // peer messages go to a dispatcher of its own.
    explicit CommMgr(QWidget* parent = nullptr);
    // Uses the given call object (borrowed) and notices (borrowed; null for
    // the client's own), without loading any library.
    CommMgr(ISendalLogicCallObject* callObject, ICommNotices* notices, QWidget* parent = nullptr);
    ~CommMgr() override;

    // Offline-message requests of one sign-in at most (the server keeps 1000
    // messages for a receiver at most).
    static constexpr int MaxOfflineRequests = 1100;
    // Stored verification-message requests of one sign-in at most (the
    // server keeps 1200 for a receiver at most, 16 an answer).
    static constexpr int MaxVerifyRequests = 100;

    // 0 when bound; -1 when the library or one of its entry points is missing.
    int LoadLogicLayer();
    // Never called by the client: the library lives as long as the process.
    int UnloadLogicLayer();
    // Dotted IPv4 text of the first address of the name (valid until the
    // next call on this thread); null when the name does not resolve.
    static const char* ResolveHostAddress(const char* hostName);

    ISendalLogicCallObject* GetCallObject() const { return m_callObject; }
    // Where received peer messages and peer-message sends go (borrowed).
    void SetPeerMessageLayer(IPeerMessageLayer* layer) { m_peerLayer = layer; }
    IPeerMessageLayer* GetPeerMessageLayer() const { return m_peerLayer; }
    ICommNotices* GetNotices() const { return m_notices; }
    // The player of the sign-in sound and the forwarding tips when the
    // manager shows its notices itself (not when a caller gave its own).
    void SetSoundPlayer(std::function<void(const QString&)> player);

    // Plain requests (not slots).
    void setMyStatus(int presence);
    void refreshAccountBalance(int nDiffFlag);
    int getGroupList(int nDiffFlag);
    int getFriendList(int nDiffFlag);
    int getServiceCenter(int nDiffFlag);
    void getPhoneBook(int nDiffFlag);
    void getOfflineMsg(int nDiffFlag);
    void getSystemBroadcast(int nDiffFlag);

    // Per-account store.
    bool OpenUserDatabase();
    void CreateBaseTables();
    void CreateMissingTables();
    void CloseUserDatabase();
    int InitUserSettings();
    QStringList loadSysBroadcasts();
    // Imports the account folder's old chat-record files; the number of
    // messages imported, or -1 when nothing changed because it failed.
    int ImportXmlHistory();

    // Request payloads: big-endian lengths before UTF-8 texts. Empty when a
    // text does not fit its field.
    static QByteArray BuildNewGroupPayload(const QString& name);
    static QByteArray BuildRenameGroupPayload(int groupIndex, const QString& name);
    static QByteArray BuildPhonePayload(const QString& phoneName, const QString& phoneNumber,
                                        const QString& countryKey, const QString& countryCode);
    static QByteArray BuildUpdatePhonePayload(int index, const QString& phoneName, const QString& phoneNumber,
                                              const QString& countryKey, const QString& countryCode);

    // Result of a login refused before it reached the logic layer.
    static constexpr int kLoginRefusedAccount = -15;
    static constexpr int kLoginRefusedInput = -1;
    // Loss reasons of a signed-in session, as the logic layer reports them.
    static constexpr int kLossServiceChannel = -10;
    static constexpr int kLossServer = -15;
    static constexpr int kLossNetwork = -20;
    static constexpr unsigned short kLoginPort = 18987;
    static constexpr int kCloseDatabaseEvent = 7001;

    // ISendalLogicObjectCallback
    int OnLogined(int nResult, StructFriendInfo* pMyInfo) override;
    int OnLogoutByError(int nReason) override;
    int OnRecvChatData(int nDiffFlag, BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID sender,
                       LPTSTR lpszNickName) override;
    int OnRecvChatDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName) override;
    int OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName) override;
    int OnRecvDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName) override;
    int OnSendDataFailed(int nCode, int nDiffFlag) override;
    int OnFriendStatusChanged(LOGICGLOBALID friendID, int nPresence) override;
    int OnPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2) override;
    int OnModifiedMyInfo(int nDiffFlag, int nResult) override;
    int OnModifiedPassword(int nDiffFlag, int nResult) override;
    int OnGetFriendList(int nDiffFlag, int nResult, CFriendInfoArray* pArrayFriendInfo) override;
    int OnGetCertainUserInfoByGlobalID(int nDiffFlag, int nResult, StructFriendInfo* pInfo) override;
    int OnSearchUserByLoginID(int nDiffFlag, int nResult, CFriendInfoArray* pArray, int nTotal) override;
    int OnGetCertainUserInfoByLoginID(int nDiffFlag, int nResult, StructFriendInfo* pInfo) override;
    int OnAddNewFriend(int nDiffFlag, int nResult, StructFriendInfo* pInfo) override;
    int OnRemoveCertainFriend(int nDiffFlag, int nResult, LOGICGLOBALID friendID, LPCTSTR lpszLoginID) override;
    int OnAudioSessionCreated(int nResult, LPTSTR lpszSvrAddr, unsigned short nSvrPort,
                              LOGICSESSIONID LogicSessionID) override;
    int OnAudioSessionJoined(int nResult, LOGICSESSIONID LogicSessionID,
                             IAudioSessionCallObject* pAudioSessionCallObject) override;
    int OnAudioSessionError(int nError) override;
    int OnCheckBalance(int nDiffFlag, int nResult, int nCurBalance, int nPrice) override;
    int OnGetGroupList(int nDiffFlag, int nResult, CGroupInfoArray* pArrayGroupInfo) override;
    int OnCreateCustomGroup(int nDiffFlag, int nResult, int nGroupIndex, LPCTSTR lpszName) override;
    int OnRenameGroup(int nDiffFlag, int nResult, int nGroupIndex, LPCTSTR lpszName) override;
    int OnDelGroup(int nDiffFlag, int nResult, int nGroupIndex) override;
    int OnChangeUserGroup(int nDiffFlag, int nResult, LOGICGLOBALID* pFriendID, int nValue,
                          int nNewGroupIndex) override;
    int OnQueryCertainUser(int nDiffFlag, int nResult, int nValue) override;
    int OnAdvancedSearch(int nDiffFlag, int nResult, CFriendInfoArray* pArray, int nCount) override;
    int OnGetPhonebook(int nDiffFlag, int nResult, CPhoneBookItemArray* pArray) override;
    int OnAddPhoneNumber(int nDiffFlag, int nResult, int nValue) override;
    int OnDelPhoneNumber(int nDiffFlag, int nResult) override;
    int OnUpdateCertainNumberInfo(int nDiffFlag, int nResult) override;
    int OnRecvOfflineMsg(int nDiffFlag, int nResult, int nChatID, CLogicGlobalIDArray* pReceivers, LPCTSTR lpszTime,
                         LOGICGLOBALID sender, LPCTSTR lpszText, int nCount) override;
    int OnSaveOfflineMsg(int nDiffFlag, int nResult) override;
    int OnQueryPersonalUrl(int nDiffFlag, int nResult, LPCTSTR lpszDomainName) override;
    int OnGetSystemBroadcast(int nDiffFlag, int nResult, LPCTSTR lpszText) override;
    int OnSetPrivacy(int nDiffFlag, int nResult) override;
    int OnGetPrivacy(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility,
                     int nVerifyIdentity) override;
    int OnSendOfflineVerifyMsg(int nDiffFlag, int nResult) override;
    int OnRecvOfflineVerifyMsg(int nDiffFlag, int nResult, LPCTSTR lpszTime, StructFriendInfo* pSender,
                               LPCTSTR lpszText, int nValue) override;
    int OnGetServiceCenter(int nDiffFlag, int nResult, CFriendInfoArray* pArray) override;
    int OnCheckIsCertainUserContact(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility,
                                    int nVerifyIdentity, int nExist) override;

signals:
    void signal_OnLogined(int, StructFriendInfo);
    void signal_OnGetGroupList(int, int, CGroupInfoArray&);
    void signal_OnGetFriendList(int, int, CFriendInfoArray&);
    void signal_OnGetServiceCenter(int, int, CFriendInfoArray&);
    void signal_OnAudioSessionCreated(int, LPTSTR, unsigned short, LOGICSESSIONID);
    void signal_OnAudioSessionJoined(int, LOGICSESSIONID, IAudioSessionCallObject*);
    void signal_OnGetIncomingCall(LPTSTR, unsigned short, LOGICSESSIONID, CParticipantsArray);
    void signal_RecvChatData(int, LPBYTE, DWORD, StructFriendInfo, int, CLogicGlobalIDArray);
    void signal_RecvOfflineMsg(int, int, int, CLogicGlobalIDArray, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID, LPCTSTR,
                               int);
    void signal_OnGetCertainUserInfoByGlobalID_Chat(int, int, StructFriendInfo);
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_OnRecvChatDataArriveResponse(int, LOGICGLOBALID, LPTSTR);
    void signal_OnSaveOfflineMsg(int, int);
    void signal_RecvShowInputNowTip(LOGICGLOBALID);
    void signal_FlashScreen(StructFriendInfo, int);
    void signal_OnGetPhonebook(int, int, CPhoneBookItemArray);
    void signal_OnAddPhoneNumber(int, int, int);
    void signal_OnRecvBusyResponse(LOGICGLOBALID, LPTSTR);
    // The sender and the people it adds.
    void signal_OnGetAddParticipants(LOGICGLOBALID, CParticipantsArray);
    void signal_OnGetCertainUserBeKickedOut(LOGICGLOBALID, LOGICGLOBALID);
    void signal_OnGetCertainUserHangup(LOGICGLOBALID);
    void signal_DoPrepareForwardOperation(LOGICGLOBALID, LPTSTR);
    void signal_DoCallForwardPhoneNumber(QString);
    void signal_DoNeedForwardPasswd(int, LOGICGLOBALID);
    void signal_DoNeedManualNumber(LOGICGLOBALID);
    void signal_DoEndForwardSession();
    void signal_AudioSessionError(int);
    void signal_OnModifiedMyInfo(int, int);
    void signal_OnModifiedPassword(int, int);
    void signal_OnSetPrivacy(int, int);
    void signal_OnRemoveCertainFriend(int, int, LOGICGLOBALID);
    void signal_OnFriendStatusChanged(LOGICGLOBALID, int);
    void signal_OnCreateCustomGroup(int, int, int);
    void signal_OnAdvancedSearch(int, int, CFriendInfoArray&, int);
    void signal_OnAddNewFriend(int, int, StructFriendInfo);
    void signal_OnQueryPersonalUrl(int, int, QString);
    void signal_LogoutByError(int);
    void signal_StartReloginProcess();
    void signal_OnCheckBalance(int, int, int, int);
    void signal_OnGetCertainUserInfoByGlobalID_Session(int, int, StructFriendInfo&);
    void signal_OnGetCertainUserInfoByGlobalID_History(int, int, StructFriendInfo&);
    void signal_SendDataIncludeVerifyDataFailed(int, int);
    void signal_SendDataIncludeChatDataFailed(int, int);
    void signal_OnRecvVerifyIdentifyRequest(StructFriendInfo, QString, int);
    void signal_OnRecvVerifyIdentifyResponse(int, LOGICGLOBALID, LPTSTR);
    void signal_OnSendOfflineVerifyMsg(int, int);
    void signal_RecvOfflineVerifyMsg(int, int, LPCTSTR, StructFriendInfo, LPCTSTR, int);
    void signal_OnGetPrivacy(int, int, LOGICGLOBALID, int, int);
    void signal_OnCheckIsCertainUserContact(int, int, LOGICGLOBALID, int, int, int);

public slots:
    void slot_DoLogin(QString account, QString password, int state);
    void slot_DoLogout();
    void slot_CreateAudioSession();
    void slot_JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID sessionId,
                               IAudioSessionCallback* pCallback);
    void slot_LeaveAudioSession();
    void slot_SendChatDataToCertainUser(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID receiver);
    void slot_SaveOfflineMsg(int nDiffFlag, int nChatID, CLogicGlobalIDArray receivers, LPCTSTR lpszTime,
                             LOGICGLOBALID unused, LOGICGLOBALID globalID, LPCTSTR lpszText);
    void slot_GetCertainUserInfo_byGlobalID(int nDiffFlag, LOGICGLOBALID id);
    void slot_UpdateProfile(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize, StructFriendInfo& profile);
    void slot_UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd);
    void slot_RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID id);
    void slot_AddContact(int nDiffFlag, LOGICGLOBALID id);
    void slot_ChangeUserGroup(int a, int b, LOGICGLOBALID id);
    void slot_CreateNewGroup(QString name);
    void slot_DelGroup(int groupIndex);
    void slot_RenameGroup(int groupIndex, QString name);
    void slot_AdvancedSearch(int nDiffFlag, LPBYTE lpData, DWORD dwDataSize);
    void slot_SendVerifyIdentifyOfflineMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind);
    void slot_GetVerifyIdentifyOfflineMsg(int nDiffFlag);
    void slot_SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity);
    void slot_GetUserPrivacy(int nDiffFlag, LOGICGLOBALID id);
    void slot_CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID id);
    void slot_QueryPersonalUrl(int nDiffFlag);
    void slot_AddPhoneNumber(QString phoneName, QString phoneNumber, QString countryKey, QString countryCode);
    void slot_UpdateCertainNumberInfo(int index, QString phoneName, QString phoneNumber, QString countryKey,
                                      QString countryCode);
    void slot_DelPhoneNumber(int index);
    void slot_RefreshPhoneBook();
    // The chat manager's word on the incoming chat being handed over: only a
    // kept one is answered as arrived.
    void slot_RecvChatDataKept(int nDiffFlag, LOGICGLOBALID sender, bool kept);
    // The chat manager kept (or failed to keep) the last batch of offline
    // messages: while it keeps them, the next batch is asked for.
    void slot_OfflineMsgKept(bool kept);

    // Peer messages: handed to the peer-message layer.
    void slot_SendCallRequest(int nDiffFlag, CLogicGlobalIDArray receivers, CParticipantsArray participants,
                              LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID sessionId);
    void slot_ShowInputNowTip(LOGICGLOBALID receiver);
    void slot_FlashScreen(LOGICGLOBALID receiver, int value);
    void slot_SendVerifyIdentifyMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind);
    void slot_SendStartForwardVoiceMenu(CONCISEINFO peer);
    void slot_SendAddParticipantsAnnouncement(CLogicGlobalIDArray receivers, CParticipantsArray participants);
    void slot_SendEndSessionAnnouncement(CLogicGlobalIDArray receivers);
    void slot_SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked);
    // E-box forwarding: the calling side's keypad answers, and the end of
    // the e-box side's forwarding session.
    void slot_SendForwardStep(LOGICGLOBALID peer, int type, QString text);
    void slot_EndForwardDialogues();

protected:
    void customEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void retranslateUi();

private:
    // Runs a callback's work on the GUI thread: at once when called there,
    // else handed over while the caller waits (its pointers stay valid).
    template <typename Work>
    int OnGuiThread(Work work);
    bool LoggedIn() const;
    int LoginFailureExit(int nResult, const StructFriendInfo& record);
    // The signed-in session is gone: every manager is told, and the reason
    // picks the message box or the relogin.
    int LoseLogin(int reason);
    // The user's groups or friends changed: the friend table and the chat
    // history's contact tree follow the hub.
    void ReloadChatContacts();
    QString BroadcastPath() const;
    // The sign-in's first offline-message request; the chat manager's word
    // on each batch asks for the next.
    void StartOfflineMessages();
    // The asking for offline messages ended (an answer brought none, or
    // failed); when the service said meanwhile that more wait, it starts
    // again.
    void OfflineMessagesEnded();
    void AskOfflineAgain();
    // The sign-in's first request for stored verification messages; each
    // answer that brought some asks for the next.
    void StartVerifyMessages();

    ISendalLogicCallObject* m_callObject = nullptr;
    QLibrary* m_library = nullptr;
    QString m_account;
    QString m_password;
    int m_loginState = 3;
    StructFriendInfo m_pendingProfile;
    QString m_logoutMsgNetwork;
    QString m_joinFailedMsg;
    QString m_logoutMsgServer;
    std::unique_ptr<CommNotices> m_ownNotices;
    ICommNotices* m_notices = nullptr;
    IPeerMessageLayer* m_peerLayer = nullptr;
    std::unique_ptr<PeerMessageDispatcher> m_ownPeerLayer;
    // The incoming chat being handed to the chat manager, and its word on it.
    struct ChatArrival
    {
        int nDiffFlag = 0;
        LOGICGLOBALID sender;
        bool kept = false;
    } m_arrival;
    // The server answers one conversation's offline messages, 16 at most, per
    // request, and forgets them at the next request: this sign-in's requests
    // and the sign-in they belong to.
    int m_offlineRequests = 0;
    int m_offlineSignIn = 0;
    // Whether requests of this sign-in are under way (a new asking waits
    // for them to end: the server forgets a batch when asked again), and
    // whether the service said more wait meanwhile. A batch that was not
    // kept holds the rest until it is kept after all, or until the service
    // says more wait.
    bool m_offlineAsking = false;
    bool m_offlineAskAgain = false;
    bool m_offlineHeld = false;
    // The same for stored verification messages, and whether the next
    // request is already on its way.
    int m_verifyRequests = 0;
    bool m_verifyAskPending = false;
};
