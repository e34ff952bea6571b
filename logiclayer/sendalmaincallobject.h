// The call object of the client logic layer. It turns the client's calls into
// service requests and peer messages over the objects of the core-logic
// library, runs the login stages and voice sessions and reports every outcome
// through the client's ISendalLogicObjectCallback. It starts no thread: every
// operation and every notification runs on the thread that created it (the
// core library delivers there), and so do the client's callbacks. The one
// exception is SendAudioData, which the sound engine calls from its own
// thread: it and everything that ends a voice session share m_AudioSendLock.
#pragma once

#include "logiclayer/bytestream.h"
#include "logiclayer/chatreassembly.h"
#include "interfaces/corvelcorelogic.h"
#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/isendallogiccallobject.h"
#include "interfaces/isendallogicobjectcallback.h"
#include "platform/libraryloader.h"
#include "interfaces/logicrecords.h"

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class MessageWindow;
}

namespace logiclayer {

// Login states.
constexpr int CURLOGINSTATUS_NONE = 0;
constexpr int CURLOGINSTATUS_LOGINSENT = 1;
constexpr int CURLOGINSTATUS_NATEXPLORE = 2;
constexpr int CURLOGINSTATUS_KASETUP = 3;
constexpr int CURLOGINSTATUS_KASETUPSUCCESS = 4;

// Results of the layer's own.
constexpr int LOGIC_OK = 0;
constexpr int LOGIC_REFUSED_INPUT = -1;
constexpr int LOGIC_WRONG_STATE = -5;
constexpr int LOGIC_NOT_AVAILABLE = -10;

// An answer whose bytes do not hold what its type announces reaches the
// client as refused with this value, so that nobody waits for it for ever.
constexpr int ANSWER_MALFORMED = -1;

// Login outcomes reported through OnLogined besides the service's own.
constexpr int LOGIN_CHANNEL_FAILED = -10;
constexpr int LOGIN_NAT_FAILED = -30;
constexpr int LOGIN_KEEPALIVE_FAILED = -40;

// Ports handed to the core library.
constexpr unsigned short NAT_EXPLORE_PORT = 22186;
constexpr unsigned short KEEPALIVE_PORT = 18998;
constexpr unsigned short CONFERENCE_PORT = 19990;

// Sizes of the members that hold texts, in wide characters.
constexpr size_t SERVER_ADDR_LEN = 16;
constexpr size_t ACCOUNT_LEN = 99;
constexpr size_t PASSWORD_LEN = 20;
constexpr size_t MY_NICKNAME_LEN = 52;
constexpr size_t MY_NICKNAME_MAX = 50;

// Service message types: requests are even, each answer is its request + 1.
constexpr DWORD MSG_LOGIN_REQUEST = 15100;
constexpr DWORD MSG_LOGIN_RESPONSE = 15101;
constexpr DWORD MSG_GET_FRIEND_LIST = 15102;
constexpr DWORD MSG_GET_USER_INFO_BY_GLOBAL_ID = 15104;
constexpr DWORD MSG_SEARCH_USER_BY_LOGIN_ID = 15106;
constexpr DWORD MSG_GET_USER_INFO_BY_LOGIN_ID = 15108;
constexpr DWORD MSG_UPDATE_PROFILE = 15110;
constexpr DWORD MSG_UPDATE_PASSWD = 15112;
constexpr DWORD MSG_CHECK_BALANCE = 15114;
constexpr DWORD MSG_CHECK_BALANCE_RESPONSE = 15115;
constexpr DWORD MSG_ADD_CONTACT = 15116;
constexpr DWORD MSG_REMOVE_FRIEND = 15118;
constexpr DWORD MSG_ADVANCED_SEARCH = 15124;
constexpr DWORD MSG_GET_GROUP_LIST = 15126;
constexpr DWORD MSG_GET_GROUP_LIST_RESPONSE = 15127;
constexpr DWORD MSG_CREATE_NEW_GROUP = 15128;
constexpr DWORD MSG_DEL_GROUP = 15130;
constexpr DWORD MSG_RENAME_GROUP = 15132;
constexpr DWORD MSG_CHANGE_USER_GROUP = 15134;
constexpr DWORD MSG_QUERY_CERTAIN_USER = 15136;
constexpr DWORD MSG_GET_PHONE_BOOK = 15140;
constexpr DWORD MSG_ADD_PHONE_NUMBER = 15142;
constexpr DWORD MSG_DEL_PHONE_NUMBER = 15144;
constexpr DWORD MSG_UPDATE_NUMBER_INFO = 15146;
constexpr DWORD MSG_GET_OFFLINE_MSG = 15148;
constexpr DWORD MSG_SAVE_OFFLINE_MSG = 15150;
constexpr DWORD MSG_QUERY_PERSONAL_URL = 15152;
constexpr DWORD MSG_GET_SYSTEM_BROADCAST = 15154;
constexpr DWORD MSG_SET_USER_PRIVACY = 15156;
constexpr DWORD MSG_GET_USER_PRIVACY = 15158;
constexpr DWORD MSG_SEND_VERIFY_OFFLINE_MSG = 15160;
constexpr DWORD MSG_GET_VERIFY_OFFLINE_MSG = 15162;
constexpr DWORD MSG_GET_SERVICE_CENTER = 15164;
constexpr DWORD MSG_CHECK_IS_CONTACT = 15166;

// P2P messages between clients.
constexpr DWORD MSG_P2P_CHAT = 15120;
constexpr DWORD MSG_P2P_CHAT_ARRIVED = 15121;
constexpr DWORD MSG_P2P_DATA = 15122;
constexpr DWORD MSG_P2P_DATA_ARRIVED = 15123;

// Largest request message and largest P2P data the layer sends or accepts;
// the core's frames carry no more.
constexpr DWORD MAX_MESSAGE_SIZE = 64 * 1024;
// Room for the sender's nickname in P2P messages, in UTF-8 bytes (longer
// nicknames are cut at a character boundary).
constexpr DWORD P2P_NICKNAME_BYTES = 50;
constexpr DWORD P2P_DATA_ARRIVED_NICKNAME_BYTES = 62;
// Received nicknames and their buffer.
constexpr DWORD PEER_NICKNAME_BUFFER = 99;

// Answers that arrive in several messages collect at most this many items;
// more is taken for a broken answer.
constexpr size_t MAX_COLLECTED_ITEMS = 10000;

// Voice sessions.
constexpr int CONF_KIND_CREATE = 1;
constexpr int CONF_KIND_JOIN = 2;
constexpr int CONF_MAX_MEMBERS = 100;
constexpr int AUDIO_ERROR_ENTITY_FAILED = -100;
constexpr DWORD CONF_NICKNAME_BYTES = 58;

// Kinds of queued requests.
enum RequestKind
{
    REQ_GET_FRIEND_LIST = 1,
    REQ_SEARCH_USER_BY_LOGIN_ID = 2,
    REQ_GET_USER_INFO_BY_LOGIN_ID = 3,
    REQ_ADD_CONTACT = 4,
    REQ_REMOVE_FRIEND = 5,
    REQ_UPDATE_PASSWD = 6,
    REQ_UPDATE_PROFILE = 7,
    REQ_CHECK_BALANCE = 8,
    REQ_GET_GROUP_LIST = 9,
    REQ_CREATE_NEW_GROUP = 10,
    REQ_DEL_GROUP = 11,
    REQ_RENAME_GROUP = 12,
    REQ_CHANGE_USER_GROUP = 13,
    REQ_GET_USER_INFO_BY_GLOBAL_ID = 14,
    REQ_QUERY_CERTAIN_USER = 15,
    REQ_ADVANCED_SEARCH = 16,
    REQ_GET_PHONE_BOOK = 17,
    REQ_ADD_PHONE_NUMBER = 18,
    REQ_DEL_PHONE_NUMBER = 19,
    REQ_UPDATE_NUMBER_INFO = 20,
    REQ_GET_OFFLINE_MSG = 21,
    REQ_SAVE_OFFLINE_MSG = 22,
    REQ_QUERY_PERSONAL_URL = 23,
    REQ_GET_SYSTEM_BROADCAST = 24,
    REQ_SET_USER_PRIVACY = 25,
    REQ_GET_USER_PRIVACY = 26,
    REQ_SEND_VERIFY_OFFLINE_MSG = 27,
    REQ_GET_VERIFY_OFFLINE_MSG = 28,
    REQ_GET_SERVICE_CENTER = 29,
    REQ_CHECK_IS_CONTACT = 30,
};

// A request waiting for the service channel: the message as it will be sent.
struct QueuedRequest
{
    int nKind = 0;
    std::vector<BYTE> message;
};

class CSendalMainCallObject final
    : public ISendalLogicCallObject
    , public ICorvelLogicLayerCallback
    , public ICorvelLogicMiscellaneousProcessObjectCallback
    , public ICorvelLogicP2PControlUnitObjectCallback
    , public ICorvelLogicP2PConfManageObjectCallback
    , public ICorvelLogicP2PConfManageObject_Assist_Callback
    , public IAudioSessionCallObject
    , public IBaseCorvelLogicP2PConfEntityObjectCallback
{
public:
    CSendalMainCallObject();
    ~CSendalMainCallObject();

    CSendalMainCallObject(const CSendalMainCallObject&) = delete;
    CSendalMainCallObject& operator=(const CSendalMainCallObject&) = delete;

    // Ends the timer window, the core object and the core library.
    void Teardown();

    // ISendalLogicCallObject
    int Init(ISendalLogicObjectCallback* pCallback) override;
    int Reserved() override;
    int Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr, unsigned short nSvrPort) override;
    int Logout() override;
    int GetFriendList(int nDiffFlag) override;
    int GetCertainUserInfoByGlobalID(int nDiffFlag, LOGICGLOBALID globalID) override;
    int SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID) override;
    int GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID) override;
    int AddContact(int nDiffFlag, LOGICGLOBALID globalID) override;
    int RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID globalID) override;
    int SetMyStatus(int nPresence) override;
    int UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, StructFriendInfo& newProfile) override;
    int UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd) override;
    int SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                  LOGICGLOBALID receiver) override;
    int SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID receiver) override;
    int CreateAudioSession() override;
    int DestroyAudioSession() override;
    int JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID LogicSessionID,
                         IAudioSessionCallback* pAudioSessionCallback) override;
    int LeaveAudioSession() override;
    int CheckBalance(int nDiffFlag) override;
    int GetGroupList(int nDiffFlag) override;
    int CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) override;
    int DelGroup(int nDiffFlag, int nGroupIndex) override;
    int RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) override;
    int ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, LOGICGLOBALID globalID) override;
    int QueryCertainUser(int nDiffFlag, LOGICGLOBALID globalID) override;
    int AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) override;
    int GetPhoneBook(int nDiffFlag) override;
    int AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) override;
    int DelPhoneNumber(int nDiffFlag, int nIndex) override;
    int UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) override;
    int GetOfflineMsg(int nDiffFlag) override;
    int SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers, LPCTSTR lpszTime,
                       LOGICGLOBALID unused, LOGICGLOBALID globalID, LPCTSTR lpszText) override;
    int QueryPersonalUrl(int nDiffFlag) override;
    int GetSystemBroadcast(int nDiffFlag) override;
    int SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity) override;
    int GetUserPrivacy(int nDiffFlag, LOGICGLOBALID globalID) override;
    int SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, LOGICGLOBALID unused,
                                     LOGICGLOBALID ReceiverGlobalID, LPCTSTR lpszMsgContent, int nMsgType) override;
    int GetVerifyIdentifyOfflineMsg(int nDiffFlag) override;
    int GetServiceCenter(int nDiffFlag) override;
    int CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID globalID) override;

    // ICorvelLogicLayerCallback
    int OnCorvelLogicReserved0(int nValue1, int nValue2, int nValue3) override;
    int OnCorvelLogicReserved1(int nValue1, int nValue2) override;
    int OnMiscellaneousProcessObjectCreated(int nResult, ICorvelLogicMiscellaneousProcessObject* pObject) override;
    int OnCorvelLogicNatStatusExploreResult(int nResult) override;
    int OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject) override;
    int OnP2PControlUnitObjectLost(int nCode) override;
    int OnLoginLost(int nCode) override;
    int OnCorvelLogicP2PConfManageObjectCreated(int nKind, int nResult,
                                                ICorvelLogicP2PConfManageObject* pObject) override;

    // ICorvelLogicMiscellaneousProcessObjectCallback
    int OnRecvServerData(const BYTE* pData, DWORD dwLength) override;
    int OnMiscellaneousProcessReserved1(int, int, int, int, int, int, int) override;

    // ICorvelLogicP2PControlUnitObjectCallback
    int OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID, int nDiffFlag,
                      const BYTE* pData, DWORD dwLength) override;
    int OnP2PSendFailed(int nValueA, int nValueB) override;
    int OnP2PPeerStatus(LOGICGLOBALID peer, int nPresence, int nValue) override;
    int OnP2PPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2) override;

    // ICorvelLogicP2PConfManageObjectCallback
    int OnP2PConfSessionCreated(int nResult, int nValue, LPCTSTR lpszAddr, unsigned short nPort,
                                LOGICSESSIONID sessionID) override;
    int OnP2PConfReserved1(int, int, int, int, int, int, int) override;
    int CorvelLogicP2PConfManageOnP2PStubSessionJoined(int nResult, LOGICSESSIONID sessionID) override;
    int OnP2PConfSessionError(int, int, int, int, int, int nCode) override;

    // ICorvelLogicP2PConfManageObject_Assist_Callback
    int OnP2PConfEntityReady(int nFailed, int nFlag, LOGICSESSIONID sessionID, ICorvelLogicP2PConfEntityObject* pEntity,
                             IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback) override;
    int OnP2PConfParticipantEvent(int nEvent, LOGICGLOBALID participant, int nValue, const BYTE* pBlob,
                                  DWORD dwBlobLen, int nValue2) override;

    // IAudioSessionCallObject
    int SendAudioData(const BYTE* pData, int nLength) override;

    // IBaseCorvelLogicP2PConfEntityObjectCallback
    int OnP2PConfEntityData(const BYTE* pData, int nLength, int nValue1, int nValue2, LOGICGLOBALID sender) override;

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    // Login stages.
    int OnLoginResponse(CByteStream& body);
    void SendLoginRequest();
    void ClearMyIdentity();
    void ReportLogined(int nResult);
    void ReleaseServerChannel();
    void ReleaseP2PControlUnit();
    // Ends the voice session and drops half-received answers and chats
    // (logout, and a new login after a session lost without one).
    void EndSessionState();

    // Requests and the queue. A request operation checks the login state,
    // builds its whole message in a stream of the message's capacity and
    // hands it to SubmitRequest, which refuses a message that did not fit,
    // sends it when the service channel is there and queues it otherwise;
    // either way it counts one channel use.
    void WriteOwnID(CByteStream& s, IdOrder order = IdOrder::TypeFirst) const;
    int SubmitRequest(int nKind, const CByteStream& message);
    void ReplayRequestQueue();
    // Every answer parser calls this once per answer (not per message of a
    // multi-message answer); the last answer releases the channel.
    void ReleaseChannelUse();
    void RequestServerChannel();
    int SendSimpleRequest(int nKind, DWORD dwType, int nDiffFlag);
    int SendIdRequest(int nKind, DWORD dwType, int nDiffFlag, const LOGICGLOBALID& id);
    int SendBlockRequest(int nKind, DWORD dwType, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, bool bOwnID);

    // Answers: OnRecvServerData reads the type and hands the body to the
    // answer's parser. A parser reads with the bounded stream; when the
    // stream failed it reports the answer refused (ANSWER_MALFORMED, empty
    // values) rather than dropping it. Items are read whole before any
    // callback, so a broken answer never reports half of its items.
    void OnGetFriendListResponse(CByteStream& body);
    void OnUserRecordResponse(CByteStream& body, DWORD dwType);
    void OnSearchUserResponse(CByteStream& body);
    void OnResultOnlyResponse(CByteStream& body, DWORD dwType);
    void OnCheckBalanceResponse(CByteStream& body);
    void OnAddContactResponse(CByteStream& body);
    void OnRemoveFriendResponse(CByteStream& body);
    void OnAdvancedSearchResponse(CByteStream& body);
    void OnGetGroupListResponse(CByteStream& body);
    void OnGroupNameResponse(CByteStream& body, DWORD dwType);
    void OnDelGroupResponse(CByteStream& body);
    void OnChangeUserGroupResponse(CByteStream& body);
    void OnValueResponse(CByteStream& body, DWORD dwType);
    void OnGetPhoneBookResponse(CByteStream& body);
    void OnGetOfflineMsgResponse(CByteStream& body);
    void OnTextResponse(CByteStream& body, DWORD dwType);
    void OnGetPrivacyResponse(CByteStream& body);
    void OnGetVerifyOfflineMsgResponse(CByteStream& body);
    void OnGetServiceCenterResponse(CByteStream& body);
    void OnCheckIsContactResponse(CByteStream& body);
    void SendOwnProfileToP2PUnit();
    void ResetCollectingLists();

    // Peer messages. Every message carries the sender's id; the core vouches
    // for who sent it, and a message claiming somebody else is dropped.
    int SendP2PMessage(DWORD dwType, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                       const LOGICGLOBALID& receiver);
    void SendChatData(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);
    void SendChatDataFragmented(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const LOGICGLOBALID& receiver);
    void SendArriveResponse(DWORD dwType, int nEchoedDiffFlag, const LOGICGLOBALID& receiver);
    void OnRecvChatDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body);
    void OnRecvDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body);
    void OnRecvArriveResponse(const LOGICGLOBALID& sender, DWORD dwType, CByteStream& body);

    // Voice sessions.
    void WriteConferenceBlob(CByteStream& blob) const;
    void SetVoiceLink(BOOL bJoined, ICorvelLogicP2PConfEntityObject* pEntity);
    void EndJoinedSession(bool bLeaveConference);
    void EndCreation(bool bEndConference);
    void ClearSessionMembers();

    void OnTimer();

public:
    // Reads a user record (login answer and user-record answers).
    static bool ReadUserRecord(CByteStream& s, StructFriendInfo& info);

private:
    std::unique_ptr<platform::MessageWindow> m_pTimerWnd;
    ISendalLogicObjectCallback* m_pCallback = nullptr;
    WCHAR m_szServerAddr[SERVER_ADDR_LEN] = {};
    unsigned short m_nServerPort = 0;
    WCHAR m_szAccount[ACCOUNT_LEN] = {};
    WCHAR m_szPassword[PASSWORD_LEN] = {};
    platform::Library m_CoreLibrary;
    PFN_CreateCorvelLogicObject m_pfnCreateCorvelLogicObject = nullptr;
    PFN_DestroyCorvelLogicObject m_pfnDestroyCorvelLogicObject = nullptr;
    ICorvelLogicLayer* m_pCorvelLogicLayer = nullptr;
    int m_nCurLoginStatus = CURLOGINSTATUS_NONE;
    ICorvelLogicMiscellaneousProcessObject* m_pServerChannel = nullptr;
    ICorvelLogicP2PControlUnitObject* m_pP2PControlUnit = nullptr;
    ICorvelLogicP2PConfManageObject* m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    ICorvelLogicP2PConfManageObject* m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
    ICorvelLogicP2PConfEntityObject* m_pConfEntity = nullptr;
    IAudioSessionCallback* m_pAudioSessionCallback = nullptr;
    WCHAR m_szMyNickName[MY_NICKNAME_LEN] = {};
    LOGICGLOBALID m_MyGlobalID;
    StructFriendInfo m_MyInfo;
    BOOL m_bCreateAudioSessionActive = FALSE;
    BOOL m_bJoinAudioSessionActive = FALSE;
    BOOL m_bCreatorMark = FALSE;
    WCHAR m_szSessionAddr[SERVER_ADDR_LEN] = {};
    unsigned short m_nSessionPort = 0;
    LOGICSESSIONID m_SessionID;
    int m_nChannelUseCount = 0;
    std::deque<QueuedRequest> m_RequestQueue;
    StructFriendInfo m_PendingProfile;
    // Answers that arrive in several messages, collected per object.
    CFriendInfoArray m_FriendListCollect;
    int m_nFriendListPackets = 0;
    CFriendInfoArray m_SearchCollect;
    CPhoneBookItemArray m_PhoneBookCollect;
    CChatReassembly m_ChatReassembly;
    // Tick of the last chat sent in pieces; each new one takes a later tick.
    DWORD m_dwLastChatTick = 0;
    bool m_bChatTickUsed = false;
    // Guards the join flag and the entity against the sound engine's thread.
    mutable std::mutex m_AudioSendLock;
    // A Login is waiting for its channel: only then does a channel arriving
    // while logged out carry the login request.
    bool m_bLoginPending = false;
};

} // namespace logiclayer
