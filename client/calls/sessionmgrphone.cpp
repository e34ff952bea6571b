// The session manager's phone calls: a call to a telephone number through
// the IP-call module manager, DTMF from the keypads, the call's progress on
// the session window and its end.
#include "client/calls/sessionmgr.h"

#include "client/calls/sessionhall.h"
#include "client/calls/voipmodulemgr.h"
#include "platform/wintext.h"

void SessionMgr::ConnectPhoneCalls()
{
    connect(m_voipMgr, &VoIPModuleMgr::signal_StartCall, this, &SessionMgr::slot_StartCall);
    connect(m_voipMgr, &VoIPModuleMgr::signal_StopCall, this, &SessionMgr::slot_StopVoIPCall);
    connect(m_voipMgr, &VoIPModuleMgr::signal_ProcessTip, this, &SessionMgr::slot_VoIPProcessTip);
}

void SessionMgr::StartPhoneCall(const CFriendInfoArray& participants)
{
    // The telephone number is the login id of the first entry.
    if (participants.empty())
        return;
    m_voipMgr->StartCall(platform::FromWide(participants[0].szLoginID, LOGIN_ID_LEN));
}

void SessionMgr::StopPhoneCall()
{
    m_voipMgr->StopCall();
}

void SessionMgr::slot_DialCertainBtn(int key)
{
    m_voipMgr->SendDTMF(key);
}

void SessionMgr::slot_StartCall()
{
    if (m_sessionKind != KindPhoneCall || m_sessionStage == StageIdle)
        return;
    m_sessionStage = StageConnected;
    m_sessionHall->StartDurationTimer();
}

void SessionMgr::slot_StopVoIPCall()
{
    // Only the phone call that runs; a late stop finds nothing to end.
    if (m_sessionKind != KindPhoneCall || m_sessionStage == StageIdle)
        return;
    CloseSession(0);
    m_sessionHall->EndSession();
}

void SessionMgr::slot_VoIPProcessTip(int code, QString text)
{
    if (m_sessionKind != KindPhoneCall || m_sessionStage == StageIdle)
        return;
    m_sessionHall->ShowCallTip(code, text);
}
