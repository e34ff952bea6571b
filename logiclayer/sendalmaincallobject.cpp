#include "logiclayer/sendalmaincallobject.h"

#include "logiclayer/commonlog.h"
#include "platform/messagewindow.h"
#include "platform/tick.h"

#include <algorithm>
#include <cstring>

namespace logiclayer {

namespace {

constexpr DWORD TIMER_PERIOD_MS = 50;

template <size_t N>
void ClearText(WCHAR (&text)[N])
{
    std::fill(std::begin(text), std::end(text), WCHAR(0));
}

} // namespace

CSendalMainCallObject::CSendalMainCallObject() = default;

CSendalMainCallObject::~CSendalMainCallObject()
{
    Teardown();
}

void CSendalMainCallObject::Teardown()
{
    if (m_pTimerWnd) {
        m_pTimerWnd->KillTimer(reinterpret_cast<uintptr_t>(this));
        m_pTimerWnd.reset();
    }
    if (m_pCorvelLogicLayer) {
        m_pCorvelLogicLayer->CorvelLogicUninitialize();
        if (m_pfnDestroyCorvelLogicObject)
            m_pfnDestroyCorvelLogicObject(m_pCorvelLogicLayer);
        m_pCorvelLogicLayer = nullptr;
    }
    // The core's uninitialise ended every object it handed out.
    SetVoiceLink(FALSE, nullptr);
    m_pServerChannel = nullptr;
    m_pP2PControlUnit = nullptr;
    m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
    m_pConfEntity = nullptr;
    m_pfnCreateCorvelLogicObject = nullptr;
    m_pfnDestroyCorvelLogicObject = nullptr;
    m_CoreLibrary.Unload();
    m_RequestQueue.clear();
}

// ---------------------------------------------------------------------------
// Initialisation

int CSendalMainCallObject::Init(ISendalLogicObjectCallback* pCallback)
{
    m_pCallback = pCallback;
    if (m_pCorvelLogicLayer)
        return LOGIC_OK; // already bound: only the callback changes

    if (!m_CoreLibrary.IsLoaded() && !m_CoreLibrary.Load("CorvelCoreLogicLayer.dll"))
        return LOGIC_WRONG_STATE;

    m_pfnCreateCorvelLogicObject =
        reinterpret_cast<PFN_CreateCorvelLogicObject>(m_CoreLibrary.Symbol("CreateCorvelLogicObject"));
    m_pfnDestroyCorvelLogicObject =
        reinterpret_cast<PFN_DestroyCorvelLogicObject>(m_CoreLibrary.Symbol("DestroyCorvelLogicObject"));
    if (!m_pfnCreateCorvelLogicObject || !m_pfnDestroyCorvelLogicObject)
        return LOGIC_NOT_AVAILABLE;

    m_pCorvelLogicLayer = m_pfnCreateCorvelLogicObject();
    if (!m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;
    m_pCorvelLogicLayer->CorvelLogicInitialize(static_cast<ICorvelLogicLayerCallback*>(this));

    if (!m_pTimerWnd) {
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
// Login stages

int CSendalMainCallObject::Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr,
                                 unsigned short nSvrPort)
{
    // Texts that do not fit their members are refused, not cut: a cut
    // account or password would log in as somebody else or fail obscurely.
    if (platform::WideLength(lpszSvrAddr) >= SERVER_ADDR_LEN || platform::WideLength(lpszAccount) >= ACCOUNT_LEN
        || platform::WideLength(lpszPassword) >= PASSWORD_LEN)
        return LOGIC_REFUSED_INPUT;

    // A refused login leaves the address alone: later channel requests of
    // the session under way must keep going to its own service.
    if (!m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;
    if (m_nCurLoginStatus != CURLOGINSTATUS_NONE)
        return LOGIC_NOT_AVAILABLE;

    ClearText(m_szServerAddr);
    platform::WideCopy(m_szServerAddr, SERVER_ADDR_LEN, lpszSvrAddr);
    m_nServerPort = nSvrPort;

    ClearText(m_szAccount);
    ClearText(m_szPassword);
    platform::WideCopy(m_szAccount, ACCOUNT_LEN, lpszAccount);
    platform::WideCopy(m_szPassword, PASSWORD_LEN, lpszPassword);

    // Requests left from a session that ended without Logout carry that
    // session's identity; they must not reach the service in this one.
    m_RequestQueue.clear();
    m_nChannelUseCount = 0;
    EndSessionState();

    m_bLoginPending = true;
    const int nResult = m_pCorvelLogicLayer->CorvelLogicCreateMiscellaneousProcessObject(
        m_szServerAddr, m_nServerPort, static_cast<ICorvelLogicMiscellaneousProcessObjectCallback*>(this));
    if (nResult != 0)
        m_bLoginPending = false;
    return nResult;
}

int CSendalMainCallObject::Logout()
{
    if (!m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;
    // Discarded requests will have no answer: the channel goes below, and the
    // use counter starts again from nothing.
    m_RequestQueue.clear();
    EndSessionState();
    if (m_nCurLoginStatus == CURLOGINSTATUS_NATEXPLORE)
        m_pCorvelLogicLayer->CorvelLogicReleaseNatStatusExplore();
    ReleaseServerChannel();
    ReleaseP2PControlUnit();
    m_nCurLoginStatus = CURLOGINSTATUS_NONE;
    m_bLoginPending = false;
    return LOGIC_OK;
}

void CSendalMainCallObject::EndSessionState()
{
    // Nothing of a session outlives it: a voice session left joined would
    // refuse every join of the next login, and half-received answers and
    // chats would join the next session's.
    if (m_bJoinAudioSessionActive)
        EndJoinedSession(true);
    if (m_bCreateAudioSessionActive)
        EndCreation(true);
    ClearSessionMembers();
    ResetCollectingLists();
    m_ChatReassembly.Clear();
}

void CSendalMainCallObject::ClearMyIdentity()
{
    m_MyGlobalID = LOGICGLOBALID();
    m_MyInfo = StructFriendInfo();
}

void CSendalMainCallObject::ReportLogined(int nResult)
{
    if (!m_pCallback)
        return;
    // The client gets its own copy: what it does with it cannot touch ours.
    StructFriendInfo info = m_MyInfo;
    m_pCallback->OnLogined(nResult, &info);
}

void CSendalMainCallObject::ReleaseServerChannel()
{
    if (m_pCorvelLogicLayer)
        m_pCorvelLogicLayer->CorvelLogicReleaseMiscellaneousProcessObject();
    m_pServerChannel = nullptr;
    m_nChannelUseCount = 0;
}

void CSendalMainCallObject::ReleaseP2PControlUnit()
{
    if (m_pCorvelLogicLayer)
        m_pCorvelLogicLayer->CorvelLogicReleaseP2PControlUnitObject();
    m_pP2PControlUnit = nullptr;
}

int CSendalMainCallObject::OnCorvelLogicReserved0(int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnCorvelLogicReserved1(int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnMiscellaneousProcessObjectCreated(int nResult,
                                                               ICorvelLogicMiscellaneousProcessObject* pObject)
{
    if (nResult != 0 || !pObject) {
        // A failure that belongs to no login and no session is stale.
        if (m_nCurLoginStatus == CURLOGINSTATUS_NONE && !m_bLoginPending)
            return LOGIC_WRONG_STATE;
        // The login is over: nothing of it stays alive (a kept keep-alive
        // unit would show the user online to peers while logged out).
        // Released before the report: the client logs out from inside it,
        // and that must find nothing left to release.
        ClearMyIdentity();
        ReleaseServerChannel();
        if (m_nCurLoginStatus == CURLOGINSTATUS_NATEXPLORE && m_pCorvelLogicLayer)
            m_pCorvelLogicLayer->CorvelLogicReleaseNatStatusExplore();
        else if (m_nCurLoginStatus >= CURLOGINSTATUS_KASETUP)
            ReleaseP2PControlUnit();
        m_nCurLoginStatus = CURLOGINSTATUS_NONE;
        m_bLoginPending = false;
        ReportLogined(LOGIN_CHANNEL_FAILED);
        return LOGIC_OK;
    }

    if (m_nCurLoginStatus == CURLOGINSTATUS_NONE) {
        if (!m_bLoginPending) {
            // Asked for by a login that has since ended: not ours to use.
            if (m_pCorvelLogicLayer)
                m_pCorvelLogicLayer->CorvelLogicReleaseMiscellaneousProcessObject();
            return LOGIC_WRONG_STATE;
        }
        m_bLoginPending = false;
        m_pServerChannel = pObject;
        m_nCurLoginStatus = CURLOGINSTATUS_LOGINSENT;
        SendLoginRequest();
        return LOGIC_OK;
    }
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;

    m_pServerChannel = pObject;
    ReplayRequestQueue();
    // Nothing was waiting: do not hold a channel that no answer will release.
    if (m_nChannelUseCount == 0)
        ReleaseServerChannel();
    return LOGIC_OK;
}

void CSendalMainCallObject::SendLoginRequest()
{
    CByteStream s(4 + CByteStream::StringSize(m_szAccount) + CByteStream::StringSize(m_szPassword), true);
    s.WriteDWORD(MSG_LOGIN_REQUEST);
    s.WriteString(m_szAccount);
    s.WriteString(m_szPassword);
    if (s.IsGood() && m_pServerChannel)
        m_pServerChannel->SendData(s.GetBuffer(), s.GetLength());
}

bool CSendalMainCallObject::ReadUserRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, 99);
    s.ReadLString(info.szNickName, NICKNAME_LEN, 51);
    s.ReadLString(info.szCountry, AREA_LEN, 51);
    s.ReadLString(info.szProvince, AREA_LEN, 51);
    s.ReadLString(info.szCity, AREA_LEN, 51);
    s.ReadLString(info.szEmail, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szPhone, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szCellphone, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szHomepage, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szIntro, INTRO_LEN, 303);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nAge);
    s.ReadInt(info.nGender);
    s.ReadID(info.globalID);
    if (s.IsFailed()) {
        info = StructFriendInfo();
        return false;
    }
    return true;
}

int CSendalMainCallObject::OnLoginResponse(CByteStream& body)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_LOGINSENT || !m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;

    int32_t nResult = 0;
    StructFriendInfo info;
    if (!body.ReadInt(nResult))
        nResult = LOGIN_CHANNEL_FAILED;
    else if (nResult == 0 && !ReadUserRecord(body, info))
        nResult = LOGIN_CHANNEL_FAILED;

    if (nResult != 0) {
        ClearMyIdentity();
        ReleaseServerChannel();
        ReportLogined(nResult);
        return LOGIC_OK;
    }

    m_nCurLoginStatus = CURLOGINSTATUS_NATEXPLORE;
    ClearText(m_szMyNickName);
    m_MyInfo = info;
    m_MyGlobalID = info.globalID;
    platform::WideCopy(m_szMyNickName, MY_NICKNAME_MAX + 1, info.szNickName);

    m_pCorvelLogicLayer->CorvelLogicSetMyGlobalID(m_MyGlobalID);
    ReleaseServerChannel();
    m_pCorvelLogicLayer->CorvelLogicNatStatusExplore(m_szServerAddr, NAT_EXPLORE_PORT);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnCorvelLogicNatStatusExploreResult(int nResult)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_NATEXPLORE || !m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;
    WriteCommonLog(nullptr, 1000, "##### KillBugs ##### OnCorvelLogicNatStatusExploreResult, nResult=%d ", nResult);
    if (nResult != 0) {
        ClearMyIdentity();
        ReportLogined(LOGIN_NAT_FAILED);
        return LOGIC_OK;
    }
    m_nCurLoginStatus = CURLOGINSTATUS_KASETUP;
    m_pCorvelLogicLayer->CorvelLogicReleaseNatStatusExplore();

    CByteStream blob(CByteStream::StringSize(m_szAccount) + CByteStream::StringSize(m_szMyNickName), true);
    blob.WriteString(m_szAccount);
    blob.WriteString(m_szMyNickName);
    m_pCorvelLogicLayer->CorvelLogicCreateP2PControlUnitObject(
        m_szServerAddr, KEEPALIVE_PORT, blob.GetBuffer(), blob.GetLength(), 0, 0,
        static_cast<ICorvelLogicP2PControlUnitObjectCallback*>(this));
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUP)
        return LOGIC_WRONG_STATE;
    if (nResult != 0 || !pObject) {
        ClearMyIdentity();
        ReleaseP2PControlUnit();
        ReportLogined(LOGIN_KEEPALIVE_FAILED);
        return LOGIC_OK;
    }
    m_pP2PControlUnit = pObject;
    m_nCurLoginStatus = CURLOGINSTATUS_KASETUPSUCCESS;
    ReportLogined(0);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PControlUnitObjectLost(int nCode)
{
    // After a logout the loss is old news: the client must not start over.
    if (m_nCurLoginStatus == CURLOGINSTATUS_NONE)
        return LOGIC_WRONG_STATE;
    m_nCurLoginStatus = CURLOGINSTATUS_NONE;
    ReleaseP2PControlUnit();
    if (m_pCallback)
        m_pCallback->OnLogoutByError(nCode);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnLoginLost(int nCode)
{
    if (m_nCurLoginStatus == CURLOGINSTATUS_NONE)
        return LOGIC_WRONG_STATE;
    // The core ended the login and the unit with it: not released here, but
    // never used again either.
    m_pP2PControlUnit = nullptr;
    m_nCurLoginStatus = CURLOGINSTATUS_NONE;
    if (m_pCallback)
        m_pCallback->OnLogoutByError(nCode);
    return LOGIC_OK;
}

// ---------------------------------------------------------------------------
// Requests and the queue

void CSendalMainCallObject::WriteOwnID(CByteStream& s, IdOrder order) const
{
    s.WriteID(m_MyGlobalID, order);
}

void CSendalMainCallObject::RequestServerChannel()
{
    if (m_pCorvelLogicLayer)
        m_pCorvelLogicLayer->CorvelLogicCreateMiscellaneousProcessObject(
            m_szServerAddr, m_nServerPort, static_cast<ICorvelLogicMiscellaneousProcessObjectCallback*>(this));
}

int CSendalMainCallObject::SubmitRequest(int nKind, const CByteStream& message)
{
    // A message that did not fit its buffer is refused whole.
    if (!message.IsGood())
        return LOGIC_REFUSED_INPUT;
    if (m_pServerChannel) {
        m_pServerChannel->SendData(message.GetBuffer(), message.GetLength());
    } else {
        QueuedRequest entry;
        entry.nKind = nKind;
        entry.message.assign(message.GetBuffer(), message.GetBuffer() + message.GetLength());
        m_RequestQueue.push_back(std::move(entry));
        // Asked again for every queued request: a request that the core
        // could not take is retried by the next one.
        RequestServerChannel();
    }
    ++m_nChannelUseCount;
    return LOGIC_OK;
}

void CSendalMainCallObject::ReplayRequestQueue()
{
    // In the order the requests were made: a service handles them one after
    // another, and a later request may depend on an earlier one.
    while (!m_RequestQueue.empty() && m_pServerChannel) {
        QueuedRequest entry = std::move(m_RequestQueue.front());
        m_RequestQueue.pop_front();
        m_pServerChannel->SendData(entry.message.data(), DWORD(entry.message.size()));
    }
}

void CSendalMainCallObject::ReleaseChannelUse()
{
    // Only an answer to a request still outstanding in the signed-in session
    // counts; a stray or repeated one must not take away a channel that
    // other requests (or a login) still wait on.
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS || m_nChannelUseCount <= 0)
        return;
    if (--m_nChannelUseCount == 0 && m_pServerChannel)
        ReleaseServerChannel();
}

int CSendalMainCallObject::SendSimpleRequest(int nKind, DWORD dwType, int nDiffFlag)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(20, true);
    s.WriteDWORD(dwType);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    return SubmitRequest(nKind, s);
}

int CSendalMainCallObject::GetFriendList(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_FRIEND_LIST, MSG_GET_FRIEND_LIST, nDiffFlag);
}

int CSendalMainCallObject::GetGroupList(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_GROUP_LIST, MSG_GET_GROUP_LIST, nDiffFlag);
}

int CSendalMainCallObject::CheckBalance(int nDiffFlag)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(20, true);
    s.WriteDWORD(MSG_CHECK_BALANCE);
    WriteOwnID(s, IdOrder::ClusterFirst);
    s.WriteInt(nDiffFlag);
    return SubmitRequest(REQ_CHECK_BALANCE, s);
}

int CSendalMainCallObject::SendIdRequest(int nKind, DWORD dwType, int nDiffFlag, const LOGICGLOBALID& id)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(32, true);
    s.WriteDWORD(dwType);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteID(id);
    return SubmitRequest(nKind, s);
}

int CSendalMainCallObject::SendBlockRequest(int nKind, DWORD dwType, int nDiffFlag, const BYTE* lpData,
                                            DWORD dwDataSize, bool bOwnID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    const DWORD head = bOwnID ? 20 : 8;
    // The block's length is not written: missing bytes would shift what the
    // service reads, so a block that is not there or too large is refused.
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_SIZE - head)
        return LOGIC_REFUSED_INPUT;
    CByteStream s(dwDataSize + head, true);
    s.WriteDWORD(dwType);
    if (bOwnID)
        WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteBytes(lpData, dwDataSize);
    return SubmitRequest(nKind, s);
}

int CSendalMainCallObject::GetCertainUserInfoByGlobalID(int nDiffFlag, LOGICGLOBALID globalID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(20, true);
    s.WriteDWORD(MSG_GET_USER_INFO_BY_GLOBAL_ID);
    s.WriteInt(nDiffFlag);
    s.WriteID(globalID, IdOrder::ClusterFirst);
    return SubmitRequest(REQ_GET_USER_INFO_BY_GLOBAL_ID, s);
}

int CSendalMainCallObject::SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(59, true);
    s.WriteDWORD(MSG_SEARCH_USER_BY_LOGIN_ID);
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszLoginID);
    return SubmitRequest(REQ_SEARCH_USER_BY_LOGIN_ID, s);
}

int CSendalMainCallObject::GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(107, true);
    s.WriteDWORD(MSG_GET_USER_INFO_BY_LOGIN_ID);
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszLoginID);
    return SubmitRequest(REQ_GET_USER_INFO_BY_LOGIN_ID, s);
}

int CSendalMainCallObject::AddContact(int nDiffFlag, LOGICGLOBALID globalID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(32, true);
    s.WriteDWORD(MSG_ADD_CONTACT);
    s.WriteInt(nDiffFlag);
    WriteOwnID(s);
    s.WriteID(globalID);
    return SubmitRequest(REQ_ADD_CONTACT, s);
}

int CSendalMainCallObject::RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID globalID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(32, true);
    s.WriteDWORD(MSG_REMOVE_FRIEND);
    s.WriteInt(nDiffFlag);
    WriteOwnID(s);
    s.WriteID(globalID);
    return SubmitRequest(REQ_REMOVE_FRIEND, s);
}

int CSendalMainCallObject::UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                         StructFriendInfo& newProfile)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_SIZE - 20)
        return LOGIC_REFUSED_INPUT;
    // Kept before the request goes (or waits): the answer hands it to peers.
    m_PendingProfile = newProfile;
    return SendBlockRequest(REQ_UPDATE_PROFILE, MSG_UPDATE_PROFILE, nDiffFlag, lpData, dwDataSize, true);
}

int CSendalMainCallObject::UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(58, true);
    s.WriteDWORD(MSG_UPDATE_PASSWD);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteString(lpszOldPasswd);
    s.WriteString(lpszNewPasswd);
    return SubmitRequest(REQ_UPDATE_PASSWD, s);
}

int CSendalMainCallObject::CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_CREATE_NEW_GROUP, MSG_CREATE_NEW_GROUP, nDiffFlag, lpData, dwDataSize, true);
}

int CSendalMainCallObject::DelGroup(int nDiffFlag, int nGroupIndex)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(24, true);
    s.WriteDWORD(MSG_DEL_GROUP);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nGroupIndex);
    return SubmitRequest(REQ_DEL_GROUP, s);
}

int CSendalMainCallObject::RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_RENAME_GROUP, MSG_RENAME_GROUP, nDiffFlag, lpData, dwDataSize, true);
}

int CSendalMainCallObject::ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, LOGICGLOBALID globalID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(40, true);
    s.WriteDWORD(MSG_CHANGE_USER_GROUP);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nValue1);
    s.WriteInt(nValue2);
    s.WriteID(globalID);
    return SubmitRequest(REQ_CHANGE_USER_GROUP, s);
}

int CSendalMainCallObject::QueryCertainUser(int nDiffFlag, LOGICGLOBALID globalID)
{
    return SendIdRequest(REQ_QUERY_CERTAIN_USER, MSG_QUERY_CERTAIN_USER, nDiffFlag, globalID);
}

int CSendalMainCallObject::AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_ADVANCED_SEARCH, MSG_ADVANCED_SEARCH, nDiffFlag, lpData, dwDataSize, false);
}

int CSendalMainCallObject::GetPhoneBook(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_PHONE_BOOK, MSG_GET_PHONE_BOOK, nDiffFlag);
}

int CSendalMainCallObject::AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_ADD_PHONE_NUMBER, MSG_ADD_PHONE_NUMBER, nDiffFlag, lpData, dwDataSize, true);
}

int CSendalMainCallObject::DelPhoneNumber(int nDiffFlag, int nIndex)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(24, true);
    s.WriteDWORD(MSG_DEL_PHONE_NUMBER);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nIndex);
    return SubmitRequest(REQ_DEL_PHONE_NUMBER, s);
}

int CSendalMainCallObject::UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize)
{
    return SendBlockRequest(REQ_UPDATE_NUMBER_INFO, MSG_UPDATE_NUMBER_INFO, nDiffFlag, lpData, dwDataSize, true);
}

int CSendalMainCallObject::GetOfflineMsg(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_OFFLINE_MSG, MSG_GET_OFFLINE_MSG, nDiffFlag);
}

int CSendalMainCallObject::SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers,
                                          LPCTSTR lpszTime, LOGICGLOBALID, LOGICGLOBALID globalID, LPCTSTR lpszText)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    if (receivers.size() > (MAX_MESSAGE_SIZE - 960) / 12)
        return LOGIC_REFUSED_INPUT;
    CByteStream s(DWORD(12 * receivers.size() + 960), true);
    s.WriteDWORD(MSG_SAVE_OFFLINE_MSG);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nChatID);
    s.WriteDWORD(DWORD(receivers.size()));
    for (const LOGICGLOBALID& id : receivers)
        s.WriteID(id);
    s.WriteString(lpszTime);
    s.WriteID(globalID);
    s.WriteString(lpszText);
    return SubmitRequest(REQ_SAVE_OFFLINE_MSG, s);
}

int CSendalMainCallObject::QueryPersonalUrl(int nDiffFlag)
{
    return SendSimpleRequest(REQ_QUERY_PERSONAL_URL, MSG_QUERY_PERSONAL_URL, nDiffFlag);
}

int CSendalMainCallObject::GetSystemBroadcast(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_SYSTEM_BROADCAST, MSG_GET_SYSTEM_BROADCAST, nDiffFlag);
}

int CSendalMainCallObject::SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(28, true);
    s.WriteDWORD(MSG_SET_USER_PRIVACY);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteInt(nInfoVisibility);
    s.WriteInt(nVerifyIdentity);
    return SubmitRequest(REQ_SET_USER_PRIVACY, s);
}

int CSendalMainCallObject::GetUserPrivacy(int nDiffFlag, LOGICGLOBALID globalID)
{
    return SendIdRequest(REQ_GET_USER_PRIVACY, MSG_GET_USER_PRIVACY, nDiffFlag, globalID);
}

int CSendalMainCallObject::SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, LOGICGLOBALID,
                                                        LOGICGLOBALID ReceiverGlobalID, LPCTSTR lpszMsgContent,
                                                        int nMsgType)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    CByteStream s(956, true);
    s.WriteDWORD(MSG_SEND_VERIFY_OFFLINE_MSG);
    WriteOwnID(s);
    s.WriteInt(nDiffFlag);
    s.WriteID(ReceiverGlobalID);
    s.WriteString(lpszTime);
    s.WriteString(lpszMsgContent);
    s.WriteInt(nMsgType);
    return SubmitRequest(REQ_SEND_VERIFY_OFFLINE_MSG, s);
}

int CSendalMainCallObject::GetVerifyIdentifyOfflineMsg(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_VERIFY_OFFLINE_MSG, MSG_GET_VERIFY_OFFLINE_MSG, nDiffFlag);
}

int CSendalMainCallObject::GetServiceCenter(int nDiffFlag)
{
    return SendSimpleRequest(REQ_GET_SERVICE_CENTER, MSG_GET_SERVICE_CENTER, nDiffFlag);
}

int CSendalMainCallObject::CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID globalID)
{
    return SendIdRequest(REQ_CHECK_IS_CONTACT, MSG_CHECK_IS_CONTACT, nDiffFlag, globalID);
}

// ---------------------------------------------------------------------------
// Answers

namespace {

// Smallest wire size of the items of list answers: a count that more items
// than the received bytes could hold is a lie, refused before anything is
// reserved for it.
constexpr DWORD FRIEND_RECORD_MIN = 5 * 4 + 4 + 4 + 12;
constexpr DWORD SEARCH_RECORD_MIN = 2 * 4 + 4 + 12;
constexpr DWORD GROUP_RECORD_MIN = 4 + 4;
constexpr DWORD OFFLINE_MSG_MIN = 4 + 1 + 12 + 1;
constexpr DWORD VERIFY_MSG_MIN = 1 + 1 + 4 + 1 + 1 + 4 + 12;
constexpr DWORD SERVICE_CENTER_MIN = 1 + 1 + 4 + 1 + 1 + 12;

// Reads a count of items of at least `itemMin` bytes each.
bool ReadCount(CByteStream& s, DWORD itemMin, DWORD& count)
{
    if (!s.ReadDWORD(count))
        return false;
    if (count > s.GetRemaining() / itemMin || count > MAX_COLLECTED_ITEMS) {
        s.Skip(s.GetRemaining() + 1); // marks the stream failed
        return false;
    }
    return true;
}

bool ReadFriendRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, 99);
    s.ReadLString(info.szNickName, NICKNAME_LEN, 51);
    s.ReadLString(info.szPhone, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szCellphone, LONG_FIELD_LEN, 99);
    s.ReadLString(info.szIntro, INTRO_LEN, 303);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nGroupIndex);
    s.ReadID(info.globalID);
    return s.IsGood();
}

bool ReadContactRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadString(info.szLoginID, LOGIN_ID_LEN, 99);
    s.ReadString(info.szNickName, NICKNAME_LEN, 51);
    s.ReadString(info.szCountry, AREA_LEN, 51);
    s.ReadString(info.szProvince, AREA_LEN, 51);
    s.ReadString(info.szCity, AREA_LEN, 51);
    s.ReadString(info.szEmail, LONG_FIELD_LEN, 99);
    s.ReadString(info.szPhone, LONG_FIELD_LEN, 99);
    s.ReadString(info.szCellphone, LONG_FIELD_LEN, 99);
    s.ReadString(info.szHomepage, LONG_FIELD_LEN, 99);
    s.ReadString(info.szIntro, INTRO_LEN, 303);
    s.ReadInt(info.nPictureIndex);
    s.ReadInt(info.nAge);
    s.ReadInt(info.nGender);
    s.ReadID(info.globalID, IdOrder::ClusterFirst);
    s.ReadInt(info.nGroupIndex);
    return s.IsGood();
}

bool ReadSearchRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadLString(info.szLoginID, LOGIN_ID_LEN, 99);
    s.ReadLString(info.szNickName, NICKNAME_LEN, 51);
    s.ReadInt(info.nPictureIndex);
    s.ReadID(info.globalID);
    return s.IsGood();
}

bool ReadServiceCenterRecord(CByteStream& s, StructFriendInfo& info)
{
    info = StructFriendInfo();
    s.ReadString(info.szLoginID, LOGIN_ID_LEN, 99);
    s.ReadString(info.szNickName, NICKNAME_LEN, 51);
    s.ReadInt(info.nPictureIndex);
    s.ReadString(info.szPhone, LONG_FIELD_LEN, 99);
    s.ReadString(info.szCellphone, LONG_FIELD_LEN, 99);
    s.ReadID(info.globalID);
    return s.IsGood();
}

bool ReadPhoneBookItem(CByteStream& s, StructPhoneBookItem& item)
{
    item = StructPhoneBookItem();
    s.ReadInt(item.nPhoneIndex);
    s.ReadLString(item.szPhoneName, 51, 51);
    s.ReadLString(item.szPhoneNumber, 99, 99);
    s.ReadLString(item.szCountryKey, 64, 64);
    s.ReadLString(item.szCountryCode, 32, 32);
    s.ReadInt(item.nCode);
    return s.IsGood();
}

struct OfflineMessage
{
    CLogicGlobalIDArray receivers;
    WCHAR szTime[40] = {};
    LOGICGLOBALID sender;
    std::u16string text;
};

struct VerifyMessage
{
    WCHAR szTime[40] = {};
    std::u16string text;
    int32_t nValue = 0;
    StructFriendInfo sender;
};

constexpr DWORD OFFLINE_TEXT_BUFFER = 1800;

} // namespace

int CSendalMainCallObject::OnRecvServerData(const BYTE* pData, DWORD dwLength)
{
    CByteStream s(pData, dwLength, true);
    DWORD dwType = 0;
    if (!s.ReadDWORD(dwType))
        return LOGIC_OK;
    // Until the login is complete the channel carries the login answer only.
    // The core may hand a new login the channel kept from a session that has
    // just ended, with that session's answers still ahead of the login
    // answer: they answer nothing of this login and must not reach the client
    // or let the channel go before the login answer has come.
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS && dwType != MSG_LOGIN_RESPONSE) {
        WriteCommonLog(nullptr, 1000, "OnRecvServerData, answer %u dropped in login state %d", unsigned(dwType),
                       m_nCurLoginStatus);
        return LOGIC_OK;
    }
    CByteStream body(s.GetCurrent(), s.GetRemaining(), true);
    switch (dwType) {
    case MSG_LOGIN_RESPONSE: OnLoginResponse(body); break;
    case 15103: OnGetFriendListResponse(body); break;
    case 15105:
    case 15109: OnUserRecordResponse(body, dwType); break;
    case 15107: OnSearchUserResponse(body); break;
    case 15111:
    case 15113:
    case 15145:
    case 15147:
    case 15151:
    case 15157:
    case 15161: OnResultOnlyResponse(body, dwType); break;
    case MSG_CHECK_BALANCE_RESPONSE: OnCheckBalanceResponse(body); break;
    case 15117: OnAddContactResponse(body); break;
    case 15119: OnRemoveFriendResponse(body); break;
    case 15125: OnAdvancedSearchResponse(body); break;
    case MSG_GET_GROUP_LIST_RESPONSE: OnGetGroupListResponse(body); break;
    case 15129:
    case 15133: OnGroupNameResponse(body, dwType); break;
    case 15131: OnDelGroupResponse(body); break;
    case 15135: OnChangeUserGroupResponse(body); break;
    case 15137:
    case 15143: OnValueResponse(body, dwType); break;
    case 15141: OnGetPhoneBookResponse(body); break;
    case 15149: OnGetOfflineMsgResponse(body); break;
    case 15153:
    case 15155: OnTextResponse(body, dwType); break;
    case 15159: OnGetPrivacyResponse(body); break;
    case 15163: OnGetVerifyOfflineMsgResponse(body); break;
    case 15165: OnGetServiceCenterResponse(body); break;
    case 15167: OnCheckIsContactResponse(body); break;
    default: break; // not an answer of ours: dropped, not counted
    }
    return LOGIC_OK;
}

int CSendalMainCallObject::OnMiscellaneousProcessReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

void CSendalMainCallObject::ResetCollectingLists()
{
    m_FriendListCollect.RemoveAll();
    m_nFriendListPackets = 0;
    m_SearchCollect.RemoveAll();
    m_PhoneBookCollect.RemoveAll();
}

void CSendalMainCallObject::OnGetFriendListResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0, dwPackets = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CFriendInfoArray friends;
    if (body.IsGood() && nResult == 0 && dwTotal > 0) {
        body.ReadDWORD(dwPackets);
        if (dwPackets == 1) {
            // The count is the announced total, checked against what came.
            if (dwTotal > body.GetRemaining() / FRIEND_RECORD_MIN)
                body.Skip(body.GetRemaining() + 1);
            for (DWORD i = 0; i < dwTotal && body.IsGood(); ++i) {
                StructFriendInfo info;
                if (ReadFriendRecord(body, info))
                    friends.Add(info);
            }
        } else if (dwPackets == 0) {
            body.Skip(body.GetRemaining() + 1); // would never complete
        } else {
            DWORD n = 0;
            CFriendInfoArray part;
            if (ReadCount(body, FRIEND_RECORD_MIN, n)) {
                for (DWORD i = 0; i < n && body.IsGood(); ++i) {
                    StructFriendInfo info;
                    if (ReadFriendRecord(body, info))
                        part.Add(info);
                }
            }
            if (body.IsGood() && m_FriendListCollect.size() + part.size() > MAX_COLLECTED_ITEMS)
                body.Skip(body.GetRemaining() + 1);
            if (body.IsGood()) {
                m_FriendListCollect.insert(m_FriendListCollect.end(), part.begin(), part.end());
                if (DWORD(++m_nFriendListPackets) < dwPackets)
                    return; // more messages of this answer follow
                friends.swap(m_FriendListCollect);
                m_FriendListCollect.RemoveAll();
                m_nFriendListPackets = 0;
            }
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        friends.RemoveAll();
    }
    if (nResult != 0) {
        m_FriendListCollect.RemoveAll();
        m_nFriendListPackets = 0;
    }
    if (nResult == 0 && m_pP2PControlUnit)
        for (const StructFriendInfo& info : friends)
            m_pP2PControlUnit->WatchUser(info.globalID);
    if (m_pCallback)
        m_pCallback->OnGetFriendList(nDiffFlag, nResult, &friends);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnUserRecordResponse(CByteStream& body, DWORD dwType)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    StructFriendInfo info;
    if (body.IsGood() && nResult == 0)
        ReadUserRecord(body, info);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        info = StructFriendInfo();
    }
    if (m_pCallback) {
        if (dwType == 15105)
            m_pCallback->OnGetCertainUserInfoByGlobalID(nDiffFlag, nResult, &info);
        else
            m_pCallback->OnGetCertainUserInfoByLoginID(nDiffFlag, nResult, &info);
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnSearchUserResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CFriendInfoArray results;
    if (body.IsGood() && nResult == 0 && dwTotal > 0) {
        StructFriendInfo info;
        if (dwTotal > MAX_COLLECTED_ITEMS)
            body.Skip(body.GetRemaining() + 1);
        else if (ReadUserRecord(body, info)) {
            m_SearchCollect.Add(info);
            if (m_SearchCollect.size() < dwTotal)
                return; // one record per message: more follow
            results.swap(m_SearchCollect);
        }
    }
    m_SearchCollect.RemoveAll();
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        results.RemoveAll();
    }
    if (nResult != 0 || results.empty())
        dwTotal = 0;
    if (m_pCallback)
        m_pCallback->OnSearchUserByLoginID(nDiffFlag, nResult, &results, int(dwTotal));
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnResultOnlyResponse(CByteStream& body, DWORD dwType)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsFailed())
        nResult = ANSWER_MALFORMED;
    if (m_pCallback) {
        switch (dwType) {
        case 15111: m_pCallback->OnModifiedMyInfo(nDiffFlag, nResult); break;
        case 15113: m_pCallback->OnModifiedPassword(nDiffFlag, nResult); break;
        case 15145: m_pCallback->OnDelPhoneNumber(nDiffFlag, nResult); break;
        case 15147: m_pCallback->OnUpdateCertainNumberInfo(nDiffFlag, nResult); break;
        case 15151: m_pCallback->OnSaveOfflineMsg(nDiffFlag, nResult); break;
        case 15157: m_pCallback->OnSetPrivacy(nDiffFlag, nResult); break;
        case 15161: m_pCallback->OnSendOfflineVerifyMsg(nDiffFlag, nResult); break;
        default: break;
        }
    }
    if (dwType == 15111 && nResult == 0)
        SendOwnProfileToP2PUnit();
    ReleaseChannelUse();
}

void CSendalMainCallObject::SendOwnProfileToP2PUnit()
{
    if (!m_pP2PControlUnit)
        return;
    const StructFriendInfo& p = m_PendingProfile;
    CByteStream s(1026, true);
    // Fields of the client's record may be full without a terminator.
    const auto field = [&s](const WCHAR* text, size_t units) { s.WriteString(text, DWORD(-1), units); };
    field(p.szLoginID, LOGIN_ID_LEN);
    field(p.szNickName, NICKNAME_LEN);
    field(p.szCountry, AREA_LEN);
    field(p.szProvince, AREA_LEN);
    field(p.szCity, AREA_LEN);
    field(p.szEmail, LONG_FIELD_LEN);
    field(p.szHomepage, LONG_FIELD_LEN);
    field(p.szIntro, INTRO_LEN);
    field(p.szPhone, LONG_FIELD_LEN);
    field(p.szCellphone, LONG_FIELD_LEN);
    s.WriteInt(p.nPictureIndex);
    s.WriteInt(p.nAge);
    s.WriteInt(p.nGender);
    WriteOwnID(s, IdOrder::ClusterFirst);
    // A profile too large for its message is not sent rather than cut.
    if (s.IsGood())
        m_pP2PControlUnit->UpdateMyProfile(s.GetBuffer(), s.GetLength());
}

void CSendalMainCallObject::OnCheckBalanceResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nCurBalance = 0, nPrice = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadInt(nCurBalance);
    body.ReadInt(nPrice);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nCurBalance = nPrice = 0;
    }
    if (m_pCallback)
        m_pCallback->OnCheckBalance(nDiffFlag, nResult, nCurBalance, nPrice);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnAddContactResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    StructFriendInfo info;
    if (body.IsGood())
        ReadContactRecord(body, info);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        info = StructFriendInfo();
    }
    if (nResult == 0 && m_pP2PControlUnit)
        m_pP2PControlUnit->WatchUser(info.globalID);
    if (m_pCallback)
        m_pCallback->OnAddNewFriend(nDiffFlag, nResult, &info);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnRemoveFriendResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    WCHAR szLoginID[195] = {};
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadString(szLoginID, 195, 195);
    body.ReadID(id);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        szLoginID[0] = 0;
        id = LOGICGLOBALID();
    } else if (m_pP2PControlUnit) {
        m_pP2PControlUnit->UnwatchUser(id);
    }
    if (m_pCallback)
        m_pCallback->OnRemoveCertainFriend(nDiffFlag, nResult, id, szLoginID);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnAdvancedSearchResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CFriendInfoArray results;
    DWORD dwCount = 0;
    if (body.IsGood() && nResult == 0 && ReadCount(body, SEARCH_RECORD_MIN, dwCount)) {
        results.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructFriendInfo info;
            if (ReadSearchRecord(body, info))
                results.Add(info);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        results.RemoveAll();
    }
    if (m_pCallback)
        m_pCallback->OnAdvancedSearch(nDiffFlag, nResult, &results, results.GetSize());
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetGroupListResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CGroupInfoArray groups;
    DWORD dwCount = 0;
    if (body.IsGood() && nResult == 0 && ReadCount(body, GROUP_RECORD_MIN, dwCount)) {
        groups.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructGroupInfo group;
            body.ReadInt(group.nGroupIndex);
            body.ReadLString(group.szGroupName, GROUP_NAME_LEN, 51);
            groups.Add(group);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        groups.RemoveAll();
    }
    if (m_pCallback)
        m_pCallback->OnGetGroupList(nDiffFlag, nResult, &groups);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGroupNameResponse(CByteStream& body, DWORD dwType)
{
    int32_t nResult = 0, nDiffFlag = 0, nGroupIndex = 0;
    WCHAR szGroupName[99] = {};
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0) {
        body.ReadInt(nGroupIndex);
        body.ReadString(szGroupName, 99, 99);
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nGroupIndex = 0;
        szGroupName[0] = 0;
    }
    if (m_pCallback) {
        if (dwType == 15129)
            m_pCallback->OnCreateCustomGroup(nDiffFlag, nResult, nGroupIndex, szGroupName);
        else
            m_pCallback->OnRenameGroup(nDiffFlag, nResult, nGroupIndex, szGroupName);
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnDelGroupResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nGroupIndex = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadInt(nGroupIndex);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nGroupIndex = 0;
    }
    if (m_pCallback)
        m_pCallback->OnDelGroup(nDiffFlag, nResult, nGroupIndex);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnChangeUserGroupResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nValue1 = 0, nValue2 = 0;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadID(id);
    body.ReadInt(nValue1);
    body.ReadInt(nValue2);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        id = LOGICGLOBALID();
        nValue1 = nValue2 = 0;
    }
    if (m_pCallback)
        m_pCallback->OnChangeUserGroup(nDiffFlag, nResult, &id, nValue1, nValue2);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnValueResponse(CByteStream& body, DWORD dwType)
{
    int32_t nResult = 0, nDiffFlag = 0, nValue = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadInt(nValue);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        nValue = 0;
    }
    if (m_pCallback) {
        if (dwType == 15137)
            m_pCallback->OnQueryCertainUser(nDiffFlag, nResult, nValue);
        else
            m_pCallback->OnAddPhoneNumber(nDiffFlag, nResult, nValue);
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetPhoneBookResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD dwTotal = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadDWORD(dwTotal);
    CPhoneBookItemArray items;
    if (body.IsGood() && nResult == 0 && dwTotal > 0) {
        StructPhoneBookItem item;
        if (dwTotal > MAX_COLLECTED_ITEMS)
            body.Skip(body.GetRemaining() + 1);
        else if (ReadPhoneBookItem(body, item)) {
            m_PhoneBookCollect.Add(item);
            if (m_PhoneBookCollect.size() < dwTotal)
                return; // one item per message: more follow
            items.swap(m_PhoneBookCollect);
        }
    }
    m_PhoneBookCollect.RemoveAll();
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        items.RemoveAll();
    }
    if (m_pCallback)
        m_pCallback->OnGetPhonebook(nDiffFlag, nResult, &items);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetOfflineMsgResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nChatID = 0;
    DWORD x = 0, n = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    std::vector<OfflineMessage> messages;
    if (body.IsGood() && nResult == 0 && body.ReadDWORD(x) && x != 0) {
        body.ReadInt(nChatID);
        if (ReadCount(body, OFFLINE_MSG_MIN, n)) {
            messages.resize(n);
            for (OfflineMessage& m : messages) {
                DWORD count = 0;
                if (!ReadCount(body, 12, count))
                    break;
                m.receivers.resize(count);
                for (LOGICGLOBALID& id : m.receivers)
                    body.ReadID(id);
                body.ReadString(m.szTime, 40, 40);
                body.ReadID(m.sender);
                WCHAR text[OFFLINE_TEXT_BUFFER] = {};
                body.ReadString(text, OFFLINE_TEXT_BUFFER, OFFLINE_TEXT_BUFFER);
                m.text = text;
                if (body.IsFailed())
                    break;
            }
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        messages.clear();
    }
    if (m_pCallback) {
        if (nResult != 0 || x == 0) {
            CLogicGlobalIDArray none;
            m_pCallback->OnRecvOfflineMsg(nDiffFlag, nResult, 0, &none, u"", LOGICGLOBALID(), u"", 0);
        } else {
            for (OfflineMessage& m : messages)
                m_pCallback->OnRecvOfflineMsg(nDiffFlag, nResult, nChatID, &m.receivers, m.szTime, m.sender,
                                              m.text.c_str(), int(n));
        }
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnTextResponse(CByteStream& body, DWORD dwType)
{
    int32_t nResult = 0, nDiffFlag = 0;
    const DWORD buffer = dwType == 15153 ? 200 : 2048;
    std::vector<WCHAR> text(buffer, 0);
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0)
        body.ReadString(text.data(), buffer, buffer);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        text[0] = 0;
    }
    if (m_pCallback) {
        if (dwType == 15153)
            m_pCallback->OnQueryPersonalUrl(nDiffFlag, nResult, text.data());
        else
            m_pCallback->OnGetSystemBroadcast(nDiffFlag, nResult, text.data());
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetPrivacyResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nInfoVisibility = -1, nVerifyIdentity = -1;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    if (body.IsGood() && nResult == 0) {
        body.ReadID(id);
        body.ReadInt(nInfoVisibility);
        body.ReadInt(nVerifyIdentity);
    }
    if (body.IsFailed())
        nResult = ANSWER_MALFORMED;
    if (nResult != 0) {
        id = LOGICGLOBALID();
        nInfoVisibility = nVerifyIdentity = -1;
    }
    if (m_pCallback)
        m_pCallback->OnGetPrivacy(nDiffFlag, nResult, id, nInfoVisibility, nVerifyIdentity);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetVerifyOfflineMsgResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    DWORD n = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    std::vector<VerifyMessage> messages;
    if (body.IsGood() && nResult == 0 && ReadCount(body, VERIFY_MSG_MIN, n)) {
        messages.resize(n);
        for (VerifyMessage& m : messages) {
            body.ReadString(m.szTime, 40, 40);
            WCHAR text[OFFLINE_TEXT_BUFFER] = {};
            body.ReadString(text, OFFLINE_TEXT_BUFFER, OFFLINE_TEXT_BUFFER);
            m.text = text;
            body.ReadInt(m.nValue);
            body.ReadString(m.sender.szLoginID, LOGIN_ID_LEN, 99);
            body.ReadString(m.sender.szNickName, NICKNAME_LEN, 51);
            body.ReadInt(m.sender.nPictureIndex);
            body.ReadID(m.sender.globalID);
            if (body.IsFailed())
                break;
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        messages.clear();
    }
    if (m_pCallback) {
        if (nResult != 0) {
            StructFriendInfo none;
            m_pCallback->OnRecvOfflineVerifyMsg(nDiffFlag, nResult, nullptr, &none, nullptr, -1);
        } else {
            for (VerifyMessage& m : messages)
                m_pCallback->OnRecvOfflineVerifyMsg(nDiffFlag, nResult, m.szTime, &m.sender, m.text.c_str(),
                                                    m.nValue);
        }
    }
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnGetServiceCenterResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CFriendInfoArray centres;
    DWORD dwCount = 0;
    if (body.IsGood() && nResult == 0 && ReadCount(body, SERVICE_CENTER_MIN, dwCount)) {
        centres.reserve(dwCount);
        for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
            StructFriendInfo info;
            if (ReadServiceCenterRecord(body, info))
                centres.Add(info);
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        centres.RemoveAll();
    }
    if (nResult == 0 && m_pP2PControlUnit)
        for (const StructFriendInfo& info : centres)
            m_pP2PControlUnit->WatchUser(info.globalID);
    if (m_pCallback)
        m_pCallback->OnGetServiceCenter(nDiffFlag, nResult, &centres);
    ReleaseChannelUse();
}

void CSendalMainCallObject::OnCheckIsContactResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0, nInfoVisibility = 0, nVerifyIdentity = 0, nExist = 0;
    LOGICGLOBALID id;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    body.ReadID(id);
    body.ReadInt(nInfoVisibility);
    body.ReadInt(nVerifyIdentity);
    body.ReadInt(nExist);
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        id = LOGICGLOBALID();
        nInfoVisibility = nVerifyIdentity = nExist = 0;
    }
    if (m_pCallback)
        m_pCallback->OnCheckIsCertainUserContact(nDiffFlag, nResult, id, nInfoVisibility, nVerifyIdentity, nExist);
    ReleaseChannelUse();
}

// ---------------------------------------------------------------------------
// Peer messages and presence

int CSendalMainCallObject::SetMyStatus(int nPresence)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    if (!m_pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    m_pP2PControlUnit->SetMyPresence(nPresence);
    return LOGIC_OK;
}

int CSendalMainCallObject::SendP2PMessage(DWORD dwType, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                          const LOGICGLOBALID& receiver)
{
    if (!m_pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    CByteStream s(dwDataSize + 71, true);
    s.WriteDWORD(dwType);
    WriteOwnID(s);
    s.WriteString(m_szMyNickName, P2P_NICKNAME_BYTES, MY_NICKNAME_LEN);
    s.WriteDWORD(dwDataSize);
    s.WriteBytes(lpData, dwDataSize);
    if (s.IsFailed())
        return LOGIC_REFUSED_INPUT;
    m_pP2PControlUnit->SendP2PData(nDiffFlag, s.GetBuffer(), s.GetLength(), receiver);
    return LOGIC_OK;
}

int CSendalMainCallObject::SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                     LOGICGLOBALID receiver)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    if (!m_pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    // Receivers refuse announcements beyond this size: do not send them.
    if (dwDataSize > CChatReassembly::MAX_CHAT_TOTAL)
        return LOGIC_REFUSED_INPUT;
    if (!lpData || dwDataSize == 0)
        return LOGIC_OK;
    if (dwDataSize < CChatReassembly::CHAT_PIECE_SIZE)
        SendChatData(nDiffFlag, lpData, dwDataSize, receiver);
    else
        SendChatDataFragmented(nDiffFlag, lpData, dwDataSize, receiver);
    return LOGIC_OK;
}

void CSendalMainCallObject::SendChatData(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                         const LOGICGLOBALID& receiver)
{
    SendP2PMessage(MSG_P2P_CHAT, nDiffFlag, lpData, dwDataSize, receiver);
}

void CSendalMainCallObject::SendChatDataFragmented(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                   const LOGICGLOBALID& receiver)
{
    // The tick ties the pieces to their header at the receiver: two chats cut
    // within the same millisecond must not share one.
    DWORD tick = platform::GetTickCount();
    if (m_bChatTickUsed && tick - m_dwLastChatTick - 1 >= 0x80000000u)
        tick = m_dwLastChatTick + 1;
    m_dwLastChatTick = tick;
    m_bChatTickUsed = true;

    const DWORD pieces = CChatReassembly::PieceCount(dwDataSize);
    BYTE buffer[1024];
    CByteStream header(buffer, sizeof(buffer), true);
    header.WriteDWORD(CChatReassembly::CHAT_HEADER_MARK);
    header.WriteDWORD(tick);
    header.WriteDWORD(pieces);
    header.WriteDWORD(dwDataSize);
    SendP2PMessage(MSG_P2P_CHAT, nDiffFlag, header.GetBuffer(), header.GetLength(), receiver);

    for (DWORD i = 0; i < pieces; ++i) {
        const DWORD length = CChatReassembly::PieceLength(dwDataSize, i);
        CByteStream piece(buffer, sizeof(buffer), true);
        piece.WriteDWORD(CChatReassembly::CHAT_PIECE_MARK);
        piece.WriteDWORD(tick);
        piece.WriteDWORD(i);
        piece.WriteDWORD(length);
        piece.WriteBytes(lpData + size_t(i) * CChatReassembly::CHAT_PIECE_SIZE, length);
        SendP2PMessage(MSG_P2P_CHAT, nDiffFlag, piece.GetBuffer(), piece.GetLength(), receiver);
    }
}

int CSendalMainCallObject::SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                                 LOGICGLOBALID receiver)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    if (!m_pP2PControlUnit)
        return LOGIC_NOT_AVAILABLE;
    if ((!lpData && dwDataSize > 0) || dwDataSize > MAX_MESSAGE_SIZE - 71)
        return LOGIC_REFUSED_INPUT;
    SendP2PMessage(MSG_P2P_DATA, nDiffFlag, lpData, dwDataSize, receiver);
    return LOGIC_OK;
}

void CSendalMainCallObject::SendArriveResponse(DWORD dwType, int nEchoedDiffFlag, const LOGICGLOBALID& receiver)
{
    if (!m_pP2PControlUnit)
        return;
    const bool chat = dwType == MSG_P2P_CHAT_ARRIVED;
    CByteStream s(chat ? 71 : 83, true);
    s.WriteDWORD(dwType);
    s.WriteInt(nEchoedDiffFlag);
    WriteOwnID(s);
    s.WriteString(m_szMyNickName, chat ? P2P_NICKNAME_BYTES : P2P_DATA_ARRIVED_NICKNAME_BYTES, MY_NICKNAME_LEN);
    if (s.IsGood())
        m_pP2PControlUnit->SendP2PData(-1, s.GetBuffer(), s.GetLength(), receiver);
}

int CSendalMainCallObject::OnRecvP2PData(int nSenderUnitType, int nSenderClusterId, int nSenderUnitID,
                                         int nDiffFlag, const BYTE* pData, DWORD dwLength)
{
    CByteStream s(pData, dwLength, true);
    DWORD dwType = 0;
    if (!s.ReadDWORD(dwType))
        return LOGIC_OK;
    // The sender as the core knows it; the message's own word is only a claim.
    LOGICGLOBALID sender;
    sender.nUnitType = nSenderUnitType;
    sender.nClusterId = nSenderClusterId;
    sender.nUnitID = nSenderUnitID;
    CByteStream body(s.GetCurrent(), s.GetRemaining(), true);
    switch (dwType) {
    case MSG_P2P_CHAT: OnRecvChatDataPacket(sender, nDiffFlag, body); break;
    case MSG_P2P_DATA: OnRecvDataPacket(sender, nDiffFlag, body); break;
    case MSG_P2P_CHAT_ARRIVED:
    case MSG_P2P_DATA_ARRIVED: OnRecvArriveResponse(sender, dwType, body); break;
    default: break;
    }
    return LOGIC_OK;
}

void CSendalMainCallObject::OnRecvChatDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body)
{
    LOGICGLOBALID claimed;
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    DWORD n = 0;
    body.ReadID(claimed);
    body.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER);
    body.ReadDWORD(n);
    // Broken, or claiming a sender the core does not vouch for: no answer.
    if (body.IsFailed() || n == 0 || n > body.GetRemaining() || claimed != sender)
        return;
    const BYTE* payload = body.GetCurrent();

    std::vector<BYTE> data;
    switch (m_ChatReassembly.Accept(sender, payload, n, platform::MonotonicMs(), data)) {
    case CChatReassembly::Outcome::WholeData:
        data.assign(payload, payload + n);
        break;
    case CChatReassembly::Outcome::Completed:
        break;
    case CChatReassembly::Outcome::Consumed:
        data.clear();
        break;
    }
    if (!data.empty() && m_pCallback)
        m_pCallback->OnRecvChatData(nDiffFlag, data.data(), DWORD(data.size()), sender, szNickName);

    SendArriveResponse(MSG_P2P_CHAT_ARRIVED, nDiffFlag, sender);
    WriteCommonLog(nullptr, 1000, "Tharn --- Send Chat Response GlobalIDDest.nUnitType=%d, nClusterId=%d, nUnitID=%d",
                   sender.nUnitType, sender.nClusterId, sender.nUnitID);
}

void CSendalMainCallObject::OnRecvDataPacket(const LOGICGLOBALID& sender, int nDiffFlag, CByteStream& body)
{
    LOGICGLOBALID claimed;
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    DWORD n = 0;
    body.ReadID(claimed);
    body.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER);
    body.ReadDWORD(n);
    if (body.IsFailed() || n > body.GetRemaining() || claimed != sender)
        return;
    // The client gets its own copy: the received bytes are the core's.
    std::vector<BYTE> data(body.GetCurrent(), body.GetCurrent() + n);
    if (m_pCallback)
        m_pCallback->OnRecvData(data.empty() ? nullptr : data.data(), n, sender, szNickName);
    SendArriveResponse(MSG_P2P_DATA_ARRIVED, nDiffFlag, sender);
}

void CSendalMainCallObject::OnRecvArriveResponse(const LOGICGLOBALID& sender, DWORD dwType, CByteStream& body)
{
    int32_t nEchoedDiffFlag = 0;
    LOGICGLOBALID claimed;
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    body.ReadInt(nEchoedDiffFlag);
    body.ReadID(claimed);
    body.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER);
    // An answer in somebody else's name would confirm a delivery that never was.
    if (body.IsFailed() || claimed != sender)
        return;
    if (dwType == MSG_P2P_CHAT_ARRIVED) {
        WriteCommonLog(nullptr, 1000, "Tharn --- Recv Chat Response from (%d, %d, %d) %s", claimed.nUnitType,
                       claimed.nClusterId, claimed.nUnitID, Utf8(szNickName).c_str());
        if (m_pCallback)
            m_pCallback->OnRecvChatDataArriveResponse(nEchoedDiffFlag, claimed, szNickName);
    } else if (m_pCallback) {
        m_pCallback->OnRecvDataArriveResponse(nEchoedDiffFlag, claimed, szNickName);
    }
}

int CSendalMainCallObject::OnP2PSendFailed(int nValueA, int nValueB)
{
    if (m_pCallback)
        m_pCallback->OnSendDataFailed(nValueB, nValueA);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PPeerStatus(LOGICGLOBALID peer, int nPresence, int)
{
    if (m_pCallback)
        m_pCallback->OnFriendStatusChanged(peer, nPresence);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2)
{
    if (m_pCallback)
        m_pCallback->OnPeerNotice(peer, nValue1, nValue2);
    return LOGIC_OK;
}

// ---------------------------------------------------------------------------
// Voice sessions

void CSendalMainCallObject::WriteConferenceBlob(CByteStream& blob) const
{
    blob.WriteString(m_szMyNickName, CONF_NICKNAME_BYTES, MY_NICKNAME_LEN);
}

void CSendalMainCallObject::SetVoiceLink(BOOL bJoined, ICorvelLogicP2PConfEntityObject* pEntity)
{
    // Once this returns, no send of the sound engine uses the old entity.
    std::lock_guard<std::mutex> lock(m_AudioSendLock);
    m_bJoinAudioSessionActive = bJoined;
    m_pConfEntity = pEntity;
}

void CSendalMainCallObject::ClearSessionMembers()
{
    ClearText(m_szSessionAddr);
    m_nSessionPort = 0;
    m_SessionID = LOGICSESSIONID();
}

// Ends the joined (or joining) session on this side: voice stops first, then
// the conference is left and released, so that the next join starts clean.
void CSendalMainCallObject::EndJoinedSession(bool bLeaveConference)
{
    SetVoiceLink(FALSE, nullptr);
    ICorvelLogicP2PConfManageObject* conference = m_pCorvelLogicP2PConfManageObjectClassForJoin;
    m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
    m_pAudioSessionCallback = nullptr;
    if (conference && bLeaveConference)
        conference->P2PConfLeaveSession(m_SessionID, 0);
    // Also when the conference has not come yet: the core drops the request.
    if (m_pCorvelLogicLayer)
        m_pCorvelLogicLayer->CorvelLogicReleaseP2PConfManageObject(CONF_KIND_JOIN);
    m_bCreatorMark = FALSE;
    ClearSessionMembers();
}

void CSendalMainCallObject::EndCreation(bool bEndConference)
{
    ICorvelLogicP2PConfManageObject* conference = m_pCorvelLogicP2PConfManageObjectClassForCreate;
    m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    if (conference && bEndConference)
        conference->P2PConfEndSession(CONF_MAX_MEMBERS, m_nSessionPort, m_SessionID, 0);
    if (m_pCorvelLogicLayer)
        m_pCorvelLogicLayer->CorvelLogicReleaseP2PConfManageObject(CONF_KIND_CREATE);
    m_bCreateAudioSessionActive = FALSE;
    m_bCreatorMark = FALSE;
}

int CSendalMainCallObject::CreateAudioSession()
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS || !m_pCorvelLogicLayer)
        return LOGIC_WRONG_STATE;
    if (m_bCreateAudioSessionActive)
        return LOGIC_NOT_AVAILABLE;
    // A new session replaces a joined one: leave it properly rather than
    // forgetting it while its conference still runs.
    if (m_bJoinAudioSessionActive)
        EndJoinedSession(true);
    m_bCreateAudioSessionActive = TRUE;
    m_bCreatorMark = TRUE;

    CByteStream blob(CONF_NICKNAME_BYTES + 1, true);
    WriteConferenceBlob(blob);
    const CLogicGlobalIDArray none;
    const int nResult = m_pCorvelLogicLayer->CorvelLogicCreateP2PConfManageObject(
        CONF_KIND_CREATE, m_szServerAddr, CONFERENCE_PORT, static_cast<ICorvelLogicP2PConfManageObjectCallback*>(this),
        u"", u"", blob.GetBuffer(), blob.GetLength(), none);
    if (nResult != 0) {
        // No conference will come: a later create must not find this one active.
        m_bCreateAudioSessionActive = FALSE;
        m_bCreatorMark = FALSE;
        return nResult;
    }
    return LOGIC_OK;
}

int CSendalMainCallObject::DestroyAudioSession()
{
    if (!m_bCreateAudioSessionActive)
        return LOGIC_NOT_AVAILABLE;
    EndCreation(true);
    if (!m_bJoinAudioSessionActive)
        ClearSessionMembers();
    return LOGIC_OK;
}

int CSendalMainCallObject::JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
                                            LOGICSESSIONID LogicSessionID,
                                            IAudioSessionCallback* pAudioSessionCallback)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- Enter JoinAudioSession");
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS || !m_pCorvelLogicLayer) {
        WriteCommonLog(nullptr, 1000,
                       "Tharn --- JoinAudioSession, Return by m_nCurLoginStatus!=CURLOGINSTATUS_KASETUPSUCCESS");
        return LOGIC_WRONG_STATE;
    }
    if (m_bJoinAudioSessionActive) {
        WriteCommonLog(nullptr, 1000, "Tharn --- JoinAudioSession, Return by m_bJoinAudioSessionActive==TRUE");
        return LOGIC_NOT_AVAILABLE;
    }
    // An address that does not fit is refused, not cut into another one.
    if (platform::WideLength(lpszSvrAddr) >= SERVER_ADDR_LEN)
        return LOGIC_REFUSED_INPUT;

    SetVoiceLink(TRUE, nullptr);
    m_bCreatorMark = FALSE;
    m_pAudioSessionCallback = pAudioSessionCallback;
    ClearText(m_szSessionAddr);
    platform::WideCopy(m_szSessionAddr, SERVER_ADDR_LEN, lpszSvrAddr);
    m_nSessionPort = nSvrPort;
    m_SessionID = LogicSessionID;

    CByteStream blob(CONF_NICKNAME_BYTES + 1, true);
    WriteConferenceBlob(blob);
    const CLogicGlobalIDArray none;
    const int nResult = m_pCorvelLogicLayer->CorvelLogicCreateP2PConfManageObject(
        CONF_KIND_JOIN, m_szServerAddr, CONFERENCE_PORT, static_cast<ICorvelLogicP2PConfManageObjectCallback*>(this),
        u"", u"", blob.GetBuffer(), blob.GetLength(), none);
    WriteCommonLog(nullptr, 1000, "Tharn --- Call CorvelLogicCreateP2PConfManageObject, nResult=%d", nResult);
    if (nResult != 0) {
        // No conference will come: the next join must not find this one active.
        SetVoiceLink(FALSE, nullptr);
        m_pAudioSessionCallback = nullptr;
        ClearSessionMembers();
        return nResult;
    }
    return LOGIC_OK;
}

int CSendalMainCallObject::LeaveAudioSession()
{
    WriteCommonLog(nullptr, 1000, "Tharn --- Enter LeaveAudioSession");
    if (!m_bJoinAudioSessionActive) {
        WriteCommonLog(nullptr, 1000, "Tharn --- LeaveAudioSession, Return by m_bJoinAudioSessionActive==FALSE");
        return LOGIC_NOT_AVAILABLE;
    }
    if (!m_pCorvelLogicP2PConfManageObjectClassForJoin) {
        WriteCommonLog(nullptr, 1000,
                       "Tharn --- LeaveAudioSession, Return by m_pCorvelLogicP2PConfManageObjectClassForJoin == NULL");
        // The join never got its conference: give it up all the same, or no
        // later join could start.
        EndJoinedSession(false);
        return LOGIC_REFUSED_INPUT;
    }
    EndJoinedSession(true);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnCorvelLogicP2PConfManageObjectCreated(int nKind, int nResult,
                                                                   ICorvelLogicP2PConfManageObject* pObject)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- OnCorvelLogicP2PConfManageObjectCreated, nResult=%d", nResult);
    const bool forCreate = nKind == CONF_KIND_CREATE || (nKind != CONF_KIND_JOIN && m_bCreatorMark);
    const bool wanted = forCreate ? m_bCreateAudioSessionActive && !m_pCorvelLogicP2PConfManageObjectClassForCreate
                                  : m_bJoinAudioSessionActive && !m_pCorvelLogicP2PConfManageObjectClassForJoin;
    if (!wanted) {
        // Asked for by a session that has ended since.
        if (pObject && nResult == 0 && m_pCorvelLogicLayer)
            m_pCorvelLogicLayer->CorvelLogicReleaseP2PConfManageObject(forCreate ? CONF_KIND_CREATE : CONF_KIND_JOIN);
        return LOGIC_WRONG_STATE;
    }
    if (nResult != 0 || !pObject) {
        // Refused: cleared before the report, so that the client may start
        // over from inside it.
        if (forCreate) {
            EndCreation(false);
            if (m_pCallback)
                m_pCallback->OnAudioSessionCreated(-5, nullptr, 0, LOGICSESSIONID());
        } else {
            EndJoinedSession(false);
            if (m_pCallback)
                m_pCallback->OnAudioSessionJoined(-5, LOGICSESSIONID(), nullptr);
        }
        return LOGIC_OK;
    }
    if (forCreate) {
        m_pCorvelLogicP2PConfManageObjectClassForCreate = pObject;
        CORVELCONFPARTICIPANT me;
        me.nWords[0] = 0;
        me.nWords[1] = uint32_t(m_MyGlobalID.nUnitType);
        me.nWords[2] = uint32_t(m_MyGlobalID.nClusterId);
        me.nWords[3] = uint32_t(m_MyGlobalID.nUnitID);
        me.nWords[4] = platform::GetTickCount();
        me.nWords[5] = 2;
        me.nWords[6] = 3;
        me.nWords[7] = 3;
        pObject->P2PConfSetParticipants(CONF_MAX_MEMBERS, 4, &me, 1);
    } else {
        m_pCorvelLogicP2PConfManageObjectClassForJoin = pObject;
        pObject->P2PConfJoinSession(m_szSessionAddr, m_nSessionPort, m_SessionID,
                                    static_cast<ICorvelLogicP2PConfManageObject_Assist_Callback*>(this));
    }
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfSessionCreated(int nResult, int, LPCTSTR lpszAddr, unsigned short nPort,
                                                   LOGICSESSIONID sessionID)
{
    if (!m_bCreateAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForCreate)
        return LOGIC_WRONG_STATE;
    // The creating conference has done its work; the client now joins.
    EndCreation(false);
    WCHAR szAddr[SERVER_ADDR_LEN] = {};
    platform::WideCopy(szAddr, SERVER_ADDR_LEN, lpszAddr);
    if (m_pCallback)
        m_pCallback->OnAudioSessionCreated(nResult, szAddr, nPort, sessionID);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::CorvelLogicP2PConfManageOnP2PStubSessionJoined(int nResult, LOGICSESSIONID sessionID)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- CorvelLogicP2PConfManageOnP2PStubSessionJoined, nResult=%d", nResult);
    if (!m_bJoinAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForJoin)
        return LOGIC_WRONG_STATE;
    // A refused join ends here, so that the next one can start.
    if (nResult != 0)
        EndJoinedSession(false);
    if (m_pCallback)
        m_pCallback->OnAudioSessionJoined(nResult, sessionID, static_cast<IAudioSessionCallObject*>(this));
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfSessionError(int, int, int, int, int, int nCode)
{
    if (nCode == 0)
        return LOGIC_OK;
    // A conference broke, whether it was being created, joined or carrying
    // voice: what this side holds of it ends, and the client hears of it.
    if (!m_bCreateAudioSessionActive && !m_bJoinAudioSessionActive)
        return LOGIC_WRONG_STATE;
    if (m_bCreateAudioSessionActive)
        EndCreation(false);
    if (m_bJoinAudioSessionActive)
        EndJoinedSession(false);
    if (m_pCallback)
        m_pCallback->OnAudioSessionError(nCode);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfEntityReady(int nFailed, int nFlag, LOGICSESSIONID,
                                                ICorvelLogicP2PConfEntityObject* pEntity,
                                                IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback)
{
    if (nFlag != 0)
        return LOGIC_WRONG_STATE;
    if (!m_bJoinAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForJoin)
        return LOGIC_WRONG_STATE;
    if (nFailed == 0 && pEntity) {
        SetVoiceLink(TRUE, pEntity);
        if (ppEntityCallback)
            *ppEntityCallback = static_cast<IBaseCorvelLogicP2PConfEntityObjectCallback*>(this);
        return LOGIC_OK;
    }
    // The entity belongs to the joined session, which ends; a creation still
    // under way for this call ends with it.
    if (m_bCreatorMark && m_bCreateAudioSessionActive)
        DestroyAudioSession();
    LeaveAudioSession();
    if (m_pCallback)
        m_pCallback->OnAudioSessionError(AUDIO_ERROR_ENTITY_FAILED);
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfParticipantEvent(int nEvent, LOGICGLOBALID participant, int, const BYTE* pBlob,
                                                     DWORD dwBlobLen, int)
{
    if (!m_pAudioSessionCallback)
        return LOGIC_WRONG_STATE;
    WCHAR szNickName[PEER_NICKNAME_BUFFER] = {};
    CByteStream blob(pBlob, dwBlobLen, true);
    if (!blob.ReadString(szNickName, PEER_NICKNAME_BUFFER, PEER_NICKNAME_BUFFER))
        szNickName[0] = 0;
    m_pAudioSessionCallback->OnMemberEvent(nEvent, participant, szNickName);
    return LOGIC_OK;
}

int CSendalMainCallObject::SendAudioData(const BYTE* pData, int nLength)
{
    std::lock_guard<std::mutex> lock(m_AudioSendLock);
    if (!m_bJoinAudioSessionActive)
        return LOGIC_WRONG_STATE;
    if (!m_pConfEntity)
        return LOGIC_NOT_AVAILABLE;
    if ((!pData && nLength > 0) || nLength < 0)
        return LOGIC_REFUSED_INPUT;
    static const CLogicGlobalIDArray everybody;
    return m_pConfEntity->SendConfData(pData, nLength, 2, everybody, 2, 0);
}

int CSendalMainCallObject::OnP2PConfEntityData(const BYTE* pData, int nLength, int, int, LOGICGLOBALID sender)
{
    if (!m_pAudioSessionCallback)
        return LOGIC_NOT_AVAILABLE;
    if ((!pData && nLength > 0) || nLength < 0)
        return LOGIC_REFUSED_INPUT;
    m_pAudioSessionCallback->OnAudioData(pData, nLength, sender);
    return LOGIC_OK;
}

} // namespace logiclayer
