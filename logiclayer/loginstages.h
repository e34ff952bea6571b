// The stages of a login: the service channel carries the login request,
// the service's answer gives the own identity, NAT exploration runs, and the
// keep-alive unit is set up; then the client hears OnLogined. Also the
// arrival of later service channels, logout, and the loss of the login.
// Runs on the call object's thread.
#pragma once

#include "logiclayer/bytestream.h"
#include "logiclayer/logiccontext.h"
#include "logiclayer/requestqueue.h"

#include <functional>

namespace logiclayer {

class CLoginStages
{
public:
    // `endSessionState` ends what a session holds besides the login (voice,
    // half-received answers and chats).
    CLoginStages(CLogicContext& context, CRequestQueue& queue, std::function<void()> endSessionState);

    int Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr, unsigned short nSvrPort);
    int Logout();

    // Core notifications of the login and the service channel.
    int OnChannelCreated(int nResult, ICorvelLogicMiscellaneousProcessObject* pObject);
    int OnLoginResponse(CByteStream& body);
    int OnNatStatusExploreResult(int nResult);
    int OnP2PControlUnitObjectCreated(int nResult, ICorvelLogicP2PControlUnitObject* pObject);
    int OnP2PControlUnitObjectLost(int nCode);
    int OnLoginLost(int nCode);

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    void SendLoginRequest();
    void ReportLogined(int nResult);
    void ReleaseP2PControlUnit();

    CLogicContext& m_Context;
    CRequestQueue& m_Queue;
    std::function<void()> m_EndSessionState;
    WCHAR m_szAccount[ACCOUNT_LEN] = {};
    WCHAR m_szPassword[PASSWORD_LEN] = {};
    // A Login is waiting for its channel: only then does a channel arriving
    // while logged out carry the login request.
    bool m_bLoginPending = false;
};

} // namespace logiclayer
