// The peer-message layer of the communication manager: builds the messages
// the other managers send to a user's client (call set-up and tear-down,
// typing notice, screen shake, friend verification, the e-box forwarding
// steps) and turns each received one into the manager's signal, an answer,
// or nothing. Every received message is read within the length the logic
// layer delivered; one that does not hold its layout is dropped whole.
// Both roles of call forwarding live here: the calling side plays the
// prompts and opens its keypad, the e-box side runs ForwardDialogue.
// GUI thread only (the manager hands callbacks over to it).
#pragma once

#include "client/bridge/forwarddialogue.h"
#include "client/bridge/ipeermessagelayer.h"

#include <QObject>
#include <QString>

#include <memory>

class CByteStream;
class CommMgr;
class IPeerClock;

class PeerMessageDispatcher : public QObject, public IPeerMessageLayer
{
    Q_OBJECT
public:
    // The manager is borrowed and must outlive this; a null clock uses the
    // real one.
    explicit PeerMessageDispatcher(CommMgr* mgr, IPeerClock* clock = nullptr, QObject* parent = nullptr);
    ~PeerMessageDispatcher() override;

    // IPeerMessageLayer
    int OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName) override;
    void SendCallRequest(int nDiffFlag, const CLogicGlobalIDArray& receivers, const CParticipantsArray& participants,
                         LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID sessionId) override;
    void ShowInputNowTip(LOGICGLOBALID receiver) override;
    void FlashScreen(LOGICGLOBALID receiver, int value) override;
    void SendVerifyIdentifyMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind) override;
    // Opens the forwarding dialogue with the peer, then offers it the menu.
    void SendStartForwardVoiceMenu(const CONCISEINFO& peer) override;
    void SendAddParticipantsAnnouncement(const CLogicGlobalIDArray& receivers,
                                         const CParticipantsArray& participants) override;
    void SendEndSessionAnnouncement(const CLogicGlobalIDArray& receivers) override;
    void SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked) override;
    void OnSignedOut() override;

    int SendBusyResponse(int unused, LOGICGLOBALID peer);
    int SendPeerMessageType(int type, LOGICGLOBALID peer);
    // The calling side's keypad answer to an e-box side's prompt: types 16
    // (choice), 17 and 18 (password), 19 (number). -1 for another type or a
    // text too long for the peer's field.
    int SendForwardStep(LOGICGLOBALID peer, int type, const QString& text) override;
    void EndForwardDialogues() override;
    // Plays "<program folder>/sound/<file>" once, without waiting; a looping
    // play is not offered by the client's sound hook and plays once.
    int PlayTipSound(const QString& file, bool loop = false);

    ForwardDialogue& Forwarding() { return m_forwarding; }

    // The tag of the next call request: one process-wide counter, +2 each.
    static int NextCallRequestFlag();

public slots:
    // The session manager accepted a forwarding session with the peer.
    void slot_OpenForwardDialogue(LOGICGLOBALID peer);

private:
    void Send(int nDiffFlag, const QByteArray& payload, const LOGICGLOBALID& receiver);
    int OnCallRequest(CByteStream& in, const LOGICGLOBALID& sender, bool open);
    int OnForwardPrompt(DWORD type, const LOGICGLOBALID& sender, LPTSTR lpszNickName);
    int OnForwardStep(DWORD type, CByteStream& in, const LOGICGLOBALID& sender);
    int Dropped(const char16_t* why, DWORD type, const LOGICGLOBALID& sender);

    CommMgr* m_mgr;
    std::unique_ptr<IPeerClock> m_ownClock;
    ForwardDialogue m_forwarding;
};
