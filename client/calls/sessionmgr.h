// The voice-session page and manager: starts and ends voice sessions between
// users and holds the audio, e-box and IP-call module managers. Invitations,
// forwarding, the session window and the voice path are not kept here yet:
// a session is started in the signed-in state and ended from the page.
#pragma once

#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/logicrecords.h"
#include "client/shell/recorditem.h"

#include <QList>
#include <QString>
#include <QWidget>

class AudioModuleMgr;
class EBoxModuleMgr;
class QLabel;
class QPushButton;
class VoIPModuleMgr;

class SessionMgr : public QWidget
{
    Q_OBJECT
public:
    explicit SessionMgr(QWidget* parent = nullptr);

    AudioModuleMgr* audioModuleMgr() const { return m_audio; }
    EBoxModuleMgr* eboxModuleMgr() const { return m_ebox; }
    VoIPModuleMgr* voipModuleMgr() const { return m_voip; }
    bool inSession() const { return m_inSession; }
    QPushButton* hangupButton() const { return m_hangupBtn; }
    // What the dial page handed over so far: the participants of each call
    // and each key value. The IP-call path that will place them is not here
    // yet; these lists let the page's callers see what arrived.
    const QList<CFriendInfoArray>& receivedCalls() const { return m_receivedCalls; }
    const QList<int>& receivedKeys() const { return m_receivedKeys; }

signals:
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_HighlightRecordItem(RecordItem);
    void signal_RefreshAccountBalance();
    void signal_StartSession();
    void signal_EndSession();
    void signal_CreateAudioSession();
    void signal_JoinAudioSession(LPCTSTR, unsigned short, LOGICSESSIONID, IAudioSessionCallback*);
    void signal_SendStartForwardVoiceMenu(CONCISEINFO);
    void signal_LeaveAudioSession();
    void signal_SendCallRequest(int, CLogicGlobalIDArray, CParticipantsArray, LPCTSTR, unsigned short,
                                LOGICSESSIONID);
    void signal_SendAddParticipantsAnnouncement(CLogicGlobalIDArray, CParticipantsArray);
    void signal_SendEndSessionAnnouncement(CLogicGlobalIDArray);
    void signal_SendKickOutCertainUserAnnouncement(LOGICGLOBALID, LOGICGLOBALID);
    void signal_GetCertainUserInfo_byGlobalID(int, LOGICGLOBALID);
    void signal_StartChat(StructFriendInfo);
    void signal_RecordSession(RecordItem);

public slots:
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_OnRecvBusyResponse(LOGICGLOBALID peer, LPTSTR nickname);
    void slot_OnGetAddParticipants(CParticipantsArray participants);
    void slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID by, LOGICGLOBALID kicked);
    void slot_OnGetCertainUserHangup(LOGICGLOBALID peer);
    void slot_DoPrepareForwardOperation(LOGICGLOBALID peer, LPTSTR nickname);
    void slot_DoCallForwardPhoneNumber(QString number);
    void slot_DoNeedForwardPasswd(int kind, LOGICGLOBALID peer);
    void slot_DoNeedManualNumber(LOGICGLOBALID peer);
    void slot_DoEndForwardSession();
    void slot_AudioSessionErrorFollowWork(int error);
    void slot_OnAudioSessionCreated(int result, LPTSTR address, unsigned short port, LOGICSESSIONID id);
    void slot_OnAudioSessionJoined(int result, LOGICSESSIONID id, IAudioSessionCallObject* callObject);
    void slot_OnGetIncomingCall(LPTSTR address, unsigned short port, LOGICSESSIONID id,
                                CParticipantsArray participants);
    void slot_OnGetCertainUserInfoByGlobalID_Session(int flag, int result, StructFriendInfo& info);
    void slot_StartSession(CFriendInfoArray participants);
    void slot_ServiceCenterStartSession(StructFriendInfo centre);
    void slot_DialCertainBtn(int key);
    // Ends any voice session and resets the page for a signed-out client:
    // 0 for the user's own logout and quit, else the error code.
    void slot_Logout(int reason);

private slots:
    void slot_HangupClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool BeginSession(const QString& peers);
    void retranslateUi();

    AudioModuleMgr* m_audio = nullptr;
    EBoxModuleMgr* m_ebox = nullptr;
    VoIPModuleMgr* m_voip = nullptr;
    QLabel* m_stateLabel = nullptr;
    QPushButton* m_hangupBtn = nullptr;
    QString m_peers;
    bool m_inSession = false;
    QList<CFriendInfoArray> m_receivedCalls;
    QList<int> m_receivedKeys;
};
