// Voice sessions: creating one through the creating conference, joining
// one through the joining conference and its entity, leaving, and voice both
// ways. Everything runs on the call object's thread except SendAudioData,
// which the sound engine calls from its own thread: it and everything that
// ends a voice session share m_AudioSendLock.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/logicrecords.h"
#include "logiclayer/bytestream.h"
#include "logiclayer/logiccontext.h"

#include <mutex>

namespace logiclayer {

constexpr int CONF_KIND_CREATE = 1;
constexpr int CONF_KIND_JOIN = 2;
constexpr int CONF_MAX_MEMBERS = 100;
constexpr int AUDIO_ERROR_ENTITY_FAILED = -100;
// The own nickname in the conference blob, in UTF-8 bytes.
constexpr DWORD CONF_NICKNAME_BYTES = 58;

class CVoiceSession
{
public:
    explicit CVoiceSession(CLogicContext& context);

    int CreateAudioSession();
    int DestroyAudioSession();
    int JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, const LOGICSESSIONID& sessionID,
                         IAudioSessionCallback* pAudioSessionCallback);
    int LeaveAudioSession();
    // Thread-safe: the sound engine's thread.
    int SendAudioData(const BYTE* pData, int nLength);

    // Core notifications of the conferences and the entity.
    int OnConfManageObjectCreated(int nKind, int nResult, ICorvelLogicP2PConfManageObject* pObject);
    int OnP2PConfSessionCreated(int nResult, LPCTSTR lpszAddr, unsigned short nPort, const LOGICSESSIONID& sessionID);
    int OnStubSessionJoined(int nResult, const LOGICSESSIONID& sessionID);
    int OnP2PConfSessionError(int nCode);
    int OnP2PConfEntityReady(int nFailed, int nFlag, ICorvelLogicP2PConfEntityObject* pEntity,
                             IBaseCorvelLogicP2PConfEntityObjectCallback** ppEntityCallback);
    int OnP2PConfParticipantEvent(int nEvent, const LOGICGLOBALID& participant, const BYTE* pBlob, DWORD dwBlobLen);
    int OnP2PConfEntityData(const BYTE* pData, int nLength, const LOGICGLOBALID& sender);

    // Ends whatever session this side holds (logout, a new login).
    void EndSession();
    // The core ended every object it handed out: none is used again.
    void ForgetCoreObjects();

private:
    friend struct SendalMainCallObjectProbe; // white-box tests

    void WriteConferenceBlob(CByteStream& blob) const;
    void SetVoiceLink(BOOL bJoined, ICorvelLogicP2PConfEntityObject* pEntity);
    void EndJoinedSession(bool bLeaveConference);
    void EndCreation(bool bEndConference);
    void ClearSessionMembers();

    CLogicContext& m_Context;
    ICorvelLogicP2PConfManageObject* m_pCorvelLogicP2PConfManageObjectClassForCreate = nullptr;
    ICorvelLogicP2PConfManageObject* m_pCorvelLogicP2PConfManageObjectClassForJoin = nullptr;
    ICorvelLogicP2PConfEntityObject* m_pConfEntity = nullptr;
    IAudioSessionCallback* m_pAudioSessionCallback = nullptr;
    BOOL m_bCreateAudioSessionActive = FALSE;
    BOOL m_bJoinAudioSessionActive = FALSE;
    BOOL m_bCreatorMark = FALSE;
    WCHAR m_szSessionAddr[SERVER_ADDR_LEN] = {};
    unsigned short m_nSessionPort = 0;
    LOGICSESSIONID m_SessionID;
    // Guards the join flag and the entity against the sound engine's thread.
    mutable std::mutex m_AudioSendLock;
};

} // namespace logiclayer
