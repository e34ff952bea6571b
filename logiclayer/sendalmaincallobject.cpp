/*
 * Joins the client's calls and the core's notifications to the helpers that do the work. Init
 * loads the core library, creates the core and starts a timer; from then on client calls go down
 * to the login, request, chat and voice helpers, and what the core reports comes back through the
 * same object into those helpers. The helpers share one context, which holds the core, the
 * client's callback and the object's faces towards the core. Init has to succeed before there is a
 * core to talk to, and Teardown undoes it in a fixed order.
 */
#include "logiclayer/sendalmaincallobject.h"

#include "logiclayer/servicerecords.h"
#include "platform/messagewindow.h"

namespace logiclayer {

namespace {

// A period of 50 ms asks for about 20 ticks a second.
constexpr DWORD TIMER_PERIOD_MS = 50;

} // namespace

// The lambda does no work here: it is handed to m_Login, which calls it when a session ends, and
// it reaches the voice, answer and chat helpers through this. It must therefore not be called
// after the object is gone.
CSendalMainCallObject::CSendalMainCallObject()
    : m_Login(m_Context, m_Queue, [this] {
        // Nothing of a session outlives it: half-received answers and chats
        // would join the next session's.
        m_Voice.EndSession();
        m_Answers.ResetCollectingLists();
        m_Chat.Clear();
    })
{
    // Each assignment converts this to another interface, and with several base classes the
    // resulting addresses can differ. Helpers must pass the core the face it expects, as
    // RequestServerChannel does with pChannel. The faces are filled here because Init already
    // hands out pLayer.
    CLogicFaces& faces = m_Context.faces;
    faces.pLayer = this;
    faces.pChannel = this;
    faces.pP2PUnit = this;
    faces.pConference = this;
    faces.pConferenceAssist = this;
    faces.pEntity = this;
    faces.pAudio = this;
}

// Covers an object deleted without DestroySendalLogicCallObject. After that function this is a
// second Teardown, which finds the timer window and the core already gone and skips both.
CSendalMainCallObject::~CSendalMainCallObject()
{
    Teardown();
}

// Takes down what Init built, in the order of dependence: timer, core, pointers to core objects,
// then the library. It does not go through Logout. Afterwards pCore is null, so a later Init loads
// and creates everything again.
void CSendalMainCallObject::Teardown()
{
    // The window's handler captured this, so the timer stops before anything it could reach is
    // taken apart. KillTimer needs the same id that SetTimer got, the object's address.
    if (m_pTimerWnd) {
        m_pTimerWnd->KillTimer(reinterpret_cast<uintptr_t>(this));
        m_pTimerWnd.reset();
    }
    if (m_Context.pCore) {
        // Uninitialise comes before the release because it needs a live core, and reset then
        // destroys that core through the function stored in its deleter.
        m_Context.pCore->CorvelLogicUninitialize();
        m_Context.pCore.reset();
    }
    // The deleter still holds a function address inside the core library. It is emptied before
    // Unload so that no pointer into unloaded code stays behind.
    m_Context.pCore.get_deleter() = CCoreRelease();
    // The core's uninitialise ended every object it handed out.
    m_Voice.ForgetCoreObjects();
    // Submit sends straight through a channel pointer that is not null, and chat does the same
    // with the keep-alive unit. Left set, both would lead to objects that ended with the core.
    m_Queue.ForgetChannel();
    m_Context.pP2PControlUnit = nullptr;
    m_CoreLibrary.Unload();
    // Requests still waiting were meant for the old core; kept, they could go out over the first
    // channel of a later Init.
    m_Queue.Clear();
}

bool CSendalMainCallObject::ReadUserRecord(CByteStream& s, StructFriendInfo& info)
{
    return servicerecords::ReadUserRecord(s, info);
}

// ---------------------------------------------------------------------------
// Initialisation

int CSendalMainCallObject::Init(ISendalLogicObjectCallback* pCallback)
{
    // Stored before anything can fail, so the new callback stands even when Init returns an error.
    // With null, chat notifications are dropped and an incoming chat gets no arrival answer.
    m_Context.pCallback = pCallback;
    if (m_Context.pCore)
        return LOGIC_OK; // already bound: only the callback changes

    // An earlier Init may have loaded the library and failed later; it is then used again, not
    // loaded twice.
    if (!m_CoreLibrary.IsLoaded() && !m_CoreLibrary.Load("CorvelCoreLogicLayer.dll"))
        return LOGIC_WRONG_STATE;

    // The names must match the library's exports exactly, and the casts take the signatures on
    // trust: a different parameter list would go unnoticed until the call.
    const auto pfnCreate =
        reinterpret_cast<PFN_CreateCorvelLogicObject>(m_CoreLibrary.Symbol("CreateCorvelLogicObject"));
    const auto pfnDestroy =
        reinterpret_cast<PFN_DestroyCorvelLogicObject>(m_CoreLibrary.Symbol("DestroyCorvelLogicObject"));
    // Both functions are required before anything is created, because a core without its destroy
    // function could not be released. The library stays loaded for the next try.
    if (!pfnCreate || !pfnDestroy)
        return LOGIC_NOT_AVAILABLE;

    // The destroy function travels with the pointer as its deleter, so the core is released by the
    // library that made it. If creation gives null, the deleter never runs.
    m_Context.pCore = std::unique_ptr<ICorvelLogicLayer, CCoreRelease>(pfnCreate(), CCoreRelease {pfnDestroy});
    if (!m_Context.pCore)
        return LOGIC_WRONG_STATE;
    // From here the core knows this object as its layer callback, so the object must outlive the
    // core; Teardown sees to that.
    m_Context.pCore->CorvelLogicInitialize(m_Context.faces.pLayer);

    if (!m_pTimerWnd) {
        // The handler sees every message of the window, so it picks out the timer's.
        m_pTimerWnd = std::make_unique<platform::MessageWindow>([this](uint32_t msg, WPARAM, LPARAM) {
            if (msg == platform::WM_TIMER_MSG)
                OnTimer();
        });
        m_pTimerWnd->setObjectName(QStringLiteral("MainThread"));
        m_pTimerWnd->SetTimer(reinterpret_cast<uintptr_t>(this), TIMER_PERIOD_MS);
    }
    return LOGIC_OK;
}

void CSendalMainCallObject::OnTimer()
{
    // The timer keeps the layer's thread ticking; no work depends on it yet.
}

int CSendalMainCallObject::Reserved()
{
    return LOGIC_OK;
}

// ---------------------------------------------------------------------------
// Sign-in

int CSendalMainCallObject::Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr,
                                 unsigned short nSvrPort)
{
    return m_Login.Login(lpszAccount, lpszPassword, lpszSvrAddr, nSvrPort);
}

// Not the same as Teardown: the core, the library and the timer belong to Init and are not touched
// here.
int CSendalMainCallObject::Logout()
{
    return m_Login.Logout();
}

int CSendalMainCallObject::OnCorvelLogicReserved0(int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnCorvelLogicReserved1(int, int)
{
    return LOGIC_OK;
}

// Answers the queue's RequestServerChannel. It goes to m_Login and not to the queue, because a
// login as well as queued requests may be waiting for the channel, and m_Login knows whether a
// login is pending.
int CSendalMainCallObject::OnMiscellaneousProcessObjectCreated(int nResult,
                                                               ICorvelLogicMiscellaneousProcessObject* pObject)
{
    return m_Login.OnChannelCreated(nResult, pObject);
}

int CSendalMainCallObject::OnCorvelLogicNatStatusExploreResult(int nResult)
{
    return m_Login.OnNatStatusExploreResult(nResult);
}

int CSendalMainCallObject::OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject)
{
    return m_Login.OnP2PControlUnitObjectCreated(nResult, pObject);
}

// Chat and presence go through this unit; without it their sends return LOGIC_NOT_AVAILABLE even
// while signed in.
int CSendalMainCallObject::OnP2PControlUnitObjectLost(int nCode)
{
    return m_Login.OnP2PControlUnitObjectLost(nCode);
}

int CSendalMainCallObject::OnLoginLost(int nCode)
{
    return m_Login.OnLoginLost(nCode);
}

// ---------------------------------------------------------------------------
// Service requests and answers

int CSendalMainCallObject::GetFriendList(int nDiffFlag)
{
    return m_Requests.GetFriendList(nDiffFlag);
}

int CSendalMainCallObject::GetCertainUserInfoByGlobalID(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.GetCertainUserInfoByGlobalID(nDiffFlag, globalID);
}

int CSendalMainCallObject::SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    return m_Requests.SearchUserByLoginID(nDiffFlag, lpszLoginID);
}

int CSendalMainCallObject::GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    return m_Requests.GetCertainUserInfoByLoginID(nDiffFlag, lpszLoginID);
}

int CSendalMainCallObject::AddContact(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.AddContact(nDiffFlag, globalID);
}

int CSendalMainCallObject::RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.RemoveCertainFriend(nDiffFlag, globalID);
}

// newProfile is passed on by non-const reference, so any change made further down lands in the
// client's own record.
int CSendalMainCallObject::UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                         StructFriendInfo& newProfile)
{
    return m_Requests.UpdateProfile(nDiffFlag, lpData, dwDataSize, newProfile);
}

int CSendalMainCallObject::UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd)
{
    return m_Requests.UpdatePasswd(nDiffFlag, lpszOldPasswd, lpszNewPasswd);
}

int CSendalMainCallObject::CheckBalance(int nDiffFlag)
{
    return m_Requests.CheckBalance(nDiffFlag);
}

int CSendalMainCallObject::GetGroupList(int nDiffFlag)
{
    return m_Requests.GetGroupList(nDiffFlag);
}

int CSendalMainCallObject::CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return m_Requests.CreateNewGroup(nDiffFlag, lpData, dwDataSize);
}

int CSendalMainCallObject::DelGroup(int nDiffFlag, int nGroupIndex)
{
    return m_Requests.DelGroup(nDiffFlag, nGroupIndex);
}

int CSendalMainCallObject::RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return m_Requests.RenameGroup(nDiffFlag, lpData, dwDataSize);
}

int CSendalMainCallObject::ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, LOGICGLOBALID globalID)
{
    return m_Requests.ChangeUserGroup(nDiffFlag, nValue1, nValue2, globalID);
}

int CSendalMainCallObject::QueryCertainUser(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.QueryCertainUser(nDiffFlag, globalID);
}

int CSendalMainCallObject::AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return m_Requests.AdvancedSearch(nDiffFlag, lpData, dwDataSize);
}

int CSendalMainCallObject::GetPhoneBook(int nDiffFlag)
{
    return m_Requests.GetPhoneBook(nDiffFlag);
}

int CSendalMainCallObject::AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return m_Requests.AddPhoneNumber(nDiffFlag, lpData, dwDataSize);
}

int CSendalMainCallObject::DelPhoneNumber(int nDiffFlag, int nIndex)
{
    return m_Requests.DelPhoneNumber(nDiffFlag, nIndex);
}

int CSendalMainCallObject::UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return m_Requests.UpdateCertainNumberInfo(nDiffFlag, lpData, dwDataSize);
}

int CSendalMainCallObject::GetOfflineMsg(int nDiffFlag)
{
    return m_Requests.GetOfflineMsg(nDiffFlag);
}

// The first of the two single ids is ignored; only the second, globalID, is passed on with the
// receivers.
int CSendalMainCallObject::SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers,
                                          LPCTSTR lpszTime, LOGICGLOBALID, LOGICGLOBALID globalID, LPCTSTR lpszText)
{
    return m_Requests.SaveOfflineMsg(nDiffFlag, nChatID, receivers, lpszTime, globalID, lpszText);
}

int CSendalMainCallObject::QueryPersonalUrl(int nDiffFlag)
{
    return m_Requests.QueryPersonalUrl(nDiffFlag);
}

int CSendalMainCallObject::GetSystemBroadcast(int nDiffFlag)
{
    return m_Requests.GetSystemBroadcast(nDiffFlag);
}

int CSendalMainCallObject::SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity)
{
    return m_Requests.SetUserPrivacy(nDiffFlag, nInfoVisibility, nVerifyIdentity);
}

int CSendalMainCallObject::GetUserPrivacy(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.GetUserPrivacy(nDiffFlag, globalID);
}

// As in SaveOfflineMsg, the unnamed id is ignored and only ReceiverGlobalID goes further.
int CSendalMainCallObject::SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, LOGICGLOBALID,
                                                        LOGICGLOBALID ReceiverGlobalID, LPCTSTR lpszMsgContent,
                                                        int nMsgType)
{
    return m_Requests.SendVerifyIdentifyOfflineMsg(nDiffFlag, lpszTime, ReceiverGlobalID, lpszMsgContent, nMsgType);
}

int CSendalMainCallObject::GetVerifyIdentifyOfflineMsg(int nDiffFlag)
{
    return m_Requests.GetVerifyIdentifyOfflineMsg(nDiffFlag);
}

int CSendalMainCallObject::GetServiceCenter(int nDiffFlag)
{
    return m_Requests.GetServiceCenter(nDiffFlag);
}

int CSendalMainCallObject::CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID globalID)
{
    return m_Requests.CheckIsCertainUserContact(nDiffFlag, globalID);
}

// Answers also steer the channel's life. With three requests outstanding the use count is 3; the
// first two answers lower it to 1, and the third brings it to 0 and releases the channel.
int CSendalMainCallObject::OnRecvServerData(const BYTE* pData, DWORD dwLength)
{
    return m_Answers.OnRecvServerData(pData, dwLength);
}

int CSendalMainCallObject::OnMiscellaneousProcessReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

// ---------------------------------------------------------------------------
// Peer messages and presence

int CSendalMainCallObject::SetMyStatus(int nPresence)
{
    return m_Chat.SetMyStatus(nPresence);
}

// A chat of 899 bytes goes as one message, one of 900 as a header followed by pieces. Null or
// empty data returns LOGIC_OK with nothing sent. LOGIC_OK does not prove delivery: that is
// reported later through OnRecvChatDataArriveResponse.
int CSendalMainCallObject::SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                     LOGICGLOBALID receiver)
{
    return m_Chat.SendChatDataToCertainUser(nDiffFlag, lpData, dwDataSize, receiver);
}

// Unlike chat, data is never cut into pieces, and an empty message is really sent. Null data with
// a size above zero is refused, as is a size that leaves no room for the message head.
int CSendalMainCallObject::SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                 LOGICGLOBALID receiver)
{
    return m_Chat.SendDataToCertainUser(nDiffFlag, lpData, dwDataSize, receiver);
}

// The three sender numbers are the core's own word. m_Chat compares them with the id inside the
// message and drops a message where they differ.
int CSendalMainCallObject::OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID,
                                         int nDiffFlag, const BYTE* pData, DWORD dwLength)
{
    return m_Chat.OnRecvP2PData(nSenderUnitType, nSenderClusterId, nSenderUnitID, nDiffFlag, pData, dwLength);
}

// The client hears the two values in the opposite order: (5, 7) from the core arrives at
// OnSendDataFailed as (7, 5).
int CSendalMainCallObject::OnP2PSendFailed(int nValueA, int nValueB)
{
    return m_Chat.OnP2PSendFailed(nValueA, nValueB);
}

int CSendalMainCallObject::OnP2PPeerStatus(LOGICGLOBALID peer, int nPresence, int)
{
    return m_Chat.OnP2PPeerStatus(peer, nPresence);
}

int CSendalMainCallObject::OnP2PPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2)
{
    return m_Chat.OnP2PPeerNotice(peer, nValue1, nValue2);
}

// ---------------------------------------------------------------------------
// Voice sessions

int CSendalMainCallObject::CreateAudioSession()
{
    return m_Voice.CreateAudioSession();
}

int CSendalMainCallObject::DestroyAudioSession()
{
    return m_Voice.DestroyAudioSession();
}

int CSendalMainCallObject::JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
                                            LOGICSESSIONID LogicSessionID,
                                            IAudioSessionCallback* pAudioSessionCallback)
{
    return m_Voice.JoinAudioSession(lpszSvrAddr, nSvrPort, LogicSessionID, pAudioSessionCallback);
}

int CSendalMainCallObject::LeaveAudioSession()
{
    return m_Voice.LeaveAudioSession();
}

int CSendalMainCallObject::OnCorvelLogicP2PConfManageObjectCreated(int nKind, int nResult,
                                                                   ICorvelLogicP2PConfManageObject* pObject)
{
    return m_Voice.OnConfManageObjectCreated(nKind, nResult, pObject);
}

// The unnamed second number is dropped; the address, port and session id go to m_Voice together
// with the result.
int CSendalMainCallObject::OnP2PConfSessionCreated(int nResult, int, LPCTSTR lpszAddr, unsigned short nPort,
                                                   LOGICSESSIONID sessionID)
{
    return m_Voice.OnP2PConfSessionCreated(nResult, lpszAddr, nPort, sessionID);
}

int CSendalMainCallObject::OnP2PConfReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::CorvelLogicP2PConfManageOnP2PStubSessionJoined(int nResult, LOGICSESSIONID sessionID)
{
    return m_Voice.OnStubSessionJoined(nResult, sessionID);
}

// Of the six numbers only the last one, nCode, reaches m_Voice.
int CSendalMainCallObject::OnP2PConfSessionError(int, int, int, int, int, int nCode)
{
    return m_Voice.OnP2PConfSessionError(nCode);
}

// ppEntityCallback is a slot for handing a callback back to the core. It is passed through
// untouched, so filling it is left to m_Voice.
int CSendalMainCallObject::OnP2PConfEntityReady(int nFailed, int nFlag, LOGICSESSIONID,
                                                ICorvelLogicP2PConfEntityObject* pEntity,
                                                IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback)
{
    return m_Voice.OnP2PConfEntityReady(nFailed, nFlag, pEntity, ppEntityCallback);
}

int CSendalMainCallObject::OnP2PConfParticipantEvent(int nEvent, LOGICGLOBALID participant, int, const BYTE* pBlob,
                                                     DWORD dwBlobLen, int)
{
    return m_Voice.OnP2PConfParticipantEvent(nEvent, participant, pBlob, dwBlobLen);
}

int CSendalMainCallObject::SendAudioData(const BYTE* pData, int nLength)
{
    return m_Voice.SendAudioData(pData, nLength);
}

// The counterpart of SendAudioData: received bytes go to m_Voice with their sender, without the
// two unnamed numbers.
int CSendalMainCallObject::OnP2PConfEntityData(const BYTE* pData, int nLength, int, int, LOGICGLOBALID sender)
{
    return m_Voice.OnP2PConfEntityData(pData, nLength, sender);
}

} // namespace logiclayer
