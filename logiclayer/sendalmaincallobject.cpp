#include "sendalmaincallobject.h"

#include "commonlog.h"
#include "messagewindow.h"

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
    if (m_nCurLoginStatus == CURLOGINSTATUS_NATEXPLORE)
        m_pCorvelLogicLayer->CorvelLogicReleaseNatStatusExplore();
    ReleaseServerChannel();
    ReleaseP2PControlUnit();
    m_nCurLoginStatus = CURLOGINSTATUS_NONE;
    m_bLoginPending = false;
    return LOGIC_OK;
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
    if (m_nChannelUseCount > 0)
        --m_nChannelUseCount;
    if (m_nChannelUseCount == 0 && m_pServerChannel)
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

// Requests whose messages are not carried yet: they refuse in every state.
#define LOGIC_REQUEST_NOT_CARRIED()                                                                                    \
    return m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS ? LOGIC_WRONG_STATE : LOGIC_NOT_AVAILABLE

int CSendalMainCallObject::GetCertainUserInfoByGlobalID(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::SearchUserByLoginID(int, LPCTSTR) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetCertainUserInfoByLoginID(int, LPCTSTR) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::AddContact(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::RemoveCertainFriend(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::UpdateProfile(int, const BYTE*, DWORD, StructFriendInfo&) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::UpdatePasswd(int, LPCTSTR, LPCTSTR) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::CreateNewGroup(int, const BYTE*, DWORD) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::DelGroup(int, int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::RenameGroup(int, const BYTE*, DWORD) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::ChangeUserGroup(int, int, int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::QueryCertainUser(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::AdvancedSearch(int, const BYTE*, DWORD) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetPhoneBook(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::AddPhoneNumber(int, const BYTE*, DWORD) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::DelPhoneNumber(int, int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::UpdateCertainNumberInfo(int, const BYTE*, DWORD) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetOfflineMsg(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::SaveOfflineMsg(int, int, const CLogicGlobalIDArray&, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID,
                                          LPCTSTR)
{
    LOGIC_REQUEST_NOT_CARRIED();
}
int CSendalMainCallObject::QueryPersonalUrl(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetSystemBroadcast(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::SetUserPrivacy(int, int, int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetUserPrivacy(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::SendVerifyIdentifyOfflineMsg(int, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID, LPCTSTR, int)
{
    LOGIC_REQUEST_NOT_CARRIED();
}
int CSendalMainCallObject::GetVerifyIdentifyOfflineMsg(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::GetServiceCenter(int) { LOGIC_REQUEST_NOT_CARRIED(); }
int CSendalMainCallObject::CheckIsCertainUserContact(int, LOGICGLOBALID) { LOGIC_REQUEST_NOT_CARRIED(); }

#undef LOGIC_REQUEST_NOT_CARRIED

// ---------------------------------------------------------------------------
// Answers

int CSendalMainCallObject::OnRecvServerData(const BYTE* pData, DWORD dwLength)
{
    CByteStream s(pData, dwLength, true);
    DWORD dwType = 0;
    if (!s.ReadDWORD(dwType))
        return LOGIC_OK;
    CByteStream body(s.GetCurrent(), s.GetRemaining(), true);
    switch (dwType) {
    case MSG_LOGIN_RESPONSE:
        OnLoginResponse(body);
        break;
    case MSG_CHECK_BALANCE_RESPONSE:
        OnCheckBalanceResponse(body);
        break;
    case MSG_GET_GROUP_LIST_RESPONSE:
        OnGetGroupListResponse(body);
        break;
    default:
        break; // not an answer of ours: dropped, not counted
    }
    return LOGIC_OK;
}

int CSendalMainCallObject::OnMiscellaneousProcessReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnCheckBalanceResponse(CByteStream& body)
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
    return LOGIC_OK;
}

int CSendalMainCallObject::OnGetGroupListResponse(CByteStream& body)
{
    int32_t nResult = 0, nDiffFlag = 0;
    body.ReadInt(nResult);
    body.ReadInt(nDiffFlag);
    CGroupInfoArray groups;
    if (body.IsGood() && nResult == 0) {
        DWORD dwCount = 0;
        // Each record takes at least eight bytes: a count beyond that is a lie.
        if (body.ReadDWORD(dwCount) && dwCount <= body.GetRemaining() / 8) {
            groups.reserve(dwCount);
            for (DWORD i = 0; i < dwCount && body.IsGood(); ++i) {
                StructGroupInfo group;
                body.ReadInt(group.nGroupIndex);
                body.ReadLString(group.szGroupName, GROUP_NAME_LEN, 51);
                groups.Add(group);
            }
        } else {
            body.Skip(body.GetRemaining() + 1); // marks the answer malformed
        }
    }
    if (body.IsFailed()) {
        nResult = ANSWER_MALFORMED;
        groups.RemoveAll();
    }
    if (m_pCallback)
        m_pCallback->OnGetGroupList(nDiffFlag, nResult, &groups);
    ReleaseChannelUse();
    return LOGIC_OK;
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

int CSendalMainCallObject::SendChatDataToCertainUser(int, const BYTE*, DWORD, LOGICGLOBALID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::SendDataToCertainUser(int, const BYTE*, DWORD, LOGICGLOBALID)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::OnRecvP2PData(int, int, int, int, const BYTE*, DWORD)
{
    return LOGIC_OK;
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

int CSendalMainCallObject::CreateAudioSession()
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::DestroyAudioSession()
{
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::JoinAudioSession(LPCTSTR, unsigned short, LOGICSESSIONID, IAudioSessionCallback*)
{
    if (m_nCurLoginStatus != CURLOGINSTATUS_KASETUPSUCCESS)
        return LOGIC_WRONG_STATE;
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::LeaveAudioSession()
{
    return LOGIC_NOT_AVAILABLE;
}

int CSendalMainCallObject::OnCorvelLogicP2PConfManageObjectCreated(int, int, ICorvelLogicP2PConfManageObject*)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfSessionCreated(int, int, LPCTSTR, unsigned short, LOGICSESSIONID)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfReserved1(int, int, int, int, int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::CorvelLogicP2PConfManageOnP2PStubSessionJoined(int, LOGICSESSIONID)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfSessionError(int, int, int, int, int, int)
{
    return LOGIC_OK;
}

int CSendalMainCallObject::OnP2PConfEntityReady(int, int, LOGICSESSIONID, ICorvelLogicP2PConfEntityObject*,
                                                IBaseCorvelLogicP2PConfEntityObjectCallback**)
{
    return LOGIC_WRONG_STATE;
}

int CSendalMainCallObject::OnP2PConfParticipantEvent(int, LOGICGLOBALID, int, const BYTE*, DWORD, int)
{
    return LOGIC_WRONG_STATE;
}

int CSendalMainCallObject::SendAudioData(const BYTE*, int)
{
    return LOGIC_WRONG_STATE;
}

int CSendalMainCallObject::OnP2PConfEntityData(const BYTE*, int, int, int, LOGICGLOBALID)
{
    return LOGIC_NOT_AVAILABLE;
}

} // namespace logiclayer
