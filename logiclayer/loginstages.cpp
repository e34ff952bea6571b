#include "logiclayer/loginstages.h"

#include "interfaces/serviceprotocol.h"
#include "logiclayer/commonlog.h"
#include "logiclayer/servicerecords.h"

namespace logiclayer {

using serviceprotocol::MessageType;
using serviceprotocol::ToWire;

CLoginStages::CLoginStages(CLogicContext& context, CRequestQueue& queue, std::function<void()> endSessionState)
    : m_Context(context)
    , m_Queue(queue)
    , m_EndSessionState(std::move(endSessionState))
{
}

int CLoginStages::Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr, unsigned short nSvrPort)
{
    // Texts that do not fit their members are refused, not cut: a cut
    // account or password would log in as somebody else or fail obscurely.
    if (platform::WideLength(lpszSvrAddr) >= SERVER_ADDR_LEN || platform::WideLength(lpszAccount) >= ACCOUNT_LEN
        || platform::WideLength(lpszPassword) >= PASSWORD_LEN)
        return LOGIC_REFUSED_INPUT;

    // A refused login leaves the address alone: later channel requests of
    // the session under way must keep going to its own service.
    ICorvelLogicLayer* core = m_Context.Core();
    if (!core)
        return LOGIC_WRONG_STATE;
    if (m_Context.status != LoginStatus::None)
        return LOGIC_NOT_AVAILABLE;

    ClearText(m_Context.szServerAddr);
    platform::WideCopy(m_Context.szServerAddr, SERVER_ADDR_LEN, lpszSvrAddr);
    m_Context.nServerPort = nSvrPort;

    ClearText(m_szAccount);
    ClearText(m_szPassword);
    platform::WideCopy(m_szAccount, ACCOUNT_LEN, lpszAccount);
    platform::WideCopy(m_szPassword, PASSWORD_LEN, lpszPassword);

    // Requests left from a session that ended without Logout carry that
    // session's identity; they must not reach the service in this one.
    m_Queue.Clear();
    m_Queue.ResetUseCount();
    m_EndSessionState();

    m_bLoginPending = true;
    const int nResult = core->CorvelLogicCreateMiscellaneousProcessObject(
        m_Context.szServerAddr, m_Context.nServerPort, m_Context.faces.pChannel);
    if (nResult != 0)
        m_bLoginPending = false;
    return nResult;
}

int CLoginStages::Logout()
{
    ICorvelLogicLayer* core = m_Context.Core();
    if (!core)
        return LOGIC_WRONG_STATE;
    // Discarded requests will have no answer: the channel goes below, and the
    // use counter starts again from nothing.
    m_Queue.Clear();
    m_EndSessionState();
    if (m_Context.status == LoginStatus::NatExplore)
        core->CorvelLogicReleaseNatStatusExplore();
    m_Queue.ReleaseServerChannel();
    ReleaseP2PControlUnit();
    m_Context.status = LoginStatus::None;
    m_bLoginPending = false;
    return LOGIC_OK;
}

void CLoginStages::ReportLogined(int nResult)
{
    if (!m_Context.pCallback)
        return;
    // The client gets its own copy: what it does with it cannot touch ours.
    StructFriendInfo info = m_Context.myInfo;
    m_Context.pCallback->OnLogined(nResult, &info);
}

void CLoginStages::ReleaseP2PControlUnit()
{
    if (m_Context.pCore)
        m_Context.pCore->CorvelLogicReleaseP2PControlUnitObject();
    m_Context.pP2PControlUnit = nullptr;
}

int CLoginStages::OnChannelCreated(int nResult, ICorvelLogicMiscellaneousProcessObject* pObject)
{
    if (nResult != 0 || !pObject) {
        // A failure that belongs to no login and no session is stale.
        if (m_Context.status == LoginStatus::None && !m_bLoginPending)
            return LOGIC_WRONG_STATE;
        // The login is over: nothing of it stays alive (a kept keep-alive
        // unit would show the user online to peers while logged out).
        // Released before the report: the client logs out from inside it,
        // and that must find nothing left to release.
        m_Context.ClearMyIdentity();
        m_Queue.ReleaseServerChannel();
        if (m_Context.status == LoginStatus::NatExplore && m_Context.pCore)
            m_Context.pCore->CorvelLogicReleaseNatStatusExplore();
        else if (m_Context.status >= LoginStatus::KaSetup)
            ReleaseP2PControlUnit();
        m_Context.status = LoginStatus::None;
        m_bLoginPending = false;
        ReportLogined(LOGIN_CHANNEL_FAILED);
        return LOGIC_OK;
    }

    if (m_Context.status == LoginStatus::None) {
        if (!m_bLoginPending) {
            // Asked for by a login that has since ended: not ours to use.
            if (m_Context.pCore)
                m_Context.pCore->CorvelLogicReleaseMiscellaneousProcessObject();
            return LOGIC_WRONG_STATE;
        }
        m_bLoginPending = false;
        m_Queue.SetChannel(pObject);
        m_Context.status = LoginStatus::LoginSent;
        SendLoginRequest();
        return LOGIC_OK;
    }
    if (m_Context.status != LoginStatus::KaSetupSuccess)
        return LOGIC_WRONG_STATE;

    m_Queue.SetChannel(pObject);
    m_Queue.Replay();
    // Nothing was waiting: do not hold a channel that no answer will release.
    if (m_Queue.UseCount() == 0)
        m_Queue.ReleaseServerChannel();
    return LOGIC_OK;
}

void CLoginStages::SendLoginRequest()
{
    CByteStream s(serviceprotocol::TYPE_BYTES + CByteStream::StringSize(m_szAccount)
                      + CByteStream::StringSize(m_szPassword),
                  true);
    s.WriteDWORD(ToWire(MessageType::Login));
    s.WriteString(m_szAccount);
    s.WriteString(m_szPassword);
    if (s.IsGood() && m_Queue.Channel())
        m_Queue.Channel()->SendData(s.GetBuffer(), s.GetLength());
}

int CLoginStages::OnLoginResponse(CByteStream& body)
{
    ICorvelLogicLayer* core = m_Context.Core();
    if (m_Context.status != LoginStatus::LoginSent || !core)
        return LOGIC_WRONG_STATE;

    int32_t nResult = 0;
    StructFriendInfo info;
    if (!body.ReadInt(nResult))
        nResult = LOGIN_CHANNEL_FAILED;
    else if (nResult == 0 && !servicerecords::ReadUserRecord(body, info))
        nResult = LOGIN_CHANNEL_FAILED;

    if (nResult != 0) {
        m_Context.ClearMyIdentity();
        m_Queue.ReleaseServerChannel();
        ReportLogined(nResult);
        return LOGIC_OK;
    }

    m_Context.status = LoginStatus::NatExplore;
    ClearText(m_Context.szMyNickName);
    m_Context.myInfo = info;
    m_Context.myGlobalID = info.globalID;
    platform::WideCopy(m_Context.szMyNickName, MY_NICKNAME_MAX + 1, info.szNickName);

    core->CorvelLogicSetMyGlobalID(m_Context.myGlobalID);
    m_Queue.ReleaseServerChannel();
    core->CorvelLogicNatStatusExplore(m_Context.szServerAddr, NAT_EXPLORE_PORT);
    return LOGIC_OK;
}

int CLoginStages::OnNatStatusExploreResult(int nResult)
{
    ICorvelLogicLayer* core = m_Context.Core();
    if (m_Context.status != LoginStatus::NatExplore || !core)
        return LOGIC_WRONG_STATE;
    WriteCommonLog(nullptr, 1000, "##### KillBugs ##### OnCorvelLogicNatStatusExploreResult, nResult=%d ", nResult);
    if (nResult != 0) {
        m_Context.ClearMyIdentity();
        ReportLogined(LOGIN_NAT_FAILED);
        return LOGIC_OK;
    }
    m_Context.status = LoginStatus::KaSetup;
    core->CorvelLogicReleaseNatStatusExplore();

    CByteStream blob(CByteStream::StringSize(m_szAccount) + CByteStream::StringSize(m_Context.szMyNickName), true);
    blob.WriteString(m_szAccount);
    blob.WriteString(m_Context.szMyNickName);
    core->CorvelLogicCreateP2PControlUnitObject(m_Context.szServerAddr, KEEPALIVE_PORT, blob.GetBuffer(),
                                                blob.GetLength(), 0, 0, m_Context.faces.pP2PUnit);
    return LOGIC_OK;
}

int CLoginStages::OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject)
{
    if (m_Context.status != LoginStatus::KaSetup)
        return LOGIC_WRONG_STATE;
    if (nResult != 0 || !pObject) {
        m_Context.ClearMyIdentity();
        ReleaseP2PControlUnit();
        ReportLogined(LOGIN_KEEPALIVE_FAILED);
        return LOGIC_OK;
    }
    m_Context.pP2PControlUnit = pObject;
    m_Context.status = LoginStatus::KaSetupSuccess;
    ReportLogined(0);
    return LOGIC_OK;
}

int CLoginStages::OnP2PControlUnitObjectLost(int nCode)
{
    // After a logout the loss is old news: the client must not start over.
    if (m_Context.status == LoginStatus::None)
        return LOGIC_WRONG_STATE;
    m_Context.status = LoginStatus::None;
    ReleaseP2PControlUnit();
    if (m_Context.pCallback)
        m_Context.pCallback->OnLogoutByError(nCode);
    return LOGIC_OK;
}

int CLoginStages::OnLoginLost(int nCode)
{
    if (m_Context.status == LoginStatus::None)
        return LOGIC_WRONG_STATE;
    // The core ended the login and the unit with it: not released here, but
    // never used again either.
    m_Context.pP2PControlUnit = nullptr;
    m_Context.status = LoginStatus::None;
    if (m_Context.pCallback)
        m_Context.pCallback->OnLogoutByError(nCode);
    return LOGIC_OK;
}

} // namespace logiclayer
