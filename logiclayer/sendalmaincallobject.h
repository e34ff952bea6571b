// The call object of the client logic layer, the face the client and the
// core-logic library see. It turns the client's calls into service requests
// and peer messages over the objects of the core-logic library, runs the
// login stages and voice sessions and reports every outcome through the
// client's ISendalLogicObjectCallback. Its body delegates: the sign-in stages,
// the request queue, the request builders, the answer readers, peer chat and
// voice sessions are parts of their own that share one CLogicContext.
//
// It starts no thread: every operation and every notification runs on the
// thread that created it (the core library delivers there), and so do the
// client's callbacks. The one exception is SendAudioData, which the sound
// engine calls from its own thread (see CVoiceSession).
#pragma once

#include "interfaces/corvelcorelogic.h"
#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/isendallogiccallobject.h"
#include "interfaces/isendallogicobjectcallback.h"
#include "interfaces/logicrecords.h"
#include "logiclayer/bytestream.h"
#include "logiclayer/logicconstants.h"
#include "logiclayer/logiccontext.h"
#include "logiclayer/loginstages.h"
#include "logiclayer/p2pchat.h"
#include "logiclayer/requestqueue.h"
#include "logiclayer/serviceanswers.h"
#include "logiclayer/servicerequests.h"
#include "logiclayer/voicesession.h"
#include "platform/libraryloader.h"

#include <memory>

namespace platform {
class MessageWindow;
}

namespace logiclayer {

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

    // Reads a user record (login answer and user-record answers).
    static bool ReadUserRecord(CByteStream& s, StructFriendInfo& info);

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

    void OnTimer();

    std::unique_ptr<platform::MessageWindow> m_pTimerWnd;
    platform::Library m_CoreLibrary;
    // The parts, in the order they depend on each other.
    CLogicContext m_Context;
    CRequestQueue m_Queue {m_Context};
    CServiceRequests m_Requests {m_Context, m_Queue};
    CP2PChat m_Chat {m_Context};
    CVoiceSession m_Voice {m_Context};
    CLoginStages m_Login;
    CServiceAnswers m_Answers {m_Context, m_Queue, m_Login};
};

} // namespace logiclayer
