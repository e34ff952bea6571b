// One conference object of the logic layer (kind 1 creates, kind 2 joins).
// Creating and ending are asked of the service over the relay registration;
// a joined conference is a kernel session with the service's conference
// server, in which the member presents its sign-in token and nickname. The
// answers and the members' voice come back on the owner's thread and reach
// the faces through `post`.
#pragma once

#include "outside/corelogic/confentityobject.h"
#include "interfaces/icorvellogicp2pconfmanageobject.h"
#include "outside/corelogic/sessionchannel.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

class ICommFuncObjectCall;
class IBaseSessionEntityFuncComponent;
class IBaseCorvelLogicP2PConfEntityObjectCallback;
class ICorvelLogicP2PConfManageObjectCallback;
class ICorvelLogicP2PConfManageObject_Assist_Callback;

class P2PConfManageObject final : public ICorvelLogicP2PConfManageObject
{
public:
    P2PConfManageObject(int nKind, ICorvelLogicP2PConfManageObjectCallback* pFace, QString address, int nPort,
        QByteArray token, QByteArray nickname);
    ~P2PConfManageObject();

    int P2PConfSetParticipants(int nMaxMembers, int nParam, const CORVELCONFPARTICIPANT* pRecords,
        int nCount) override;
    int P2PConfEndSession(int nMaxMembers, unsigned short nPort, LOGICSESSIONID sessionID, int nParam) override;
    int P2PConfJoinSession(LPCTSTR lpszAddr, unsigned short nPort, LOGICSESSIONID sessionID,
        ICorvelLogicP2PConfManageObject_Assist_Callback* pCallback) override;
    int P2PConfLeaveSession(LOGICSESSIONID sessionID, int nParam) override;

    // Owner's thread. The service's answer to a create; the relay is gone.
    void OnCreated(const QByteArray& payload);
    void OnControlLost();
    // The kernel's word on this object's session (matched by OwnsSession).
    bool OwnsSession(int nKey, const int* pID) const;
    void OnSessionPrepared(int nResult, IBaseSessionEntityFuncComponent* pComponent);
    void OnSessionClosed();
    // Stops everything; nothing reaches the faces afterwards.
    void Release();
    // Sends what the sound engine queued.
    void DrainVoice();

    static QByteArray SessionBytes(const LOGICSESSIONID& id);

    std::function<void(std::function<void()>)> post;
    // Sends a control frame over the relay registration; false when there is none.
    std::function<bool(uint32_t type, const QByteArray& payload)> sendControl;
    // The started kernel with the own id set, or null.
    std::function<ICommFuncObjectCall*()> kernel;
    bool failEntity = false;
    // Drops the first answer to each join (a fault for tests).
    bool loseJoinAnswer = false;
    // Share of received voice packets dropped (a fault for measurements).
    int voiceLossPercent = 0;

    const int kind;
    ICorvelLogicP2PConfManageObjectCallback* face;
    const QString address;
    const int port;
    bool released = false;

private:
    void OnSessionFrame(uint32_t type, const QByteArray& payload, const LOGICGLOBALID& sender);
    bool SendToService(uint32_t type, const QByteArray& payload);
    void EndSession(bool bAtOnce);
    void Refuse(int code);
    void Broken(int code);
    void StopVoice();

    QByteArray m_token;
    QByteArray m_nickname;
    LOGICSESSIONID m_session;
    ICorvelLogicP2PConfManageObject_Assist_Callback* m_pAssist = nullptr;
    IBaseCorvelLogicP2PConfEntityObjectCallback* m_pEntityFace = nullptr;
    std::unique_ptr<ConfEntityObject> m_entity;
    // Lives on the owner's thread; queued drains die with it.
    std::unique_ptr<QObject> m_drain;
    std::unique_ptr<QTimer> m_joinTimer;
    // Asks the join again while it waits for its answer; m_nJoinAsks counts
    // the joins sent.
    std::unique_ptr<QTimer> m_askAgainTimer;
    int m_nJoinAsks = 0;
    bool m_bJoinAnswerLost = false;
    // The members reported as there, by GlobalID.
    std::set<std::tuple<int, int, int>> m_present;
    // The kernel session: its key (new for every join) and send face.
    std::unique_ptr<SessionChannel> m_receiver;
    // Faces of sessions being closed, which the kernel may still call.
    std::vector<std::unique_ptr<SessionChannel>> m_closingReceivers;
    IBaseSessionEntityFuncComponent* m_pSession = nullptr;
    int m_nSessionKey = 0;
    bool m_bInKernel = false;
    uint32_t m_nSequence = 0;
    uint32_t m_nVoiceReceived = 0;
    int m_nCreatesPending = 0;
    bool m_bJoining = false;
    bool m_bJoined = false;
    bool m_bBroken = false;
};
