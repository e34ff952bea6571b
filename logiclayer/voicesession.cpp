#include "logiclayer/voicesession.h"

#include "interfaces/serviceprotocol.h"
#include "logiclayer/commonlog.h"
#include "platform/tick.h"

namespace logiclayer {

using serviceprotocol::PEER_NICKNAME_BUFFER;

CVoiceSession::CVoiceSession(CLogicContext& context)
    : m_Context(context)
{
}

void CVoiceSession::WriteConferenceBlob(CByteStream& blob) const
{
    blob.WriteString(m_Context.szMyNickName, CONF_NICKNAME_BYTES, MY_NICKNAME_LEN);
}

void CVoiceSession::SetVoiceLink(BOOL bJoined, ICorvelLogicP2PConfEntityObject* pEntity)
{
    // Once this returns, no send of the sound engine uses the old entity.
    std::lock_guard<std::mutex> lock(m_AudioSendLock);
    m_bJoinAudioSessionActive = bJoined;
    m_pConfEntity = pEntity;
}

void CVoiceSession::ClearSessionMembers()
{
    ClearText(m_szSessionAddr);
    m_nSessionPort = 0;
    m_SessionID = LOGICSESSIONID();
}

void CVoiceSession::EndSession()
{
    // Nothing of a session outlives it: a voice session left joined would
    // refuse every join of the next login.
    if (m_bJoinAudioSessionActive)
        EndJoinedSession(true);
    if (m_bCreateAudioSessionActive)
        EndCreation(true);
    ClearSessionMembers();
}

void CVoiceSession::ForgetCoreObjects()
{
    SetVoiceLink(FALSE, nullptr);
    m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
}

// Ends the joined (or joining) session on this side: voice stops first, then
// the conference is left and released, so that the next join starts clean.
void CVoiceSession::EndJoinedSession(bool bLeaveConference)
{
    SetVoiceLink(FALSE, nullptr);
    ICorvelLogicP2PConfManageObject* conference = m_pCorvelLogicP2PConfManageObjectClassForJoin;
    m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
    m_pAudioSessionCallback = nullptr;
    if (conference && bLeaveConference)
        conference->P2PConfLeaveSession(m_SessionID, 0);
    // Also when the conference has not come yet: the core drops the request.
    if (m_Context.pCore)
        m_Context.pCore->CorvelLogicReleaseP2PConfManageObject(CONF_KIND_JOIN);
    m_bCreatorMark = FALSE;
    ClearSessionMembers();
}

void CVoiceSession::EndCreation(bool bEndConference)
{
    ICorvelLogicP2PConfManageObject* conference = m_pCorvelLogicP2PConfManageObjectClassForCreate;
    m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    if (conference && bEndConference)
        conference->P2PConfEndSession(CONF_MAX_MEMBERS, m_nSessionPort, m_SessionID, 0);
    if (m_Context.pCore)
        m_Context.pCore->CorvelLogicReleaseP2PConfManageObject(CONF_KIND_CREATE);
    m_bCreateAudioSessionActive = FALSE;
    m_bCreatorMark = FALSE;
}

int CVoiceSession::CreateAudioSession()
{
    if (!m_Context.IsSignedIn() || !m_Context.pCore)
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
    const int nResult = m_Context.pCore->CorvelLogicCreateP2PConfManageObject(
        CONF_KIND_CREATE, m_Context.szServerAddr, CONFERENCE_PORT, m_Context.faces.pConference, u"", u"",
        blob.GetBuffer(), blob.GetLength(), none);
    if (nResult != 0) {
        // No conference will come: a later create must not find this one active.
        m_bCreateAudioSessionActive = FALSE;
        m_bCreatorMark = FALSE;
        return nResult;
    }
    return LOGIC_OK;
}

int CVoiceSession::DestroyAudioSession()
{
    if (!m_bCreateAudioSessionActive)
        return LOGIC_NOT_AVAILABLE;
    EndCreation(true);
    if (!m_bJoinAudioSessionActive)
        ClearSessionMembers();
    return LOGIC_OK;
}

int CVoiceSession::JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, const LOGICSESSIONID& sessionID,
                                    IAudioSessionCallback* pAudioSessionCallback)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- Enter JoinAudioSession");
    if (!m_Context.IsSignedIn() || !m_Context.pCore) {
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
    m_SessionID = sessionID;

    CByteStream blob(CONF_NICKNAME_BYTES + 1, true);
    WriteConferenceBlob(blob);
    const CLogicGlobalIDArray none;
    const int nResult = m_Context.pCore->CorvelLogicCreateP2PConfManageObject(
        CONF_KIND_JOIN, m_Context.szServerAddr, CONFERENCE_PORT, m_Context.faces.pConference, u"", u"",
        blob.GetBuffer(), blob.GetLength(), none);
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

int CVoiceSession::LeaveAudioSession()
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

int CVoiceSession::OnConfManageObjectCreated(int nKind, int nResult, ICorvelLogicP2PConfManageObject* pObject)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- OnCorvelLogicP2PConfManageObjectCreated, nResult=%d", nResult);
    const bool forCreate = nKind == CONF_KIND_CREATE || (nKind != CONF_KIND_JOIN && m_bCreatorMark);
    const bool wanted = forCreate ? m_bCreateAudioSessionActive && !m_pCorvelLogicP2PConfManageObjectClassForCreate
                                  : m_bJoinAudioSessionActive && !m_pCorvelLogicP2PConfManageObjectClassForJoin;
    if (!wanted) {
        // Asked for by a session that has ended since.
        if (pObject && nResult == 0 && m_Context.pCore)
            m_Context.pCore->CorvelLogicReleaseP2PConfManageObject(forCreate ? CONF_KIND_CREATE : CONF_KIND_JOIN);
        return LOGIC_WRONG_STATE;
    }
    if (nResult != 0 || !pObject) {
        // Refused: cleared before the report, so that the client may start
        // over from inside it.
        if (forCreate) {
            EndCreation(false);
            if (m_Context.pCallback)
                m_Context.pCallback->OnAudioSessionCreated(-5, nullptr, 0, LOGICSESSIONID());
        } else {
            EndJoinedSession(false);
            if (m_Context.pCallback)
                m_Context.pCallback->OnAudioSessionJoined(-5, LOGICSESSIONID(), nullptr);
        }
        return LOGIC_OK;
    }
    if (forCreate) {
        m_pCorvelLogicP2PConfManageObjectClassForCreate = pObject;
        CORVELCONFPARTICIPANT me;
        me.nWords[0] = 0;
        me.nWords[1] = uint32_t(m_Context.myGlobalID.nUnitType);
        me.nWords[2] = uint32_t(m_Context.myGlobalID.nClusterId);
        me.nWords[3] = uint32_t(m_Context.myGlobalID.nUnitID);
        me.nWords[4] = platform::GetTickCount();
        me.nWords[5] = 2;
        me.nWords[6] = 3;
        me.nWords[7] = 3;
        pObject->P2PConfSetParticipants(CONF_MAX_MEMBERS, 4, &me, 1);
    } else {
        m_pCorvelLogicP2PConfManageObjectClassForJoin = pObject;
        pObject->P2PConfJoinSession(m_szSessionAddr, m_nSessionPort, m_SessionID, m_Context.faces.pConferenceAssist);
    }
    return LOGIC_OK;
}

int CVoiceSession::OnP2PConfSessionCreated(int nResult, LPCTSTR lpszAddr, unsigned short nPort,
                                           const LOGICSESSIONID& sessionID)
{
    if (!m_bCreateAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForCreate)
        return LOGIC_WRONG_STATE;
    // The creating conference has done its work; the client now joins.
    EndCreation(false);
    WCHAR szAddr[SERVER_ADDR_LEN] = {};
    platform::WideCopy(szAddr, SERVER_ADDR_LEN, lpszAddr);
    if (m_Context.pCallback)
        m_Context.pCallback->OnAudioSessionCreated(nResult, szAddr, nPort, sessionID);
    return LOGIC_OK;
}

int CVoiceSession::OnStubSessionJoined(int nResult, const LOGICSESSIONID& sessionID)
{
    WriteCommonLog(nullptr, 1000, "Tharn --- CorvelLogicP2PConfManageOnP2PStubSessionJoined, nResult=%d", nResult);
    if (!m_bJoinAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForJoin)
        return LOGIC_WRONG_STATE;
    // A refused join ends here, so that the next one can start.
    if (nResult != 0)
        EndJoinedSession(false);
    if (m_Context.pCallback)
        m_Context.pCallback->OnAudioSessionJoined(nResult, sessionID, m_Context.faces.pAudio);
    return LOGIC_OK;
}

int CVoiceSession::OnP2PConfSessionError(int nCode)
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
    if (m_Context.pCallback)
        m_Context.pCallback->OnAudioSessionError(nCode);
    return LOGIC_OK;
}

int CVoiceSession::OnP2PConfEntityReady(int nFailed, int nFlag, ICorvelLogicP2PConfEntityObject* pEntity,
                                        IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback)
{
    if (nFlag != 0)
        return LOGIC_WRONG_STATE;
    if (!m_bJoinAudioSessionActive || !m_pCorvelLogicP2PConfManageObjectClassForJoin)
        return LOGIC_WRONG_STATE;
    if (nFailed == 0 && pEntity) {
        SetVoiceLink(TRUE, pEntity);
        if (ppEntityCallback)
            *ppEntityCallback = m_Context.faces.pEntity;
        return LOGIC_OK;
    }
    // The entity belongs to the joined session, which ends; a creation still
    // under way for this call ends with it.
    if (m_bCreatorMark && m_bCreateAudioSessionActive)
        DestroyAudioSession();
    LeaveAudioSession();
    if (m_Context.pCallback)
        m_Context.pCallback->OnAudioSessionError(AUDIO_ERROR_ENTITY_FAILED);
    return LOGIC_OK;
}

int CVoiceSession::OnP2PConfParticipantEvent(int nEvent, const LOGICGLOBALID& participant, const BYTE* pBlob,
                                             DWORD dwBlobLen)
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

int CVoiceSession::SendAudioData(const BYTE* pData, int nLength)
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

int CVoiceSession::OnP2PConfEntityData(const BYTE* pData, int nLength, const LOGICGLOBALID& sender)
{
    if (!m_pAudioSessionCallback)
        return LOGIC_NOT_AVAILABLE;
    if ((!pData && nLength > 0) || nLength < 0)
        return LOGIC_REFUSED_INPUT;
    m_pAudioSessionCallback->OnAudioData(pData, nLength, sender);
    return LOGIC_OK;
}

} // namespace logiclayer
