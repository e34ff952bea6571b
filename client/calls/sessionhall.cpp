/*
 * Shows one call inside the main window: a row for each participant, the answer and decline
 * buttons, a keypad, the call timer and an audio panel. The int-returning operations change what
 * is shown, while clicks travel the other way, through slots to the session manager, the step
 * receiver or a signal. The map m_rows, keyed by unit id, decides who counts as shown, and
 * m_forwardPanels borrows keypads owned by those rows, so rows must be made with AddParticipantRow
 * and dropped with DeleteRow. The counter m_shownCall ties a button press to the call it was made
 * on. Volumes and device choices are kept in the global settings under keys of the current
 * account.
 */
#include "client/calls/sessionhall.h"

#include "client/calls/iforwardstepreceiver.h"
#include "client/calls/invitationwidget.h"
#include "client/calls/iphonebook.h"
#include "client/calls/isessionmgr.h"
#include "client/calls/minidialpanel.h"
#include "client/calls/padkey.h"
#include "client/calls/sessionparticipant.h"
#include "client/calls/sessiontimer.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/separator.h"
#include "interfaces/reservedunitids.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

using reservedunitids::PHONE_NUMBER_UNIT_ID;

// The shared state must have this value before slot_AddSessionParticipants lets anybody be added.
constexpr int InSessionState = 3;
// Serves microphone and speaker alike when no volume is stored or the stored one is not a number.
constexpr int DefaultVolume = 60;
// These page numbers end up as the id parameter of the two links in the help text, id=16 for the
// website link and id=17 for the telephone link.
constexpr int WebCallBackPage = 16;
constexpr int PhoneCallBackPage = 17;

// Names carry their extension: "invite.png" becomes ":/MainFrame/Resources/invite.png".
QString Picture(const QString& name)
{
    return QStringLiteral(":/MainFrame/Resources/") + name;
}

AbstractBtn* PictureButton(QWidget* parent, const QString& normal, const QString& hover, const QString& press)
{
    auto* button = new AbstractBtn(parent);
    button->SetNormalPixmap(Picture(normal));
    button->SetHoverPixmap(Picture(hover));
    button->SetPressPixmap(Picture(press));
    return button;
}

// The fixed size is taken from the size hint, so it has to be set after the icon and its size.
OsdButton* IconButton(QWidget* parent, const QString& name)
{
    auto* button = new OsdButton(parent);
    button->setIcon(QIcon(Picture(name)));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(button->sizeHint());
    return button;
}

// For a press or release, button() names the button that caused the event, not those still held
// down. A null event counts as no left button.
bool LeftButton(const QMouseEvent* event)
{
    return event && event->button() == Qt::LeftButton;
}

// The row has no parent yet; the layout it is added to takes ownership.
QHBoxLayout* Row()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// Both the type and the id must be the reserved value. Since rows are keyed by unit id alone, at
// most one telephone row can be in m_rows at a time.
bool IsTelephone(const LOGICGLOBALID& id)
{
    return id.nUnitType == PHONE_NUMBER_UNIT_ID && id.nUnitID == PHONE_NUMBER_UNIT_ID;
}

} // namespace

// Gathers what differs between microphone and speaker, so that ToggleMute and MoveVolume serve
// both. The references muted and saved point at members of the hall, so changes outlive the
// short-lived struct; stem is the common start of the button's picture names.
struct SessionHall::AudioControl
{
    QSlider* slider;
    AbstractBtn* button;
    const char* stem;
    bool& muted;
    int& saved;
    const char* key;
    void (SoundModule::*setVolume)(int);
};

// The widgets are made first and then laid out from top to bottom. The texts come last, because
// retranslateUi writes to widgets made here and in BuildAudioPanel.
SessionHall::SessionHall(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);

    m_inviteBtn = IconButton(this, QStringLiteral("invite.png"));
    connect(m_inviteBtn, &QToolButton::clicked, this, &SessionHall::slot_AddUserToSession);
    m_groupChatBtn = IconButton(this, QStringLiteral("chatroom.png"));
    connect(m_groupChatBtn, &QToolButton::clicked, this, &SessionHall::slot_StartChatRoom);
    m_groupChatBtn->hide();
    m_acceptBtn = PictureButton(this, QStringLiteral("accept_normal.png"), QStringLiteral("accept_hover.png"),
                                QStringLiteral("accept_press.png"));
    connect(m_acceptBtn, &AbstractBtn::MouseReleased, this, &SessionHall::slot_AcceptBtnClicked);
    // The filter sees a press and its release before the button does, which lets the hall judge
    // the release before the button's slot runs.
    m_acceptBtn->installEventFilter(this);
    m_declineBtn = PictureButton(this, QStringLiteral("decline_normal.png"), QStringLiteral("decline_hover.png"),
                                 QStringLiteral("decline_press.png"));
    connect(m_declineBtn, &AbstractBtn::MouseReleased, this, &SessionHall::slot_DeclineBtnClicked);
    m_declineBtn->installEventFilter(this);
    m_durationCaption = new QLabel(this);
    m_tipLabel = new QLabel(this);
    m_tipLabel->setWordWrap(true);
    m_tipLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));
    m_tipLabel->hide();
    m_audioBtn = PictureButton(this, QStringLiteral("audiosettings_norm.png"), QStringLiteral("audiosettings_hover.png"),
                               QStringLiteral("audiosettings_pressed.png"));
    connect(m_audioBtn, &AbstractBtn::MouseReleased, this, &SessionHall::slot_AudioSettingsClicked);
    m_timer = new SessionTimer(this);
    m_timer->setMinimumWidth(100);
    // Made without a parent, so it is a window of its own and the destructor has to delete it.
    m_invitation = new InvitationWidget(nullptr);
    connect(m_invitation, &InvitationWidget::signal_AddSessionParticipants, this,
            &SessionHall::slot_AddSessionParticipants);
    m_helpLabel = new QLabel(this);
    m_helpLabel->setWordWrap(true);
    m_helpLabel->setTextFormat(Qt::RichText);
    // The call-back links open through the web page opener, which tells the
    // user when the service has named no web site.
    m_helpLabel->setOpenExternalLinks(false);
    connect(m_helpLabel, &QLabel::linkActivated, this,
            [](const QString& link) { WebPageOpener::Open(QUrl(link, QUrl::StrictMode)); });
    m_helpLabel->hide();
    m_dtmfDisplay = new QLineEdit(this);
    m_dtmfDisplay->setReadOnly(true);
    m_dtmfDisplay->setAlignment(Qt::AlignCenter);
    m_dtmfDisplay->setStyleSheet(
        QStringLiteral("QLineEdit {border: 1px solid transparent;background: transparent;}"
                       "QTextEdit {border: 1px solid transparent;background: transparent;}"));
    // Must run before the layout is filled, which adds m_audioPanel.
    BuildAudioPanel();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Separator(this));
    layout->addSpacing(10);
    auto* top = Row();
    top->addWidget(m_inviteBtn);
    top->addWidget(m_tipLabel);
    top->addWidget(m_groupChatBtn);
    top->addStretch();
    layout->addLayout(top);
    auto* help = Row();
    help->addStretch();
    help->addWidget(m_helpLabel);
    help->addStretch();
    layout->addLayout(help);
    layout->addStretch();
    // Holds the participant rows and nothing else; it is kept as a member because rows come and go
    // during a call.
    m_participantList = new QVBoxLayout;
    m_participantList->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_participantList);
    layout->addStretch();
    // Kept as a member because LayOutAcceptRow empties and refills it whenever the choice of
    // buttons changes.
    m_acceptRow = Row();
    layout->addLayout(m_acceptRow);
    LayOutAcceptRow(true);
    layout->addStretch();
    auto* keypadBlock = new QVBoxLayout;
    BuildKeypad(keypadBlock);
    auto* keypadRow = Row();
    keypadRow->addStretch();
    keypadRow->addLayout(keypadBlock);
    keypadRow->addStretch();
    layout->addLayout(keypadRow);
    layout->addStretch();
    auto* duration = Row();
    duration->addStretch();
    duration->addWidget(m_durationCaption);
    duration->addSpacing(10);
    duration->addWidget(m_timer);
    duration->addStretch();
    layout->addLayout(duration);
    layout->addWidget(m_audioPanel);
    auto* audio = Row();
    audio->addStretch();
    audio->addWidget(m_audioBtn);
    layout->addLayout(audio);
    layout->addSpacing(10);
    layout->addWidget(new Separator(this));

    retranslateUi();
}

// DeleteRow disconnects and hides each row before putting off its deletion, so a row cannot call
// back into a hall that is being destroyed.
SessionHall::~SessionHall()
{
    // The rows' keypads are top-level windows: deleted with the rows.
    DeleteAllRows();
    delete m_invitation;
}

// The panel starts hidden with empty device lists; slot_AudioSettingsClicked fills them and loads
// the stored values on each left click.
void SessionHall::BuildAudioPanel()
{
    m_audioPanel = new QGroupBox(this);
    m_micBtn = PictureButton(m_audioPanel, QStringLiteral("mini_mic.png"), QStringLiteral("mini_mic_hover.png"),
                             QStringLiteral("mini_mic_press.png"));
    m_speakerBtn = PictureButton(m_audioPanel, QStringLiteral("mini_audio.png"), QStringLiteral("mini_audio_hover.png"),
                                 QStringLiteral("mini_audio_press.png"));
    m_micList = new QComboBox(m_audioPanel);
    m_speakerList = new QComboBox(m_audioPanel);
    m_micSlider = new QSlider(Qt::Horizontal, m_audioPanel);
    m_speakerSlider = new QSlider(Qt::Horizontal, m_audioPanel);
    // The factory returns null for a style it does not know, and the sliders then keep the default
    // look. QWidget::setStyle takes no ownership, so m_sliderStyle has to hold the style while the
    // sliders use it.
    m_sliderStyle.reset(QStyleFactory::create(QStringLiteral("Fusion")));
    if (m_sliderStyle) {
        m_micSlider->setStyle(m_sliderStyle.get());
        m_speakerSlider->setStyle(m_sliderStyle.get());
    }
    connect(m_micBtn, &AbstractBtn::MouseReleased, this, &SessionHall::slot_MicMute);
    connect(m_speakerBtn, &AbstractBtn::MouseReleased, this, &SessionHall::slot_SpeakerMute);
    // This signal also reports changes made by code, which is why the methods that refill or
    // preselect the lists block it. The same holds for the speaker list.
    connect(m_micList, &QComboBox::currentIndexChanged, this, &SessionHall::slot_ChangeWaveInDevice);
    connect(m_speakerList, &QComboBox::currentIndexChanged, this, &SessionHall::slot_ChangeWaveOutDevice);
    // sliderMoved comes from dragging and not from setValue. Loading the settings or muting can
    // therefore set the slider without passing through MoveVolume and overwriting the stored
    // volume.
    connect(m_micSlider, &QSlider::sliderMoved, this, &SessionHall::slot_MicVolumeChange);
    connect(m_speakerSlider, &QSlider::sliderMoved, this, &SessionHall::slot_SpeakerVolumeChanged);
    auto* grid = new QGridLayout(m_audioPanel);
    grid->addWidget(m_micBtn, 0, 0);
    grid->addWidget(m_micList, 0, 1);
    grid->addWidget(m_micSlider, 1, 1);
    grid->addWidget(m_speakerBtn, 2, 0);
    grid->addWidget(m_speakerList, 2, 1);
    grid->addWidget(m_speakerSlider, 3, 1);
    m_audioPanel->hide();
}

// Builds the twelve keys hidden, three to a line, with the digit display above them.
// SetKeypadVisible shows them when they are wanted.
void SessionHall::BuildKeypad(QVBoxLayout* block)
{
    using Slot = void (SessionHall::*)(QMouseEvent*);
    // The order must match kSessionPadKeys: a key's pictures and object name come from that table
    // but its action from this array, both by the same index.
    const Slot pressSlots[12] = {&SessionHall::slot_Press_1, &SessionHall::slot_Press_2, &SessionHall::slot_Press_3,
                            &SessionHall::slot_Press_4, &SessionHall::slot_Press_5, &SessionHall::slot_Press_6,
                            &SessionHall::slot_Press_7, &SessionHall::slot_Press_8, &SessionHall::slot_Press_9,
                            &SessionHall::slot_Press_star, &SessionHall::slot_Press_0, &SessionHall::slot_Press_well};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    for (int i = 0; i < 12; ++i) {
        const QString stem = QStringLiteral("phonekeys/") + QLatin1String(kSessionPadKeys[i].stem);
        m_keys[i] = PictureButton(this, stem + QStringLiteral("_normal.png"), stem + QStringLiteral("_hover.png"),
                                  stem + QStringLiteral("_press.png"));
        m_keys[i]->setFixedHeight(22);
        m_keys[i]->setMouseTracking(true);
        m_keys[i]->setObjectName(QStringLiteral("key_") + QLatin1String(kSessionPadKeys[i].stem));
        m_keys[i]->hide();
        connect(m_keys[i], &AbstractBtn::MouseReleased, this, pressSlots[i]);
        grid->addWidget(m_keys[i], i / 3, i % 3);
    }
    block->addWidget(m_dtmfDisplay);
    block->addLayout(grid);
}

// The manager is borrowed and may be null; the methods here test the pointer before using it.
int SessionHall::SetSessionMgr(ISessionMgr* mgr)
{
    m_sessionMgr = mgr;
    return 0;
}

// Rows already shown get the player here and later ones get it from AddParticipantRow, so it may
// be set before or during a call.
void SessionHall::setSoundPlayer(SoundPlayer player)
{
    m_soundPlayer = std::move(player);
    for (SessionParticipant* r : std::as_const(m_rows))
        r->GetMiniDialPanel()->setSoundPlayer(m_soundPlayer);
}

// Lets the row methods leave the user out of the list. A current user must exist.
int SessionHall::LocalUnitId()
{
    return Pentagon::GetCurrentUser()->GetGlobalId()->nUnitID;
}

// Reads the layout instead of m_rows, because the layout keeps the order in which rows were added.
// Items that hold no participant row are skipped.
QList<SessionParticipant*> SessionHall::rowsInOrder() const
{
    QList<SessionParticipant*> rows;
    for (int i = 0; i < m_participantList->count(); ++i) {
        if (auto* r = qobject_cast<SessionParticipant*>(m_participantList->itemAt(i)->widget()))
            rows << r;
    }
    return rows;
}

// Searches by value because value and position differ: digit 1 belongs to the first key, while 0
// sits between star and pound. An unknown value gives null.
AbstractBtn* SessionHall::keyButton(int value) const
{
    for (int i = 0; i < 12; ++i) {
        if (kSessionPadKeys[i].value == value)
            return m_keys[i];
    }
    return nullptr;
}

// ---- rows ----

SessionParticipant* SessionHall::AddParticipantRow(const CONCISEINFO& info)
{
    // The unit must not be in m_rows yet: a second insert would replace the map entry and leave
    // the older row on screen with nothing pointing to it. Callers check the map or clear all rows
    // first.
    auto* r = new SessionParticipant(this, info);
    connect(r, &SessionParticipant::signal_hangUp, this, &SessionHall::slot_hangUp);
    connect(r, &SessionParticipant::signal_viewProfile, this, &SessionHall::slot_viewProfile);
    connect(r, &SessionParticipant::signal_startChat, this, &SessionHall::slot_startChat);
    connect(r, &SessionParticipant::signal_StepOperation, this, &SessionHall::slot_StepOperation);
    r->GetMiniDialPanel()->setSoundPlayer(m_soundPlayer);
    m_participantList->addWidget(r);
    m_rows.insert(info.globalID.nUnitID, r);
    return r;
}

// Leaves out the user and anybody already shown. Each new row enters m_rows at once, so repeats
// within the array are caught too: with the user as unit 7, the units 7, 9, 9 give one row, for 9.
void SessionHall::AddParticipantRows(const CParticipantsArray& participants)
{
    const int self = LocalUnitId();
    for (const CONCISEINFO& info : participants) {
        const int unit = info.globalID.nUnitID;
        if (unit != self && !m_rows.contains(unit))
            AddParticipantRow(info);
    }
}

// Does nothing harmful for an unknown unit, as take then yields null. The entries in both maps go
// first, so the participant no longer counts as shown while the widget is still waiting to be
// deleted.
void SessionHall::DeleteRow(int unitId)
{
    SessionParticipant* r = m_rows.take(unitId);
    // The stored panel belongs to the row; left here, the pointer would outlive it.
    m_forwardPanels.remove(unitId);
    if (!r)
        return;
    // Nothing the row or its keypad still sends reaches the window, and its
    // keypad leaves the screen now, not when the row is destroyed.
    disconnect(r, nullptr, this, nullptr);
    r->GetMiniDialPanel()->hide();
    m_participantList->removeWidget(r);
    r->hide();
    // Deletion waits for the event loop because slot_hangUp can get here from a signal of this
    // very row, which must survive until its own code has returned.
    r->deleteLater();
}

void SessionHall::DeleteAllRows()
{
    // Works on a copy of the keys, since DeleteRow changes m_rows on each pass.
    const QList<int> units = m_rows.keys();
    for (int unit : units)
        DeleteRow(unit);
    m_forwardPanels.clear();
}

// ---- accept row ----

void SessionHall::LayOutAcceptRow(bool both)
{
    // Deleting a taken item leaves its widget alone.
    while (QLayoutItem* item = m_acceptRow->takeAt(0))
        delete item;
    // The stretches on both sides keep the buttons centred, either Answer and Decline 40 pixels
    // apart or Decline alone.
    m_acceptRow->addStretch();
    if (both) {
        m_acceptRow->addWidget(m_acceptBtn);
        m_acceptRow->addSpacing(40);
    }
    m_acceptRow->addWidget(m_declineBtn);
    m_acceptRow->addStretch();
    // Taking a widget out of a layout does not hide it, so Answer has to be hidden separately.
    m_acceptBtn->setVisible(both);
}

void SessionHall::ShowAcceptAndDecline()
{
    LayOutAcceptRow(true);
}

// For calls with nothing to answer here, such as outgoing or already accepted ones. Decline then
// serves as the hang-up button for the whole call.
void SessionHall::ShowDeclineOnly()
{
    LayOutAcceptRow(false);
}

// ---- operations of the session manager ----

int SessionHall::Reset()
{
    // A press still held down belongs to the old number and its release is ignored. If the press
    // was made on call 4, the count is now 5 and eventFilter sees the difference.
    ++m_shownCall;
    DeleteAllRows();
    m_inviteBtn->show();
    m_tipLabel->hide();
    SetKeypadVisible(false);
    m_dtmfDisplay->clear();
    m_helpLabel->hide();
    ShowAcceptAndDecline();
    m_audioPanel->hide();
    m_timer->ResetTimer();
    // Besides the texts, this rebuilds the call-back links from the data of the current user.
    retranslateUi();
    return 0;
}

// Changes the display only; the manager is not told. HangUpWhole does both.
int SessionHall::EndSession()
{
    m_timer->StopTimer();
    return Reset();
}

int SessionHall::ShowOutgoingSession(const CParticipantsArray& participants)
{
    // A phone call gets the keypad and the call-back advice and loses the ways to invite people.
    // Other kinds leave these widgets as they are, and Reset is what puts the keypad and the
    // advice away again.
    if (m_sessionMgr && m_sessionMgr->GetSessionKind() == ISessionMgr::KindPhoneCall) {
        SetKeypadVisible(true);
        m_helpLabel->show();
        m_inviteBtn->hide();
        m_tipLabel->hide();
        m_groupChatBtn->hide();
    }
    DeleteAllRows();
    AddParticipantRows(participants);
    ShowDeclineOnly();
    return 0;
}

// Starts the clock that makes eventFilter ignore presses for ReplacedCallPressGuardMs.
// ShowIncomingSession stops this clock, so for a new caller it must be called after that method,
// not before.
void SessionHall::GuardReplacedCall()
{
    m_callReplaced.start();
}

// Shows the initiator first, then the other participants, without their hang-up buttons and in the
// incoming state. The new call number makes a press begun on the earlier call ineffective.
int SessionHall::ShowIncomingSession(const CParticipantsArray& participants)
{
    ++m_shownCall;
    // Both clocks measured presses on the earlier call and must not block a click on this one.
    m_callReplaced.invalidate();
    m_acceptPressed.invalidate();
    m_inviteBtn->hide();
    DeleteAllRows();
    CONCISEINFO initiator;
    if (m_sessionMgr && m_sessionMgr->GetInitiatorInfo())
        initiator = *m_sessionMgr->GetInitiatorInfo();
    const int initiatorUnit = initiator.globalID.nUnitID;
    // Unit id 0 means that no initiator is known. There is then no initiator row, and names are
    // looked up in the phone book below.
    if (initiatorUnit != 0) {
        SessionParticipant* r = AddParticipantRow(initiator);
        r->SetHangupDisabled(true);
        r->SetState(SessionParticipant::StateIncoming);
    } else {
        m_tipLabel->hide();
        m_groupChatBtn->hide();
    }
    const int self = LocalUnitId();
    IPhoneBook* book = Pentagon::GetCurrentUser()->GetPhoneBook();
    // Taken by value because the nickname may be replaced in the copy; the caller's array stays as
    // it was.
    for (CONCISEINFO info : participants) {
        const int unit = info.globalID.nUnitID;
        if (unit == self || unit == initiatorUnit || m_rows.contains(unit))
            continue;
        // Without an initiator the login id is looked up as a phone number. A name found in the
        // book replaces the nickname, and an empty answer keeps the one delivered.
        if (initiatorUnit == 0 && book) {
            const QString name = book->GetCertainNumberName(platform::FromWide(info.szLoginID, LOGIN_ID_LEN));
            if (!name.isEmpty())
                platform::ToWide(name, info.szNickName);
        }
        SessionParticipant* r = AddParticipantRow(info);
        r->SetHangupDisabled(true);
        r->SetState(SessionParticipant::StateIncoming);
    }
    ShowAcceptAndDecline();
    return 0;
}

// Members without a row are passed over. AcceptCall comes last, so anything it changes in this
// window is applied on top of the ringing state and the lone Decline button rather than being
// overwritten by them.
int SessionHall::AcceptSession()
{
    if (m_sessionMgr) {
        if (const CParticipantsArray* members = m_sessionMgr->GetParticipants()) {
            for (const CONCISEINFO& member : *members) {
                if (SessionParticipant* r = m_rows.value(member.globalID.nUnitID))
                    r->SetState(SessionParticipant::StateRinging);
            }
        }
    }
    ShowDeclineOnly();
    if (m_sessionMgr)
        m_sessionMgr->AcceptCall();
    return 0;
}

// Makes no rows: it moves those already shown through ringing to joined and starts the timer at
// once. The tip appears with the text last given to SetTipText.
int SessionHall::ShowServiceCenterSession()
{
    m_inviteBtn->hide();
    m_tipLabel->show();
    if (m_sessionMgr) {
        if (const CParticipantsArray* members = m_sessionMgr->GetParticipants()) {
            for (const CONCISEINFO& member : *members) {
                if (SessionParticipant* r = m_rows.value(member.globalID.nUnitID)) {
                    r->SetState(SessionParticipant::StateRinging);
                    r->SetState(SessionParticipant::StateJoined);
                }
            }
        }
    }
    ShowDeclineOnly();
    m_timer->StartTimer();
    return 0;
}

// Clearing the rows first meets AddParticipantRow's demand that the unit is not shown yet.
int SessionHall::ShowExternalCall(const CONCISEINFO& caller)
{
    DeleteAllRows();
    AddParticipantRow(caller)->SetState(SessionParticipant::StateIncoming);
    m_inviteBtn->hide();
    m_tipLabel->hide();
    m_groupChatBtn->hide();
    ShowDeclineOnly();
    return 0;
}

// Keeps the rows already there and adds the target beside them, unless it is shown already or is
// the user. The telephone row is marked as forwarding and the target as ringing; if the target is
// itself the telephone row, ringing is set last and stays.
int SessionHall::ShowAutoForward(const CONCISEINFO& target)
{
    CParticipantsArray one;
    one.Add(target);
    AddParticipantRows(one);
    if (SessionParticipant* phone = m_rows.value(PHONE_NUMBER_UNIT_ID))
        phone->SetState(SessionParticipant::StateForwarding);
    if (SessionParticipant* friendRow = m_rows.value(target.globalID.nUnitID))
        friendRow->SetState(SessionParticipant::StateRinging);
    return 0;
}

// An unknown participant is passed over and still gives 0, whereas SetParticipantJoined and
// RemoveParticipant answer -1.
int SessionHall::SetParticipantRinging(const LOGICGLOBALID& id)
{
    if (SessionParticipant* r = m_rows.value(id.nUnitID))
        r->SetState(SessionParticipant::StateRinging);
    return 0;
}

// The first to join starts the call timer. Later ones do not restart it, as StartDurationTimer
// checks whether it is running.
int SessionHall::SetParticipantJoined(const LOGICGLOBALID& id)
{
    SessionParticipant* r = m_rows.value(id.nUnitID);
    if (!r)
        return -1;
    r->SetState(SessionParticipant::StateJoined);
    StartDurationTimer();
    return 0;
}

// Takes away the row without telling the manager, even when it is the last one. A hang-up by the
// user goes through slot_hangUp instead.
int SessionHall::RemoveParticipant(const LOGICGLOBALID& id)
{
    if (!m_rows.contains(id.nUnitID))
        return -1;
    DeleteRow(id.nUnitID);
    return 0;
}

// Somebody already shown keeps the row and its state; newcomers start as incoming with hang-up
// disabled.
int SessionHall::AddPeerParticipants(const CParticipantsArray& participants)
{
    for (const CONCISEINFO& info : participants) {
        if (m_rows.contains(info.globalID.nUnitID))
            continue;
        SessionParticipant* r = AddParticipantRow(info);
        r->SetHangupDisabled(true);
        r->SetState(SessionParticipant::StateIncoming);
    }
    return 0;
}

// Translates a friend record into the form the row understands. The texts pass through QString
// with the length of their source fields as the limit.
int SessionHall::UpdateParticipantInfo(const LOGICGLOBALID& id, const StructFriendInfo& info)
{
    SessionParticipant* r = m_rows.value(id.nUnitID);
    if (!r)
        return -1;
    CONCISEINFO record;
    platform::ToWide(platform::FromWide(info.szLoginID, LOGIN_ID_LEN), record.szLoginID);
    platform::ToWide(platform::FromWide(info.szNickName, NICKNAME_LEN), record.szNickName);
    record.nPictureIndex = info.nPictureIndex;
    const CONCISEINFO* initiator = m_sessionMgr ? m_sessionMgr->GetInitiatorInfo() : nullptr;
    // The friend record has no initiator mark, so it is taken from the manager if this is the
    // initiator's unit, and is 0 otherwise.
    record.nInitiator = initiator && initiator->globalID.nUnitID == info.globalID.nUnitID ? initiator->nInitiator : 0;
    record.globalID = info.globalID;
    return r->UpdateInfo(record);
}

// Treated as if the user had hung up on that row, so a timeout of the last participant or of the
// telephone ends the whole call.
int SessionHall::OnParticipantTimeout(int unitId)
{
    SessionParticipant* r = m_rows.value(unitId);
    if (!r)
        return -1;
    slot_hangUp(r, r->GetInfo());
    return 0;
}

// May be called repeatedly: a running timer goes on counting from where it is.
int SessionHall::StartDurationTimer()
{
    if (!m_timer->IsRunning())
        m_timer->StartTimer();
    return 0;
}

// Applies to all rows, whoever the tip is about; the code is handed on unchanged as the row state.
int SessionHall::ShowCallTip(int code, const QString& text)
{
    for (SessionParticipant* r : std::as_const(m_rows)) {
        r->SetStateText(text);
        r->SetState(code);
    }
    return 0;
}

// Makes the participant's keypad known to the two questions below and to slot_DialAction. The
// pointer is fetched after the reset, so it is the panel the row uses from then on.
int SessionHall::PrepareForwardPanel(const LOGICGLOBALID& id, const QString&)
{
    SessionParticipant* r = m_rows.value(id.nUnitID);
    if (!r)
        return 0;
    r->ResetMiniDialPanel();
    m_forwardPanels.insert(id.nUnitID, r->GetMiniDialPanel());
    return 0;
}

// Needs an earlier PrepareForwardPanel for this participant; without one nothing is asked and the
// result is still 0. A nonzero code reaches the panel as true.
int SessionHall::AskForwardPassword(int code, const LOGICGLOBALID& id)
{
    if (MiniDialPanel* panel = m_forwardPanels.value(id.nUnitID)) {
        panel->AskForwardPassword(code != 0);
        panel->show();
    }
    return 0;
}

int SessionHall::AskManualNumber(const LOGICGLOBALID& id)
{
    if (MiniDialPanel* panel = m_forwardPanels.value(id.nUnitID)) {
        panel->AskPhoneNumber();
        panel->show();
    }
    return 0;
}

// Sets the text without showing the label; whether it is visible depends on the kind of call.
int SessionHall::SetTipText(const QString& text)
{
    m_tipLabel->setText(text);
    return 0;
}

// ---- the user's actions ----

void SessionHall::HangUpWhole()
{
    // The manager is told while the rows are still there; EndSession then stops the timer and
    // clears the window.
    if (m_sessionMgr)
        m_sessionMgr->CloseSession(0);
    EndSession();
}

void SessionHall::slot_hangUp(SessionParticipant* r, const CONCISEINFO& info)
{
    const int unit = info.globalID.nUnitID;
    // Only a row that is still shown speaks for its participant.
    if (!r || m_rows.value(unit) != r)
        return;
    // The telephone row or the last remaining row ends the whole call. With rows 5 and 9, hanging
    // up on 9 removes just that participant, and hanging up on 5 afterwards closes the session.
    if (IsTelephone(info.globalID) || m_rows.size() == 1) {
        HangUpWhole();
        return;
    }
    if (m_sessionMgr)
        m_sessionMgr->KickOutParticipant(info.globalID);
    DeleteRow(unit);
}

// The key names no participant, so it is passed on only when exactly one forwarding keypad is
// registered. With none or several, it is dropped.
void SessionHall::slot_DialAction(int key)
{
    if (m_forwardPanels.size() == 1)
        m_forwardPanels.first()->PressKey(key);
}

// A step is sent on only while its participant has a row and a receiver is set.
void SessionHall::slot_StepOperation(MiniDialPanel*, const LOGICGLOBALID& peer, int step, QString text)
{
    if (m_stepReceiver && m_rows.contains(peer.nUnitID))
        m_stepReceiver->SendForwardStep(peer, step, text);
}

void SessionHall::slot_AddUserToSession()
{
    if (!m_sessionMgr)
        return;
    // The contacts are loaded afresh on each opening, and those shown are taken out afterwards.
    m_invitation->LoadContacts(Pentagon::GetCurrentUser()->GetFriendStatusTable());
    // Members shown take places; one only named by others may be invited.
    if (const CParticipantsArray* members = m_sessionMgr->GetParticipants()) {
        const int self = LocalUnitId();
        CParticipantsArray shown;
        for (const CONCISEINFO& member : *members) {
            if (member.globalID.nUnitID == self || m_rows.contains(member.globalID.nUnitID))
                shown.Add(member);
        }
        m_invitation->ExcludeParticipants(shown);
    }
    m_invitation->show();
}

void SessionHall::slot_StartChatRoom()
{
    emit signal_StartChatRoom();
}

void SessionHall::slot_AddSessionParticipants(const CParticipantsArray& participants)
{
    if (!m_sessionMgr || Pentagon::GetSharedState()->GetValue() != InSessionState)
        return;
    // Only people not yet in the session, and only as many as it has room
    // for now (it may have grown since the invitation was opened).
    int room = ISessionMgr::MaxParticipants - m_sessionMgr->GetParticipantCount();
    // With two places left and a choice of 5, 5, 8 and 9, none of them shown, this ends up holding
    // 5 and 8: the repeat uses no place, and 9 finds the room gone.
    CParticipantsArray accepted;
    for (const CONCISEINFO& info : participants) {
        if (room <= 0)
            break;
        const int unit = info.globalID.nUnitID;
        bool seen = m_rows.contains(unit) || unit == LocalUnitId();
        // Rows are added after the loop, so m_rows cannot reveal a repeat within the same choice;
        // the accepted list is searched as well.
        for (const CONCISEINFO& a : accepted)
            seen = seen || a.globalID.nUnitID == unit;
        if (seen)
            continue;
        accepted.Add(info);
        --room;
    }
    if (accepted.empty())
        return;
    // The rows come first, so that a state reported while the manager adds these people finds a
    // row to act on.
    AddParticipantRows(accepted);
    m_sessionMgr->AddParticipants(accepted);
}

// Only takes notes about presses on Answer and Decline; the event still goes on to the button. On
// release it leaves its verdict in m_releaseOnGoneCall, which ReleaseActs reads when the button's
// slot runs.
bool SessionHall::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_acceptBtn || watched == m_declineBtn) {
        // Seen before the button acts on it: a call that came in between
        // press and release (a friend's call that took the line from a
        // ringing one) is not what the user pressed on, and the release
        // neither answers nor declines it.
        // The second press of a double click comes as a double click.
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (press && LeftButton(static_cast<QMouseEvent*>(event))) {
            m_callButtonPressed = true;
            // Remembered for the release. If Reset or ShowIncomingSession has raised the count by
            // then, the two numbers differ and the release does nothing.
            m_pressedOnCall = m_shownCall;
            // A press sooner than anybody could see a new caller, or the
            // second click of a double click on Answer that lands on
            // Decline, was not meant for what it lands on.
            m_pressTooSoon = (m_callReplaced.isValid() && m_callReplaced.elapsed() < ReplacedCallPressGuardMs)
                || (watched == m_declineBtn && m_acceptPressed.isValid()
                    && m_acceptPressed.elapsed() < QApplication::doubleClickInterval());
            // Started after the test above and for Answer alone, so a quick second click is held
            // back on Decline but not on Answer.
            if (watched == m_acceptBtn)
                m_acceptPressed.start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // A release whose press was not seen here is not held back by this test.
            m_releaseOnGoneCall = m_callButtonPressed && (m_pressedOnCall != m_shownCall || m_pressTooSoon);
            m_callButtonPressed = false;
            m_pressTooSoon = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SessionHall::ReleaseActs(const QMouseEvent* event)
{
    // The verdict holds for one release and is cleared by reading it, whichever button was used. A
    // slot must therefore call this exactly once per event.
    const bool callGone = std::exchange(m_releaseOnGoneCall, false);
    return LeftButton(event) && !callGone;
}

void SessionHall::slot_AcceptBtnClicked(QMouseEvent* event)
{
    if (ReleaseActs(event))
        AcceptSession();
}

void SessionHall::slot_DeclineBtnClicked(QMouseEvent* event)
{
    // The same button declines a ringing call and hangs up a running one; both close the session
    // and reset the window.
    if (ReleaseActs(event))
        HangUpWhole();
}

void SessionHall::slot_viewProfile(const LOGICGLOBALID& id)
{
    // A telephone row carries the reserved unit id, so requests from it go no further.
    // slot_startChat does the same.
    if (id.nUnitID != PHONE_NUMBER_UNIT_ID)
        emit signal_ViewProfile(id);
}

void SessionHall::slot_startChat(const CONCISEINFO& info)
{
    if (info.globalID.nUnitID != PHONE_NUMBER_UNIT_ID)
        emit signal_StartChat(info);
}

// ---- keypad ----

void SessionHall::SetKeypadVisible(bool visible)
{
    for (AbstractBtn* key : m_keys)
        key->setVisible(visible);
}

// Adds the key's sign to the display and sends its value out, so after "12" the pound key shows
// "12#" and the signal carries PadKeyPound.
void SessionHall::PressDialKey(int key)
{
    QString shown;
    if (key == PadKeyStar)
        shown = QStringLiteral("*");
    else if (key == PadKeyPound)
        shown = QStringLiteral("#");
    else
        shown = QString::number(key);
    m_dtmfDisplay->setText(QStringLiteral("%1%2").arg(m_dtmfDisplay->text(), shown));
    // Star and pound go into the call too, as on the dial page: a phone
    // menu on the far end waits for them.
    emit signal_DialBtn(key);
}

// MouseReleased carries the mouse event but not the key, hence one slot for each key. Buttons
// other than the left are ignored.
void SessionHall::slot_Press_1(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(1); }
void SessionHall::slot_Press_2(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(2); }
void SessionHall::slot_Press_3(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(3); }
void SessionHall::slot_Press_4(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(4); }
void SessionHall::slot_Press_5(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(5); }
void SessionHall::slot_Press_6(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(6); }
void SessionHall::slot_Press_7(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(7); }
void SessionHall::slot_Press_8(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(8); }
void SessionHall::slot_Press_9(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(9); }
void SessionHall::slot_Press_0(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(0); }
void SessionHall::slot_Press_star(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(PadKeyStar); }
void SessionHall::slot_Press_well(QMouseEvent* e) { if (LeftButton(e)) PressDialKey(PadKeyPound); }

// ---- audio panel ----

QString SessionHall::AccountKey(const char* key) const
{
    // The key includes the account, so each account on this computer keeps its own volumes and
    // devices.
    return GlobalSettings::AccountKey(Pentagon::GetCurrentUser()->GetAccount(), QLatin1String(key));
}

// The fallback covers a missing value as well as one that is not a number: a stored "abc" for
// "MicVol" gives 60.
int SessionHall::StoredInt(const char* key, int fallback) const
{
    bool ok = false;
    const int value = Pentagon::GetGlobalSettings()->GetValue(AccountKey(key), fallback).toInt(&ok);
    return ok ? value : fallback;
}

// A muted button shows one picture for all three states, such as "mini_mic_mute.png". Otherwise
// the stem leads to the normal, hover and press pictures.
void SessionHall::SetMutedLook(AbstractBtn* button, const QString& stem, bool muted)
{
    if (muted) {
        const QString mute = stem + QStringLiteral("_mute.png");
        button->SetNormalPixmap(Picture(mute));
        button->SetHoverPixmap(Picture(mute));
        button->SetPressPixmap(Picture(mute));
        return;
    }
    button->SetNormalPixmap(Picture(stem + QStringLiteral(".png")));
    button->SetHoverPixmap(Picture(stem + QStringLiteral("_hover.png")));
    button->SetPressPixmap(Picture(stem + QStringLiteral("_press.png")));
}

void SessionHall::FillAudioDevices()
{
    // Refilling reports index changes that are no choice of the user's: they
    // would overwrite the stored devices before they are read.
    const QSignalBlocker micBlock(m_micList);
    // Both blockers last until the method returns, and so cover the clearing and the filling of
    // both lists.
    const QSignalBlocker speakerBlock(m_speakerList);
    SoundModule* sound = Pentagon::GetSoundModule();
    m_micList->clear();
    for (int i = 0; i < sound->GetMicCount(); ++i)
        m_micList->addItem(sound->GetMicName(i), i);
    m_speakerList->clear();
    for (int i = 0; i < sound->GetSpeakerCount(); ++i)
        m_speakerList->addItem(sound->GetSpeakerName(i), i);
}

// Run after FillAudioDevices, because a stored index is checked against the number of entries in
// the list.
void SessionHall::LoadAudioSettings()
{
    const int mic = StoredInt("MicVol", DefaultVolume);
    const int speaker = StoredInt("SpeakerVol", DefaultVolume);
    // No separate mute flag is stored; a stored volume of 0 is shown as muted.
    m_micMuted = mic == 0;
    m_speakerMuted = speaker == 0;
    SetMutedLook(m_micBtn, QStringLiteral("mini_mic"), m_micMuted);
    SetMutedLook(m_speakerBtn, QStringLiteral("mini_audio"), m_speakerMuted);
    m_micSlider->setValue(mic);
    m_speakerSlider->setValue(speaker);
    const QSignalBlocker micBlock(m_micList);
    const QSignalBlocker speakerBlock(m_speakerList);
    const int micIndex = StoredInt("MicIndex", 0);
    const int speakerIndex = StoredInt("SpeakerIndex", 0);
    // An index past the end selects nothing: with two devices, a stored 2 gives -1. The signals
    // are blocked here, so the stored choice survives.
    m_micList->setCurrentIndex(micIndex < m_micList->count() ? micIndex : -1);
    m_speakerList->setCurrentIndex(speakerIndex < m_speakerList->count() ? speakerIndex : -1);
}

void SessionHall::slot_AudioSettingsClicked(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    // The lists must be filled before the settings are loaded, or no stored index would fit.
    FillAudioDevices();
    LoadAudioSettings();
    // isHidden reflects the panel's own hidden flag, whereas isVisible would also depend on its
    // parents being on screen.
    m_audioPanel->setVisible(m_audioPanel->isHidden());
}

// Muting at 45 saves 45 and sets slider and sound module to 0; the next click brings 45 back to
// both. The settings are left alone, so they keep the volume last chosen by dragging.
void SessionHall::ToggleMute(AudioControl& c)
{
    SoundModule* sound = Pentagon::GetSoundModule();
    if (c.muted) {
        c.slider->setValue(c.saved);
        SetMutedLook(c.button, QLatin1String(c.stem), false);
        c.muted = false;
        (sound->*c.setVolume)(c.saved);
        return;
    }
    c.saved = c.slider->value();
    c.slider->setValue(0);
    SetMutedLook(c.button, QLatin1String(c.stem), true);
    c.muted = true;
    (sound->*c.setVolume)(0);
}

// Dragging to 0 counts as muting and any other value lifts it, so picture and flag follow the
// slider. The value is also stored, and LoadAudioSettings reads it at the next click on the audio
// button.
void SessionHall::MoveVolume(AudioControl& c, int value)
{
    c.muted = value == 0;
    SetMutedLook(c.button, QLatin1String(c.stem), c.muted);
    (Pentagon::GetSoundModule()->*c.setVolume)(value);
    Pentagon::GetGlobalSettings()->SetValue(AccountKey(c.key), value);
}

void SessionHall::slot_MicMute(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    // The values must follow the field order of AudioControl. The struct lives for this call only,
    // while the mute flag and the saved volume are changed in the hall through its references.
    AudioControl c{m_micSlider, m_micBtn, "mini_mic", m_micMuted, m_savedMicVolume, "MicVol", &SoundModule::SetMicVolume};
    ToggleMute(c);
}

void SessionHall::slot_SpeakerMute(QMouseEvent* event)
{
    if (!LeftButton(event))
        return;
    AudioControl c{m_speakerSlider, m_speakerBtn, "mini_audio", m_speakerMuted, m_savedSpeakerVolume, "SpeakerVol",
                   &SoundModule::SetSpeakerVolume};
    ToggleMute(c);
}

void SessionHall::slot_MicVolumeChange(int value)
{
    // Same set of values as in slot_MicMute; MoveVolume also uses the key, to store the new
    // volume.
    AudioControl c{m_micSlider, m_micBtn, "mini_mic", m_micMuted, m_savedMicVolume, "MicVol", &SoundModule::SetMicVolume};
    MoveVolume(c, value);
}

void SessionHall::slot_SpeakerVolumeChanged(int value)
{
    AudioControl c{m_speakerSlider, m_speakerBtn, "mini_audio", m_speakerMuted, m_savedSpeakerVolume, "SpeakerVol",
                   &SoundModule::SetSpeakerVolume};
    MoveVolume(c, value);
}

void SessionHall::slot_ChangeWaveInDevice(int index)
{
    // An index of -1 means that nothing is selected, which is no choice worth storing.
    if (index < 0)
        return;
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("MicIndex"), index);
}

void SessionHall::slot_ChangeWaveOutDevice(int index)
{
    if (index < 0)
        return;
    Pentagon::GetGlobalSettings()->SetValue(AccountKey("SpeakerIndex"), index);
}

// ---- texts ----

QString SessionHall::CallBackUrl(const QString& webBase, const QString& account, const QString& password, int pageId)
{
    // Encoding keeps signs such as & and = from splitting the query: an account "a&b" is sent as
    // "a%26b".
    auto encoded = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    // All four values go into a single arg call, which fills the places in one pass. With chained
    // calls, the "%26" of an encoded value could be taken for another place marker.
    return QStringLiteral("%1/OXULogin?account=%2&password=%3&id=%4")
        .arg(webBase, encoded(account), encoded(password), QString::number(pageId));
}

// Runs at construction, on each Reset and on a language change, so any text set here must be one
// that can be set again at any time.
void SessionHall::retranslateUi()
{
    m_inviteBtn->setToolTip(tr("Add more people to this call"));
    m_groupChatBtn->setToolTip(tr("Create a group chat with all conference members"));
    m_audioBtn->setToolTip(tr("Show/Hide audio control panel"));
    m_micBtn->setToolTip(tr("Mic mute"));
    m_speakerBtn->setToolTip(tr("Speaker mute"));
    m_durationCaption->setText(tr("Call Duration  "));
    const CurrentUserInfo* user = Pentagon::GetCurrentUser();
    const QString base = user->GetWebBaseUrl();
    const QString web = CallBackUrl(base, user->GetAccount(), user->GetPassword(), WebCallBackPage);
    const QString phone = CallBackUrl(base, user->GetAccount(), user->GetPassword(), PhoneCallBackPage);
    // The help label shows rich text, so the & signs in the links are escaped to be valid inside
    // the href attributes.
    m_helpLabel->setText(
        tr("1. To improve the quality of your calls, we recommend that you use the headset call. <br>2. If the call "
           "does not clear due to the poor network conditions, we recommend that you use the <a href=\"%1\">Website "
           "Call-back</a> or <a href=\"%2\">Telephone Call-back</a> function.")
            .arg(web.toHtmlEscaped(), phone.toHtmlEscaped()));
}

void SessionHall::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed; the texts are then fetched
    // again in the new language.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
