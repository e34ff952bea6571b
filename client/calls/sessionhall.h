// The session window: one row per participant, accept and decline, invite
// more people, the call duration, a red tip line, and for calls to a
// telephone number a DTMF keypad and a help text with two call-back links;
// a button opens the audio panel (mute, volumes, capture and playback
// device). The window holds no session logic: the session manager calls its
// operations as the session goes on, and the window calls back through the
// borrowed ISessionMgr for what the user does. Rows are keyed by unit id; a
// row taken out is disconnected at once and deleted when control returns to
// the event loop, so nothing reaches or uses it again. GUI thread; the
// session manager owns the window.
#pragma once

#include "interfaces/logicrecords.h"

#include <QElapsedTimer>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AbstractBtn;
class IForwardStepReceiver;
class ISessionMgr;
class InvitationWidget;
class MiniDialPanel;
class OsdButton;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QSlider;
class QStyle;
class QVBoxLayout;
class SessionParticipant;
class SessionTimer;

class SessionHall : public QWidget
{
    Q_OBJECT
public:
    using SoundPlayer = std::function<void(const QString&)>;

    explicit SessionHall(QWidget* parent = nullptr);
    ~SessionHall() override;

    int SetSessionMgr(ISessionMgr* mgr);
    // Where the in-call keypads' forwarding steps go; none drops them.
    void SetStepReceiver(IForwardStepReceiver* receiver) { m_stepReceiver = receiver; }
    // Key tones of the rows' in-call keypads.
    void setSoundPlayer(SoundPlayer player);

    int Reset();
    int EndSession();
    int ShowOutgoingSession(const CParticipantsArray& participants);
    int ShowIncomingSession(const CParticipantsArray& participants);
    // The incoming call now shown took the place of another that rang
    // here: a press on Answer or Decline sooner than this after it was
    // aimed at the call before, and does nothing.
    static constexpr int ReplacedCallPressGuardMs = 500;
    void GuardReplacedCall();
    int AcceptSession();
    int ShowServiceCenterSession();
    int ShowExternalCall(const CONCISEINFO& caller);
    int ShowAutoForward(const CONCISEINFO& target);
    int SetParticipantRinging(const LOGICGLOBALID& id);
    int SetParticipantJoined(const LOGICGLOBALID& id);
    int RemoveParticipant(const LOGICGLOBALID& id);
    int AddPeerParticipants(const CParticipantsArray& participants);
    int UpdateParticipantInfo(const LOGICGLOBALID& id, const StructFriendInfo& info);
    int OnParticipantTimeout(int unitId);
    int StartDurationTimer();
    int ShowCallTip(int code, const QString& text);
    int PrepareForwardPanel(const LOGICGLOBALID& id, const QString& text);
    int AskForwardPassword(int code, const LOGICGLOBALID& id);
    int AskManualNumber(const LOGICGLOBALID& id);
    int SetTipText(const QString& text);

    // Keypad and audio panel.
    void SetKeypadVisible(bool visible);
    void PressDialKey(int key);
    void FillAudioDevices();
    void LoadAudioSettings();

    // What a test or the demo looks at.
    SessionParticipant* row(int unitId) const { return m_rows.value(unitId); }
    QList<SessionParticipant*> rowsInOrder() const;
    int forwardPanelCount() const { return int(m_forwardPanels.size()); }
    SessionTimer* durationTimer() const { return m_timer; }
    InvitationWidget* invitationWidget() const { return m_invitation; }
    OsdButton* inviteButton() const { return m_inviteBtn; }
    OsdButton* groupChatButton() const { return m_groupChatBtn; }
    AbstractBtn* acceptButton() const { return m_acceptBtn; }
    AbstractBtn* declineButton() const { return m_declineBtn; }
    AbstractBtn* audioPanelButton() const { return m_audioBtn; }
    AbstractBtn* keyButton(int value) const;
    AbstractBtn* micButton() const { return m_micBtn; }
    AbstractBtn* speakerButton() const { return m_speakerBtn; }
    QLabel* tipLabel() const { return m_tipLabel; }
    QLabel* helpLabel() const { return m_helpLabel; }
    QLineEdit* dtmfDisplay() const { return m_dtmfDisplay; }
    QGroupBox* audioPanel() const { return m_audioPanel; }
    QComboBox* micList() const { return m_micList; }
    QComboBox* speakerList() const { return m_speakerList; }
    QSlider* micSlider() const { return m_micSlider; }
    QSlider* speakerSlider() const { return m_speakerSlider; }
    bool micMuted() const { return m_micMuted; }
    bool speakerMuted() const { return m_speakerMuted; }
    // The two call-back addresses (page ids 16 and 17) as the help text
    // links them, their query values percent-encoded.
    static QString CallBackUrl(const QString& webBase, const QString& account, const QString& password, int pageId);

    void retranslateUi();

signals:
    void signal_ViewProfile(LOGICGLOBALID id);
    void signal_StartChat(CONCISEINFO info);
    void signal_StartChatRoom();
    void signal_GetCertainUserInfo_byGlobalID(int kind, LOGICGLOBALID id);
    void signal_DialBtn(int key);

public slots:
    void slot_DialAction(int key);
    void slot_StepOperation(MiniDialPanel* panel, const LOGICGLOBALID& peer, int step, QString text);
    void slot_AddUserToSession();
    void slot_StartChatRoom();
    void slot_AddSessionParticipants(const CParticipantsArray& participants);
    void slot_AcceptBtnClicked(QMouseEvent* event);
    void slot_DeclineBtnClicked(QMouseEvent* event);
    void slot_AudioSettingsClicked(QMouseEvent* event);
    void slot_Press_1(QMouseEvent* event);
    void slot_Press_2(QMouseEvent* event);
    void slot_Press_3(QMouseEvent* event);
    void slot_Press_4(QMouseEvent* event);
    void slot_Press_5(QMouseEvent* event);
    void slot_Press_6(QMouseEvent* event);
    void slot_Press_7(QMouseEvent* event);
    void slot_Press_8(QMouseEvent* event);
    void slot_Press_9(QMouseEvent* event);
    void slot_Press_0(QMouseEvent* event);
    void slot_Press_star(QMouseEvent* event);
    void slot_Press_well(QMouseEvent* event);
    void slot_MicMute(QMouseEvent* event);
    void slot_SpeakerMute(QMouseEvent* event);
    void slot_MicVolumeChange(int value);
    void slot_SpeakerVolumeChanged(int value);
    void slot_ChangeWaveInDevice(int index);
    void slot_ChangeWaveOutDevice(int index);
    void slot_viewProfile(const LOGICGLOBALID& id);
    void slot_startChat(const CONCISEINFO& info);
    void slot_hangUp(SessionParticipant* row, const CONCISEINFO& info);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct AudioControl;

    SessionParticipant* AddParticipantRow(const CONCISEINFO& info);
    void AddParticipantRows(const CParticipantsArray& participants);
    void DeleteRow(int unitId);
    void DeleteAllRows();
    void ShowAcceptAndDecline();
    void ShowDeclineOnly();
    void LayOutAcceptRow(bool both);
    void HangUpWhole();
    // Whether the left-button release on accept or decline acts: not when
    // its press was made on a call the window no longer shows.
    bool ReleaseActs(const QMouseEvent* event);
    void BuildAudioPanel();
    void BuildKeypad(QVBoxLayout* block);
    void ToggleMute(AudioControl& control);
    void MoveVolume(AudioControl& control, int value);
    void SetMutedLook(AbstractBtn* button, const QString& stem, bool muted);
    QString AccountKey(const char* key) const;
    int StoredInt(const char* key, int fallback) const;
    static int LocalUnitId();

    ISessionMgr* m_sessionMgr = nullptr;
    IForwardStepReceiver* m_stepReceiver = nullptr;
    OsdButton* m_inviteBtn = nullptr;
    OsdButton* m_groupChatBtn = nullptr;
    AbstractBtn* m_acceptBtn = nullptr;
    AbstractBtn* m_declineBtn = nullptr;
    QLabel* m_durationCaption = nullptr;
    QLabel* m_tipLabel = nullptr;
    AbstractBtn* m_audioBtn = nullptr;
    SessionTimer* m_timer = nullptr;
    InvitationWidget* m_invitation = nullptr;
    QLabel* m_helpLabel = nullptr;
    QLineEdit* m_dtmfDisplay = nullptr;
    AbstractBtn* m_keys[12] = {};
    QGroupBox* m_audioPanel = nullptr;
    AbstractBtn* m_micBtn = nullptr;
    QComboBox* m_micList = nullptr;
    QSlider* m_micSlider = nullptr;
    AbstractBtn* m_speakerBtn = nullptr;
    QComboBox* m_speakerList = nullptr;
    QSlider* m_speakerSlider = nullptr;
    std::unique_ptr<QStyle> m_sliderStyle;
    QVBoxLayout* m_participantList = nullptr;
    QHBoxLayout* m_acceptRow = nullptr;
    QMap<int, SessionParticipant*> m_rows;
    QMap<int, MiniDialPanel*> m_forwardPanels;
    bool m_micMuted = false;
    bool m_speakerMuted = false;
    int m_savedMicVolume = 0;
    int m_savedSpeakerVolume = 0;
    SoundPlayer m_soundPlayer;
    // Counts each change of the call the window shows (a reset, a new
    // incoming call); a press on accept or decline keeps the count it was
    // made under.
    quint64 m_shownCall = 0;
    quint64 m_pressedOnCall = 0;
    bool m_callButtonPressed = false;
    bool m_releaseOnGoneCall = false;
    // A press the user cannot have meant for what it lands on: sooner after
    // a call took another's place than anybody sees the new caller, or on
    // Decline as the second click of a double click on Answer (Decline
    // takes Answer's place once the call is answered).
    bool m_pressTooSoon = false;
    QElapsedTimer m_callReplaced;
    QElapsedTimer m_acceptPressed;
};
