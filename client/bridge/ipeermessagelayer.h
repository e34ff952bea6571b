// The peer-message layer: the messages users' clients send each other
// through logic-layer operation 14 (calls, typing notices, screen shake,
// verification, e-box forwarding). The communication manager hands every
// received peer message and every send request of the other managers to it;
// the layer answers through the manager's signals and call object.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>

class IPeerMessageLayer
{
public:
    virtual ~IPeerMessageLayer() = default;

    // A peer message arrived (callback operation 4); 0 handled, -1 dropped.
    virtual int OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName) = 0;

    virtual void SendCallRequest(int nDiffFlag, const CLogicGlobalIDArray& receivers,
                                 const CParticipantsArray& participants, LPCTSTR lpszSvrAddr,
                                 unsigned short nSvrPort, LOGICSESSIONID sessionId) = 0;
    virtual void ShowInputNowTip(LOGICGLOBALID receiver) = 0;
    virtual void FlashScreen(LOGICGLOBALID receiver, int value) = 0;
    virtual void SendVerifyIdentifyMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind) = 0;
    virtual void SendStartForwardVoiceMenu(const CONCISEINFO& peer) = 0;
    virtual void SendAddParticipantsAnnouncement(const CLogicGlobalIDArray& receivers,
                                                 const CParticipantsArray& participants) = 0;
    virtual void SendEndSessionAnnouncement(const CLogicGlobalIDArray& receivers) = 0;
    virtual void SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked) = 0;
    // The user signed out: whatever the layer holds for the session ends.
    virtual void OnSignedOut() {}
    // A forwarding keypad's answer (choice, password or number) to the peer
    // whose e-box asked for it; -1 when not sent.
    virtual int SendForwardStep(LOGICGLOBALID peer, int type, const QString& text)
    {
        (void)peer, (void)type, (void)text;
        return -1;
    }
    // The forwarding session ended: no further forwarding step is honoured.
    virtual void EndForwardDialogues() {}
};
