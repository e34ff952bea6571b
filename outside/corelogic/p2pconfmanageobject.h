// One conference object of the logic layer (kind 1 creates, kind 2 joins):
// its own stand-alone kernel connection to the service's conference port.
// Requests go out as conference frames; the answers and the members' voice
// come back on the owner's thread and reach the faces through `post`.
#pragma once

#include "alonechannel.h"
#include "confentityobject.h"
#include "icorvellogicp2pconfmanageobject.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;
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

    // Owner's thread: one frame from the service; the connection's end.
    void OnFrame(uint32_t type, const QByteArray& payload);
    void OnClosed();
    // Stops everything; nothing reaches the faces afterwards.
    void Release();
    // Sends what the sound engine queued.
    void DrainVoice();

    static QByteArray SessionBytes(const LOGICSESSIONID& id);

    std::function<void(std::function<void()>)> post;
    bool failEntity = false;

    const int kind;
    ICorvelLogicP2PConfManageObjectCallback* face;
    const QString address;
    const int port;
    AloneChannel receiver;
    IBaseCommItemFuncComponent* component = nullptr;
    int connection = -1;
    int checkNum = -1;
    bool released = false;

private:
    bool Send(uint32_t type, const QByteArray& payload);
    void Broken(int code);
    void StopVoice();

    QByteArray m_token;
    QByteArray m_nickname;
    QByteArray m_session;
    ICorvelLogicP2PConfManageObject_Assist_Callback* m_pAssist = nullptr;
    IBaseCorvelLogicP2PConfEntityObjectCallback* m_pEntityFace = nullptr;
    std::unique_ptr<ConfEntityObject> m_entity;
    std::unique_ptr<QTimer> m_drain;
    uint32_t m_nSequence = 0;
    bool m_bJoining = false;
    bool m_bJoined = false;
    bool m_bBroken = false;
};
