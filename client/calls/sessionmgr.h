// The voice-session manager: starts sessions with friends and takes incoming
// ones, keeps the participants, asks the communication manager to create,
// join and leave the audio session, sends call requests and announcements as
// peer messages, runs the answer timers and ring sounds, ends the session in
// every way it can end, writes the call record and keeps the missed calls
// ("prompt.ini" in the account folder, and a notice per caller). It owns the
// session window and the audio, e-box and IP-call module managers and hands
// its ISessionMgr to the window and the audio manager. GUI thread only;
// signals of the audio manager that come from other threads are queued here.
#pragma once

#include "client/calls/iforwardstepreceiver.h"
#include "client/calls/isessionmgr.h"
#include "client/shell/recorditem.h"
#include "interfaces/iaudiosessioncallback.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/logicrecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class AudioModuleMgr;
class CustomTimer;
class EBoxModuleMgr;
class FadeInWidget;
class QTimer;
class SessionHall;
class SoundPlayer;
class VoIPModuleMgr;

class SessionMgr : public QWidget, public ISessionMgr, private IForwardStepReceiver
{
    Q_OBJECT
public:
    // Session stages (m_sessionStage).
    static constexpr int StageIdle = 0;
    static constexpr int StageCalling = 1;
    static constexpr int StageRinging = 2;
    static constexpr int StageConnected = 3;
    // Answer time of a callee, ring time of an incoming session.
    static constexpr int kOutgoingAnswerMs = 30000;
    static constexpr int kIncomingRingMs = 20000;
    static constexpr const char* kMissedCallsFile = "prompt.ini";
    // Callers "prompt.ini" keeps, and missed-call notices shown at once.
    static constexpr int kMaxMissedCallers = 50;
    static constexpr int kMaxMissedNotices = 8;

    // Plays a file of the program folder's "sound" folder, looping when
    // asked, in place of whatever plays; an empty name stops every sound.
    using RingPlayer = std::function<void(const QString& file, bool loop)>;

    explicit SessionMgr(QWidget* parent = nullptr);
    ~SessionMgr() override;

    AudioModuleMgr* audioModuleMgr() const { return m_audioMgr; }
    EBoxModuleMgr* eboxModuleMgr() const { return m_eboxMgr; }
    VoIPModuleMgr* voipModuleMgr() const { return m_voipMgr; }
    SessionHall* sessionHall() const { return m_sessionHall; }

    void setRingPlayer(RingPlayer player) { m_ringPlayer = std::move(player); }
    // Tests shorten the answer and ring times.
    void setAnswerTimes(int outgoingMs, int incomingMs);
    // Tests shorten the voice test: the six waits, the first before its
    // first step.
    void setVoiceTestDelays(const QList<int>& delays);
    int voiceTestStep() const { return m_testStep; }

    int sessionStage() const { return m_sessionStage; }
    bool isCaller() const { return m_isCaller != 0; }
    const RecordItem& record() const { return m_record; }
    QList<int> outgoingTimerUnits() const { return m_outgoingTimers.keys(); }
    QList<int> incomingTimerUnits() const { return m_incomingTimers.keys(); }
    FadeInWidget* missedCallNotice(int unitId) const { return m_missedNotices.value(unitId).first; }
    int missedCallCount(int unitId) const { return m_missedNotices.value(unitId).second; }
    int missedNoticeCount() const { return int(m_missedNotices.size()); }

    // ISessionMgr
    int GetParticipantCount() override;
    CParticipantsArray* GetParticipants() override;
    int AddParticipants(const CParticipantsArray& participants) override;
    int CloseSession(int code) override;
    int KickOutParticipant(const LOGICGLOBALID& id) override;
    CONCISEINFO* GetInitiatorInfo() override;
    int AcceptCall() override;
    bool IsParticipant(const LOGICGLOBALID& id) override;
    int GetSessionKind() override;

    // Call record and missed calls.
    int completeRecord();
    void showMissedCallNotice();
    void addMissedCall(const CONCISEINFO& caller, const QString& time);
    void showMissedCalls();

signals:
    void signal_CreateAudioSession();
    void signal_JoinAudioSession(LPCTSTR, unsigned short, LOGICSESSIONID, IAudioSessionCallback*);
    void signal_SendStartForwardVoiceMenu(CONCISEINFO);
    // A forwarding answer typed on a participant's in-call keypad, for the
    // communication manager to send to that participant.
    void signal_SendForwardStep(LOGICGLOBALID, int, QString);
    void signal_StartSession();
    void signal_EndSession();
    void signal_LeaveAudioSession();
    void signal_SendCallRequest(int, CLogicGlobalIDArray, CParticipantsArray, LPCTSTR, unsigned short,
                                LOGICSESSIONID);
    void signal_SendAddParticipantsAnnouncement(CLogicGlobalIDArray, CParticipantsArray);
    void signal_SendEndSessionAnnouncement(CLogicGlobalIDArray);
    void signal_SendKickOutCertainUserAnnouncement(LOGICGLOBALID, LOGICGLOBALID);
    void signal_GetCertainUserInfo_byGlobalID(int, LOGICGLOBALID);
    void signal_StartChat(StructFriendInfo);
    void signal_RefreshAccountBalance();
    void signal_EBoxLoadedOK();
    void signal_StartChatRoom(CParticipantsArray);
    void signal_RecordSession(RecordItem);
    void signal_HighlightRecordItem(RecordItem);
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_RecordingStart();

public slots:
    void slot_StartSession(CFriendInfoArray participants);
    void slot_EndSession(int code);
    void slot_ServiceCenterStartSession(StructFriendInfo centre);
    void slot_AudioSessionErrorFollowWork(int error);
    void slot_DialCertainBtn(int key);
    void slot_OnAudioSessionCreated(int result, LPTSTR address, unsigned short port, LOGICSESSIONID id);
    void slot_OnAudioSessionJoined(int result, LOGICSESSIONID id, IAudioSessionCallObject* callObject);
    void slot_OnGetIncomingCall(LPTSTR address, unsigned short port, LOGICSESSIONID id,
                                CParticipantsArray participants);
    void slot_OnRecvBusyResponse(LOGICGLOBALID peer, LPTSTR text);
    // The sender is the peer the announcement came from: only a member of
    // the session may add people to it.
    void slot_OnGetAddParticipants(LOGICGLOBALID sender, CParticipantsArray participants);
    void slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID sender, LOGICGLOBALID kicked);
    void slot_OnGetCertainUserHangup(LOGICGLOBALID peer);
    void slot_DoPrepareForwardOperation(LOGICGLOBALID peer, LPTSTR text);
    void slot_DoCallForwardPhoneNumber(QString number);
    void slot_DoNeedForwardPasswd(int code, LOGICGLOBALID peer);
    void slot_DoNeedManualNumber(LOGICGLOBALID peer);
    void slot_DoEndForwardSession();
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_Logout(int code);
    void slot_Logout();
    void slot_OnGetCertainUserInfoByGlobalID_Session(int kind, int result, StructFriendInfo& info);
    // The service named a peer, whoever asked: a member or missed caller
    // known by his id alone takes the name.
    void slot_PeerNamed(const StructFriendInfo& info);
    void slot_GetCertainUserInfo_byGlobalID(int kind, LOGICGLOBALID id);
    int OnFriendProfileModified(LOGICGLOBALID id, StructFriendInfo& info);
    int OnCallCertainUserFailed(LOGICGLOBALID id);
    void slot_CertainUserJoinSession(LOGICGLOBALID id);
    void slot_CertainUserLeaveSession(LOGICGLOBALID id);
    void slot_ViewProfile(LOGICGLOBALID id);
    void slot_StartChat(CONCISEINFO participant);
    void slot_StartChatRoom();
    void slot_IncomingTimeout(QVariant unitId);
    void slot_OutGoingTimeout(QVariant unitId);
    void slot_ViewBtnClicked(CONCISEINFO caller);
    // The telephone box (sessionmgrebox.cpp).
    void slot_StartEBoxServer();
    void slot_RecvExternalCall();
    void slot_EBoxVerifyNumber(int tag, QString number);
    void slot_StartAutoForwardCertainFriend(StructFriendInfo person);
    void slot_ForceHangup();
    // The next step of the voice test.
    void slot_recording();
    // The phone call's progress from the IP-call module manager.
    void slot_StartCall();
    void slot_StopVoIPCall();
    void slot_VoIPProcessTip(int code, QString text);

protected:
    void changeEvent(QEvent* event) override;

private:
    // IForwardStepReceiver: the session window's keypad answers.
    void SendForwardStep(const LOGICGLOBALID& peer, int step, const QString& text) override;

    // Session bookkeeping.
    int LocalUnitId() const;
    int ParticipantIndex(int unitId) const;
    void RemoveParticipant(int unitId);
    void ResetSessionState();
    // Takes the one session slot of a signed-in user and clears the window;
    // false, with the already-in-a-session message shown, when it is taken.
    bool BeginSession();
    // A received call rings here and the user has not answered it.
    bool RingsUnanswered() const;
    // The call ends for want of its audio session and the user is told.
    void EndWithoutAudio();
    // Ends the call that rings here unanswered as a missed call: its ring
    // time ran out or it gave the line up to a friend's call.
    void EndUnanswered();
    // The members besides the user whom the session shows: those the
    // user's announcements go to.
    CLogicGlobalIDArray ShownOthers() const;
    // Room for one more member, made when the session is full by the member
    // named longest ago whom it never showed (not one of `keep`), for a
    // member of the call only once that one has had his answer time; false
    // when there is none to give way.
    bool MakeRoom(bool forUser, const QSet<int>& keep = {});
    void StartAnswerTimer(int unitId);
    void StopTimers(int unitId);
    void StopAllTimers();
    void PlayRing(const QString& file, bool loop);
    void StopRing();
    void SendCallRequests();
    void EndLocally();
    void ShowInfo(const QString& text);
    void DeleteMissedNotices();
    FadeInWidget* NoticeFor(const CONCISEINFO& caller, int count, const QString& time);
    QString MissedCallsPath() const;
    void RenameMissedCaller(const StructFriendInfo& info);
    // Writes the records that waited for the service to name this person.
    void RecordNamed(const StructFriendInfo& info);
    // Writes as they are the records that wait for the lookup of `unit`.
    void RecordUnnamed(int unit);
    void retranslateUi();

    // Hooks of the phone-call and e-box paths, which their managers fill in.
    void ConnectPhoneCalls();
    void StartPhoneCall(const CFriendInfoArray& participants);
    void StopPhoneCall();
    void HangUpEBox();
    void PassUserInfoToEBox(int kind, int result, StructFriendInfo& info);
    // The telephone box's signals to their slots (sessionmgrebox.cpp).
    void ConnectEBox();
    // A participant record of a person.
    static CONCISEINFO Concise(const StructFriendInfo& person, int initiator);
    // A member of a call as a peer listed him, named as the friend list or
    // the service knows him.
    CONCISEINFO VouchedMember(const CONCISEINFO& listed);
    // The member with this id as the client knows him (his id alone when
    // it does not), the service asked about him when need be
    // (CurrentUserInfo::FindOrAskPeer); one known by his id alone waits for
    // the answer in m_memberLookups.
    StructFriendInfo AskAboutMember(const LOGICGLOBALID& id);
    // The session shows a member of a received call in it (ConfirmMember).
    void ConfirmMember(const LOGICGLOBALID& id);
    // A record for a session that starts now: outgoing, flag -1.
    void ResetRecord();

    int m_sessionKind = KindUserSession;
    int m_sessionStage = StageIdle;
    int m_eboxAbsent = 1;
    EBoxModuleMgr* m_eboxMgr = nullptr;
    VoIPModuleMgr* m_voipMgr = nullptr;
    AudioModuleMgr* m_audioMgr = nullptr;
    SessionHall* m_sessionHall = nullptr;
    RecordItem m_record;
    CONCISEINFO m_initiator;
    // Who rang for the call that rings now: the sender of its request.
    CONCISEINFO m_caller;
    CParticipantsArray m_participants;
    // The members of a received call whom only its sender named, not shown
    // until the session shows them in it, and who the list said started it.
    // Each with the time he was named (a steady clock, ms).
    QHash<int, qint64> m_unconfirmed;
    // The members the user's side rang (callees, invitees): only they can
    // answer busy.
    QSet<int> m_asked;
    int m_listedHost = 0;
    // The members of received calls asked about and not answered yet, and
    // the records of calls from them that wait for their names.
    QHash<int, LOGICGLOBALID> m_memberLookups;
    // The ids of m_memberLookups in the order they were asked about.
    std::deque<int> m_lookupOrder;
    // Members the session showed in it before anyone listed them (a few).
    QSet<int> m_seenJoined;
    QList<RecordItem> m_unnamedRecords;
    static constexpr int MaxUnnamedRecords = 100;
    struct AudioServer
    {
        WCHAR address[16] = {};
        unsigned short port = 0;
        LOGICSESSIONID session;
    } m_audioServer;
    int m_isCaller = 0;
    QMap<int, CustomTimer*> m_outgoingTimers;
    QMap<int, CustomTimer*> m_incomingTimers;
    QMap<int, QPair<FadeInWidget*, int>> m_missedNotices;
    // The callers of m_missedNotices, the one told longest ago first.
    QList<int> m_noticeOrder;
    QString m_textQueryFailed;
    QString m_textExternalPhone;
    QString m_textBusy;
    QString m_textOffline;
    QString m_textYouHave;
    QString m_textMissedCall;
    QString m_textAlreadyInSession;
    QString m_textJoinFailed;
    QTimer* m_testTimer = nullptr;
    int m_testStep = -1;
    QList<int> m_voiceTestDelays;
    // Whether an e-box forwarding step runs (cleared by every end).
    bool m_eboxForwarding = false;
    // A member of the audio session has been heard from (no ring-back then).
    bool m_memberJoined = false;
    // The ring time ran out: the session closes as a missed call.
    bool m_closingUnanswered = false;

    std::unique_ptr<SoundPlayer> m_soundPlayer;
    RingPlayer m_ringPlayer;
    int m_outgoingAnswerMs = kOutgoingAnswerMs;
    int m_incomingRingMs = kIncomingRingMs;
};
