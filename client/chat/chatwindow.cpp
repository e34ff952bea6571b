/*
 * Runs one conversation window: it joins the message pane, input box, participants panel and
 * action bar, and turns their signals into requests for the rest of the client. An outgoing
 * message is checked for content, pace and size, then shown, emitted and recorded; an incoming one
 * is parsed, shown and recorded. Records are filed under the contact's login id, so they wait in
 * m_held until setParticipants or updateContactInfo supplies one. Set the participants before
 * sending or showing anything, since titles, signals and records read m_contact and m_self.
 * Closing merely hides the window, so its draft survives.
 */
#include "client/chat/chatwindow.h"

#include "client/calls/cmodifycellphone.h"
#include "client/calls/cmodifyfixedphone.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/accountfolder.h"
#include "client/shell/phoneparticipant.h"
#include "client/chat/chatcontentedit.h"
#include "client/chat/chatfont.h"
#include "client/chat/chathistoryhealth.h"
#include "client/chat/offlineledger.h"
#include "client/chat/chatparticipantsinfowidget.h"
#include "client/chat/chatrecordsedit.h"
#include "client/chat/chatwiretext.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/shell/widgets/customsplitter.h"
#include "client/shell/widgets/customtoolbutton.h"
#include "client/chat/messagehtml.h"
#include "client/shell/widgets/noframetoolbar.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"
#include "client/chat/timertip.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSettings>
#include <QSpacerItem>
#include <QWhatsThis>

#include <string>
#include <utility>

namespace {

const char kPortal[] = "https://www.oxu-im.example/";
const char kTimeFormat[] = "yyyy-MM-dd hh:mm:ss";
const char kSetsIni[] = "sets.ini";
const QString kRes = QStringLiteral(":/MainFrame/Resources/");
constexpr int kShakeSteps = 15; // three cycles of four moves and a return
// Offsets from the resting position, not from the previous step, so the moves cannot add up to a
// drift.
const QPoint kShakeMoves[4] = {{-5, -5}, {5, 5}, {5, -5}, {-5, 5}};

// Milliseconds since the first call, on a timer shared by all chat windows. It does not follow
// changes of the system clock's date or time, and it starts at 0, which leaves negative values
// free to mean "no earlier event" in elapsedAtLeast.
qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

QString loginOf(const StructFriendInfo& f)
{
    return platform::FromWide(f.szLoginID, LOGIN_ID_LEN);
}

// The nickname, or the login id when the nickname is empty. The result is empty only when both
// fields are.
QString nameOf(const StructFriendInfo& f)
{
    const QString nick = platform::FromWide(f.szNickName, NICKNAME_LEN);
    return nick.isEmpty() ? loginOf(f) : nick;
}

CustomToolButton* makeToolButton(QWidget* parent, const char* picture, bool enabled)
{
    auto* b = new CustomToolButton(parent);
    b->SetPixmap(kRes + QLatin1String(picture));
    b->setEnabled(enabled);
    return b;
}

// A null event counts as a left click, so the button slots can also be called from code without
// building a mouse event.
bool leftButton(QMouseEvent* event)
{
    return !event || event->button() == Qt::LeftButton;
}

} // namespace

// The order matters: setupUi creates the widgets, retranslateUi writes texts into them through
// their pointers, and setupLayout places them. The two phone dialogs have no Qt parent; their
// unique_ptr members own them.
ChatWindow::ChatWindow()
    : PictureBkWndModel(nullptr)
    , m_clock(monotonicMs)
{
    // The window object has to outlive a close, because closeEvent hides it and activate shows it
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_cellphoneDialog = std::make_unique<CModifyCellPhone>();
    m_fixedphoneDialog = std::make_unique<CModifyFixedphone>();
    connect(m_cellphoneDialog.get(), &ModifyPhoneDialog::signal_Modify, this, &ChatWindow::slot_ModifyCellphone);
    connect(m_fixedphoneDialog.get(), &ModifyPhoneDialog::signal_Modify, this, &ChatWindow::slot_ModifyFixedPhone);
    setupUi();
    retranslateUi();
    setupLayout();
    resize(650, 600);
    setMinimumSize(550, 500);
}

// Defined here, where the dialog classes are complete types, which unique_ptr needs in order to
// delete them.
ChatWindow::~ChatWindow() = default;

// Creates the child widgets and menus and wires their signals, leaving the texts empty for
// retranslateUi. Qt parents own what is created here, so nothing needs deleting by hand.
void ChatWindow::setupUi()
{
    m_splitter = new CustomSplitter(Qt::Vertical, this);
    m_records = new ChatRecordsEdit(m_splitter);
    m_input = new ChatContentEdit(m_splitter);
    m_splitter->addWidget(m_records);
    m_splitter->addWidget(m_input);
    m_splitter->setHandleWidth(2);
    m_splitter->setChildrenCollapsible(false);
    // Spare height is shared 7 to 1 in favour of the conversation: of 80 extra pixels about 70 go
    // to the records and 10 to the input box.
    m_splitter->setStretchFactor(0, 7);
    m_splitter->setStretchFactor(1, 1);

    m_participants = new ChatParticipantsInfoWidget(this);
    m_switchBtn = new AbstractBtn(this);
    m_switchBtn->setFixedSize(7, 38);
    // Matches the panel, which starts out visible; slot_SwitchBtnClicked changes the pictures and
    // the panel together from then on.
    setSwitchPictures(true);

    m_toolBar = new NoFrameToolbar(this);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setAutoFillBackground(false);
    QPalette bar = m_toolBar->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        bar.setColor(group, QPalette::WindowText, Qt::white);
        bar.setColor(group, QPalette::Text, Qt::white);
        bar.setColor(group, QPalette::ButtonText, Qt::white);
    }
    // Disabled labels stay readable on the blue band, dimmer than white.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        bar.setColor(QPalette::Disabled, role, QColor(196, 220, 246));
    m_toolBar->setPalette(bar);
    m_inviteBtn = makeToolButton(m_toolBar, "invite_32x32.png", false);
    m_phoneBtn = makeToolButton(m_toolBar, "phone.png", true);
    m_cellphoneBtn = makeToolButton(m_toolBar, "cellphone.png", true);
    m_audioBtn = makeToolButton(m_toolBar, "audiosession.png", true);
    m_videoBtn = makeToolButton(m_toolBar, "videosession.png", false);
    m_fileBtn = makeToolButton(m_toolBar, "transferfile.png", false);
    m_recordBtn = makeToolButton(m_toolBar, "chatrecords.png", true);
    for (CustomToolButton* b : {m_inviteBtn, m_phoneBtn, m_cellphoneBtn, m_audioBtn, m_videoBtn, m_fileBtn, m_recordBtn}) {
        b->setPalette(bar);
        m_toolBar->addWidget(b);
    }

    m_linkLabel = new QLabel(this);
    m_linkLabel->setOpenExternalLinks(true);
    m_linkLabel->setTextFormat(Qt::RichText);

    m_closeBtn = new CommonButton(this);
    m_sendBtn = new CommonButton(this);
    m_sendBtn->SetStyleSheetText(QStringLiteral(
        "QPushButton{color: white; border-image: url(:/MainFrame/Resources/normalMid.png);"
        "border: 1px solid rgb(0,132,251); border-top-left-radius: 3px; border-bottom-left-radius: 3px;"
        "min-width: 65px; min-height: 18px;}"
        "QPushButton:hover{border-image: url(:/MainFrame/Resources/hoverMid.png);}"
        "QPushButton:pressed{border-image: url(:/MainFrame/Resources/pressMid.png);}"
        "QPushButton:focus{outline: none; border: 2px solid rgb(0,132,251);}"));
    m_sendStyleBtn = new CommonButton(this);
    m_sendStyleBtn->SetStyleSheetText(QStringLiteral(
        "QPushButton{border-image: url(:/MainFrame/Resources/normalRight_DownArrow.png);"
        "border: 1px solid rgb(0,132,251); border-left: none; border-top-right-radius: 3px;"
        "border-bottom-right-radius: 3px; min-width: 18px; max-width: 18px; min-height: 18px; max-height: 18px;}"
        "QPushButton:hover{border-image: url(:/MainFrame/Resources/hoverRight_DownArrow.png);}"
        "QPushButton:pressed{border-image: url(:/MainFrame/Resources/pressRight_DownArrow.png);}"
        "QPushButton:focus{outline: none;}"));

    // Ready-made replies, offered by slot_SendBtnMouseReleased when the input box is empty. The
    // text of the chosen action is itself the message that is sent.
    m_quickMenu = new CommonMenu(this);
    m_quickGroup = new QActionGroup(this);
    m_ohAction = m_quickMenu->addAction(QString());
    m_okAction = m_quickMenu->addAction(QString());
    m_quickGroup->addAction(m_ohAction);
    m_quickGroup->addAction(m_okAction);
    // These actions are plain commands without a checked state, so the group serves only to
    // deliver both through one triggered signal.
    m_quickGroup->setExclusive(false);

    m_styleMenu = new CommonMenu(this);
    m_styleGroup = new QActionGroup(this);
    m_enterAction = m_styleMenu->addAction(QString());
    m_ctrlEnterAction = m_styleMenu->addAction(QString());
    for (QAction* a : {m_enterAction, m_ctrlEnterAction}) {
        a->setCheckable(true);
        m_styleGroup->addAction(a);
    }
    // Exclusive, so checking one action unchecks the other. slot_ChangeHotKey relies on this when
    // it reads the state of m_enterAction alone.
    m_styleGroup->setExclusive(true);

    connect(m_switchBtn, &AbstractBtn::MouseReleased, this, &ChatWindow::slot_SwitchBtnClicked);
    connect(m_inviteBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_InviteActionTriggered);
    connect(m_phoneBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_CallPhoneAction);
    connect(m_cellphoneBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_CallCellphoneActionTriggered);
    connect(m_audioBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_AudioSessionActionTriggered);
    connect(m_videoBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_VideoSessionActionTriggered);
    connect(m_fileBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_TransferActionTriggered);
    connect(m_recordBtn, &CustomToolButton::signal_clicked, this, &ChatWindow::slot_ChatRecordsActionTriggered);
    connect(m_input, &ChatContentEdit::signal_SendMsg, this, &ChatWindow::slot_SendMsg);
    connect(m_input, &ChatContentEdit::signal_FlashScreen, this, &ChatWindow::slot_FlashScreen);
    // The text is read when the signal arrives, not when it is connected, so the tip follows a
    // change of language.
    connect(m_input, &ChatContentEdit::signal_InputCut, this,
            [this](int limit) { m_records->timerTip()->showTip(m_inputCutText.arg(limit)); });
    // The font travels both ways: the input box tells the font bar in the records pane which font
    // to start with, and the bar reports the user's changes back to the input box.
    connect(m_input, &ChatContentEdit::signal_FontActionTriggered, m_records, &ChatRecordsEdit::slot_FontActionTriggered);
    connect(m_input, &ChatContentEdit::signal_InitFont, m_records, &ChatRecordsEdit::slot_InitFont);
    connect(m_records, &ChatRecordsEdit::signal_FontChanged, m_input, &ChatContentEdit::slot_FontChanged);
    connect(m_records, &ChatRecordsEdit::signal_StartShowInputNowTitle, this, &ChatWindow::slot_StartShowInputNowTitle);
    connect(m_records, &ChatRecordsEdit::signal_StopShowInputNowTitle, this, &ChatWindow::slot_StopShowInputNowTitle);
    connect(m_participants, &ChatParticipantsInfoWidget::signal_ParticipantIconClicked, this,
            &ChatWindow::slot_SendGetParticipantInfoRequest);
    connect(m_participants, &ChatParticipantsInfoWidget::signal_MyIconClicked, this, &ChatWindow::slot_SendGetMyInfoRequest);
    connect(m_sendBtn, &QPushButton::clicked, this, &ChatWindow::slot_SendBtnMouseReleased);
    connect(m_sendStyleBtn, &QPushButton::clicked, this, &ChatWindow::slot_SendStyleBtnClicked);
    connect(m_quickGroup, &QActionGroup::triggered, this, &ChatWindow::slot_SendDefaultMsg);
    connect(m_enterAction, &QAction::triggered, this, &ChatWindow::slot_ChangeHotKey);
    connect(m_ctrlEnterAction, &QAction::triggered, this, &ChatWindow::slot_ChangeHotKey);
    // Goes through closeEvent like the title bar's close, so this button also hides the window and
    // reports the closing.
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    m_shakeTimer.setInterval(50);
    connect(&m_shakeTimer, &QTimer::timeout, this, [this] {
        // Steps 0 to 3 of each group of five take an offset and step 4 goes home. With 15 steps
        // the last one is step 14, and 14 % 5 is 4, so the shake ends exactly where it began after
        // about 750 ms. A step count that is not a multiple of 5 would leave the window displaced.
        const int k = m_shakeStep % 5;
        move(k < 4 ? m_shakeHome.topLeft() + kShakeMoves[k] : m_shakeHome.topLeft());
        if (++m_shakeStep >= kShakeSteps)
            m_shakeTimer.stop();
    });
}

// Fills rows 1 to 4 of the grid supplied by the base class: action bar, body, a fixed gap and the
// bottom line. Row 0 is not used here.
void ChatWindow::setupLayout()
{
    QGridLayout* grid = GetGridLayout();
    grid->setContentsMargins(7, 5, 5, 10);
    grid->setVerticalSpacing(0);
    grid->addWidget(m_toolBar, 1, 0);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Only the splitter has a stretch factor, so it takes the width that the participants panel
    // gives up when it is hidden.
    body->addWidget(m_splitter, 1);
    body->addWidget(m_participants);
    body->addWidget(m_switchBtn);
    grid->addLayout(body, 2, 0);
    grid->addItem(new QSpacerItem(1, 5, QSizePolicy::Minimum, QSizePolicy::Fixed), 3, 0);

    auto* bottom = new QGridLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* link = new QHBoxLayout;
    link->addWidget(m_linkLabel);
    link->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    bottom->addLayout(link, 0, 0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_closeBtn);
    buttons->addItem(new QSpacerItem(20, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    buttons->addWidget(m_sendBtn);
    buttons->addWidget(m_sendStyleBtn);
    bottom->addLayout(buttons, 0, 1);
    bottom->addItem(new QSpacerItem(155, 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    grid->addLayout(bottom, 4, 0);
    LayoutTitleBar();
}

// Sets every visible text of the window again and can run any number of times. Texts needed later
// by slots are kept in members, so those slots show the language of the latest call.
void ChatWindow::retranslateUi()
{
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
    const struct
    {
        CustomToolButton* button;
        QString text;
    } tools[] = {{m_inviteBtn, tr("Invite")}, {m_phoneBtn, tr("Phone")},  {m_cellphoneBtn, tr("Cellphone")},
                 {m_audioBtn, tr("Audio")},   {m_videoBtn, tr("Video")},  {m_fileBtn, tr("File")},
                 {m_recordBtn, tr("Record")}};
    for (const auto& t : tools) {
        t.button->SetText(t.text);
        t.button->setToolTip(t.text);
    }
    const QString portal = QString::fromLatin1(kPortal);
    // Both values are filled in by one arg call, so a percent marker inside the translated
    // sentence is not taken for a placeholder. The sentence is escaped because the label renders
    // rich text.
    m_linkLabel->setText(QStringLiteral("<a href=\"%1\" style=\"color:#2d8cf0;\">%2</a>")
                             .arg(portal, tr("Enter your communication house now!").toHtmlEscaped()));
    m_linkLabel->setToolTip(portal);
    // The ampersand makes C the shortcut letter whatever the translated word is, so Alt+C works in
    // each language; the send button does the same with S.
    m_closeBtn->setText(QStringLiteral("   %1(&C)   ").arg(tr("Exit")));
    m_closeBtn->setToolTip(tr("Exit the chat window"));
    m_sendBtn->setText(QStringLiteral("   %1(&S)   ").arg(tr("Send")));
    m_sendBtn->setToolTip(tr("Send the message"));
    m_ohAction->setText(tr("Oh"));
    m_okAction->setText(tr("Ok,Ok,I see!"));
    m_enterAction->setText(tr("Enter to Send"));
    m_ctrlEnterAction->setText(tr("Ctrl+Enter to Send"));
    m_privacyText = tr("Sorry, you cannot call the contact way because of the privacy.");
    m_noPhoneText = tr("Sorry, the contact didn't set his phone information, do you want to view phone book?");
    m_emptyText = tr("The message cannot be empty,please input again.");
    m_tooLongText = tr("Sorry, the message is too long to send. Please shorten it and send it again.");
    m_imageWord = tr("Image");
    // The %1 is filled in with the limit when the input box reports a cut, so translations have to
    // keep it.
    m_inputCutText = tr("A message holds at most %1 characters: the rest of what you typed or pasted was cut off.");
}

// Paints the band behind the action bar from the bar's current geometry, so it follows the layout.
// A bar reaching from y 40 to y 90 gives a band from 36 to 93, with a darker line one pixel high
// at 93. Two pixels stay free at the left and right.
void ChatWindow::PaintExtra(QPainter* painter)
{
    // The action bar's texts are white: it sits on a continuation of the
    // blue title band.
    const int top = m_toolBar->geometry().top() - 4;
    const int bottom = m_toolBar->geometry().bottom() + 3;
    if (bottom <= top)
        return;
    QLinearGradient band(0, top, 0, bottom);
    band.setColorAt(0, QColor(56, 146, 238));
    band.setColorAt(1, QColor(32, 118, 216));
    painter->fillRect(QRect(2, top, width() - 4, bottom - top), band);
    painter->fillRect(QRect(2, bottom, width() - 4, 1), QColor(24, 104, 196));
}

void ChatWindow::changeEvent(QEvent* event)
{
    // The base retranslates its title buttons and calls retranslateUi().
    PictureBkWndModel::changeEvent(event);
}

bool ChatWindow::inputHoldsDraft() const
{
    return !m_input->isEmpty();
}

// An unsent draft counts as typed work even while the window is hidden, since closing does not
// clear the input box.
bool ChatWindow::HoldsTypedWork() const
{
    return inputHoldsDraft() || PictureBkWndModel::HoldsTypedWork();
}

// Reports the closing and hides the window, then ignores the event so that Qt does not carry out
// the close itself. A receiver must not delete the window inside the signal, because hide() still
// runs on it afterwards.
void ChatWindow::closeEvent(QCloseEvent* event)
{
    emit signal_CloseChatWindow(m_contact.globalID.nUnitID);
    hide();
    event->ignore();
}

// The pictures are chosen by name: a visible panel gives rightswitch_normal.png and its hover and
// pressed partners, a hidden one the leftswitch set.
void ChatWindow::setSwitchPictures(bool shown)
{
    const QString side = shown ? QStringLiteral("right") : QStringLiteral("left");
    m_switchBtn->SetNormalPixmap(kRes + side + QStringLiteral("switch_normal.png"));
    m_switchBtn->SetHoverPixmap(kRes + side + QStringLiteral("switch_hover.png"));
    m_switchBtn->SetPressPixmap(kRes + side + QStringLiteral("switch_pressed.png"));
}

QString ChatWindow::contactName() const
{
    return nameOf(m_contact);
}

// Writes the plain contact name to both the system's window title and the drawn title bar. It also
// ends a typing title set by slot_StartShowInputNowTitle.
void ChatWindow::applyTitle()
{
    setWindowTitle(contactName());
    SetTitle(contactName());
}

void ChatWindow::setChatId(int chatId)
{
    m_chatId = chatId;
}

// Both members are assigned before saveHeldRecords runs, since the held records take their sender
// and receiver from them.
void ChatWindow::setParticipants(const StructFriendInfo& contact, const StructFriendInfo& self)
{
    m_contact = contact;
    m_self = self;
    const QString avatar = kRes + QStringLiteral("avatar/128x128/default_128x128_%1.png");
    m_participants->setParticipantIcon(QIcon(avatar.arg(contact.nPictureIndex)));
    m_participants->setMyIcon(QIcon(avatar.arg(self.nPictureIndex)));
    m_records->setParticipantInfo(m_contact);
    applyTitle();
    saveHeldRecords();
}

// Like setParticipants, this may be the first call to bring a login id, so it also writes the
// records held until then.
void ChatWindow::updateContactInfo(const StructFriendInfo& contact)
{
    m_contact = contact;
    m_records->setParticipantInfo(m_contact);
    applyTitle();
    saveHeldRecords();
}

// Writes one record and reports the outcome to ChatHistoryHealth. Without a login id there is
// nothing to file the row under, so it returns false before any ledger or health count is touched.
// It uses its arguments rather than the window's members, so records can be saved for a contact
// given by the caller.
bool ChatWindow::SaveRecord(const HeldRecord& r, const StructFriendInfo& contact, const StructFriendInfo& self)
{
    const QString participant = loginOf(contact);
    if (participant.isEmpty())
        return false;
    const StructFriendInfo& sender = r.sent ? self : contact;
    const StructFriendInfo& receiver = r.sent ? contact : self;
    // The insert is handed down as a callable instead of being run first, so the ledgers control
    // the point at which it runs. For an offline message the nesting is offline ledger, then
    // received ledger, then insert.
    const auto save = [&] {
        return ReceivedChatLedger::StoreWith(r.received, [&] {
            return ChatRecordsEdit::saveChatRecord(participant, r.time, sender, receiver, r.font, r.colour,
                                                   r.plainText, r.html);
        });
    };
    // A negative place means the message does not come from the offline ledger: -1 goes straight
    // to save(), while 0 and above go through StoreAt with that place.
    if (r.offlinePlace < 0 ? save() : OfflineLedger::StoreAt(r.offlinePlace, save)) {
        ChatHistoryHealth::RecordWritten();
        return true;
    }
    ChatHistoryHealth::RecordFailed();
    return false;
}

// Tells the caller which of three things happened: written, failed, or held because the contact
// has no login id yet. Held is not a failure; the record is written once an id arrives.
ChatWindow::Recorded ChatWindow::saveRecord(const HeldRecord& record)
{
    if (loginOf(m_contact).isEmpty()) {
        m_held.append(record);
        return Recorded::Held;
    }
    return SaveRecord(record, m_contact, m_self) ? Recorded::Saved : Recorded::Failed;
}

void ChatWindow::saveHeldRecords()
{
    if (m_held.isEmpty() || loginOf(m_contact).isEmpty())
        return;
    // The list is emptied before the first write, so nothing reached from the loop can save the
    // same records a second time. Each record gets one attempt here, and a failed one is reported
    // by SaveRecord.
    const QList<HeldRecord> held = std::exchange(m_held, {});
    for (const HeldRecord& r : held)
        SaveRecord(r, m_contact, m_self);
}

// Hands the waiting records over and leaves this window with none, so the caller becomes
// responsible for them. adoptHeldRecords is the counterpart that takes such a list in.
QList<ChatWindow::HeldRecord> ChatWindow::takeHeldRecords()
{
    return std::exchange(m_held, {});
}

void ChatWindow::adoptHeldRecords(const QList<HeldRecord>& records)
{
    // Adopted records go in front: adopting a and b while c is held gives a, b, c. They are
    // written at once if the contact already has a login id.
    m_held = records + m_held;
    saveHeldRecords();
}

void ChatWindow::updateOwnInfo(const StructFriendInfo& self)
{
    // A copy, because setParticipants assigns to m_contact while its parameter is a reference;
    // passing the member would make source and target the same object.
    const StructFriendInfo contact = m_contact;
    setParticipants(contact, self);
}

void ChatWindow::setContactState(int presence)
{
    m_input->setContactState(presence);
    m_records->setContactState(presence);
}

void ChatWindow::setCountryList(const CountryTable& countries)
{
    m_countries = countries;
    m_cellphoneDialog->setCountryList(countries);
    m_fixedphoneDialog->setCountryList(countries);
}

void ChatWindow::setSoundPlayer(const std::function<void(const QString&)>& player)
{
    m_cellphoneDialog->setSoundPlayer(player);
    m_fixedphoneDialog->setSoundPlayer(player);
}

// Brings the window to the front, ready for typing, whether it was hidden, minimised or maximised.
// It is shown before it is activated, since a hidden window cannot become the active one.
void ChatWindow::activate()
{
    m_input->setOwnLoginId(loginOf(m_self));
    m_input->applySavedStyle();
    // Reopening the chat or a message reminder must not throw away a draft.
    if (!inputHoldsDraft())
        m_input->clear();
    m_input->setInputFocus();
    MoveToScreenCenter(650, 600);
    if (IsMaximized())
        RestoreNormalGeometry();
    showNormal();
    activateWindow();
}

// True when at least ms milliseconds have passed, the exact gap included: with since 1000 and ms
// 500, a clock of 1499 fails and 1500 passes. A negative since stands for no earlier event and
// passes at once.
bool ChatWindow::elapsedAtLeast(qint64 since, qint64 ms) const
{
    return since < 0 || m_clock() - since >= ms;
}

void ChatWindow::refuseMessage(const QString& html, const QString& tip)
{
    // The input box clears itself after handing a message over; a refused
    // message goes back so the user can send it again.
    m_input->restoreHtml(html);
    m_records->timerTip()->showTip(tip);
}

// Takes a message packed by the input box through three checks: content, pace and size. A message
// refused for pace or size goes back into the box, and nothing is displayed, emitted or recorded
// before all three have passed.
void ChatWindow::slot_SendMsg(const QFont& font, const QString& colour, const QString& html)
{
    if (html.isEmpty()) {
        QWhatsThis::showText(m_linkLabel->mapToGlobal(QPoint(0, 0)) + QPoint(220, -60), m_emptyText, this);
        QTimer::singleShot(1000, this, &ChatWindow::slot_destroyWhatsThis);
        return;
    }
    if (!elapsedAtLeast(m_lastSend, MinSendGapMs)) {
        m_input->restoreHtml(html);
        m_records->showSendTooFastTip();
        return;
    }
    const QString body = toFaceImages(html);
    // A family name holding '&' (or markup) would shift every field of the
    // wire text; such a name travels as the default family.
    QFont wireFont = font;
    wireFont.setFamily(ChatFont::safeFamily(font.family()));
    QString wire = ChatWireText::compose(wireFont, colour, body);
    // The window's own limit, and the payload's rule with the sender and
    // participants the chat manager will pack: what is shown here is sent.
    StructFriendInfo own;
    // The sender is read afresh from the current user, because the size of the sender's data
    // counts towards the payload that has to fit.
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    const CLogicGlobalIDArray participants = ChatPayload::participantsFor(m_contact.globalID);
    const auto sendable = [&own, &participants](const QString& w) {
        return ChatPayload::textBytes(w) <= MaxWireBytes && ChatPayload::fits(own, participants, w);
    };
    // Without its line breaks the wire text is shorter, so a message just over a limit may still
    // go out. Only a second failure refuses it.
    if (!sendable(wire)) {
        wire.remove(QStringLiteral("<br/>"));
        wire.remove(QStringLiteral("<br />"));
        // Checked before anything is shown: a message that cannot leave is
        // never displayed or recorded as sent.
        if (!sendable(wire)) {
            refuseMessage(html, m_tooLongText);
            return;
        }
    }
    // displayParagraph takes the weight on the wire scale, so Qt's weight is converted first. The
    // family here is the one the user chose, not the substitute that may travel in the wire text.
    const int wireWeight = ChatFont::wireWeightFromQt(font.weight());
    const QString shown =
        ChatFont::displayParagraph(font.family(), font.pointSize(), wireWeight, font.italic(), colour, toDisplayText(body));
    const QDateTime now = QDateTime::currentDateTime();
    // Displayed before the signal goes out, so whatever a directly connected receiver adds to the
    // conversation comes after the message.
    m_records->appendMessage(shown, m_contact, m_self, now, true);

    // The signal carries a bare pointer into this local string, valid only until the function
    // returns. Receivers have to be connected directly and copy the text if they keep it; a queued
    // connection would read freed memory.
    const std::u16string text = wire.toStdU16String();
    emit signal_SendMsg(text.c_str(), m_contact, m_chatId);

    // Taken from the parsed wire text, the same route as in showReceivedMessage, so sent and
    // received rows get their plain text by the same rules.
    const QString plain = toRecordText(ChatWireText::parse(wire).safeBody(), m_imageWord);
    // The -1 and the empty identity mark a message that came from neither an offline place nor a
    // received one. The result is not needed here, since the message is already displayed and a
    // failure is counted in ChatHistoryHealth.
    saveRecord({now, true, font, colour, plain, shown, -1, {}});
    slot_InputNow();
    // Set only for a message that went out, so a refused attempt does not lengthen the wait for
    // the next one.
    m_lastSend = m_clock();
}

// Parses and displays a message from the contact, then records it. The result lets the caller tell
// a stored message from one that is held or failed; it is displayed in each case.
ChatWindow::Recorded ChatWindow::showReceivedMessage(const QString& text, const QString& sentTime, int offlinePlace,
                                     const ReceivedChatLedger::Identity& identity)
{
    // The text has to match kTimeFormat in full. An empty text, or one without its seconds for
    // instance, gives no valid time, and the message is then dated now.
    QDateTime time = QDateTime::fromString(sentTime, QLatin1String(kTimeFormat));
    if (sentTime.isEmpty() || !time.isValid())
        time = QDateTime::currentDateTime();
    const ChatWireText t = ChatWireText::parse(text);
    const QString shown = t.displayHtml();
    m_records->appendMessage(shown, m_contact, m_self, time, false);
    const Recorded recorded =
        saveRecord({time, false, t.font(), t.colour, toRecordText(t.safeBody(), m_imageWord), shown, offlinePlace,
                    identity});
    m_input->setInputFocus();
    return recorded;
}

void ChatWindow::showInputNowTip()
{
    m_records->showInputNowTip(m_contact);
}

void ChatWindow::showFlashReceived()
{
    m_records->showFlashReceivedNotice(m_contact);
    // The notice is added in any case, but a hidden or minimised window is not shaken.
    if (!isHidden() && !isMinimized())
        QTimer::singleShot(50, this, &ChatWindow::slot_FlashOperation);
}

void ChatWindow::showSendFailed(const QString& wireText)
{
    m_records->showSendFailedNotice(wireText);
}

void ChatWindow::slot_SwitchBtnClicked(QMouseEvent* event)
{
    if (!leftButton(event))
        return;
    m_panelShown = !m_panelShown;
    m_participants->setVisible(m_panelShown);
    setSwitchPictures(m_panelShown);
}

void ChatWindow::slot_InviteActionTriggered(QMouseEvent*) {}
void ChatWindow::slot_VideoSessionActionTriggered(QMouseEvent*) {}
void ChatWindow::slot_TransferActionTriggered(QMouseEvent*) {}

// Asks first whether this contact may be called. The flag, 300 for the phone and 301 for the
// cellphone, comes back in slot_OnCheckIsCertainUserContact and picks the number there.
void ChatWindow::slot_CallPhoneAction(QMouseEvent* event)
{
    if (leftButton(event))
        emit signal_CheckIsCertainUserContact(300, m_contact.globalID);
}

void ChatWindow::slot_CallCellphoneActionTriggered(QMouseEvent* event)
{
    if (leftButton(event))
        emit signal_CheckIsCertainUserContact(301, m_contact.globalID);
}

// Second half of the two call buttons: refuses, offers the phone book or starts the call. Answers
// with a nonzero result or with a flag other than 300 and 301 are ignored without a message.
void ChatWindow::slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID, int a, int b, int c)
{
    if (result != 0 || (flag != 300 && flag != 301))
        return;
    MessageWindow* box = MessageWindow::Instance();
    // a equal to 2 refuses whatever the rest says. Otherwise a nonzero c permits the call, and
    // with c at 0 it is refused when a is 1 or b has a hundreds part: b 110 gives 1 and refuses, b
    // 11 gives 0 and passes.
    if (a == 2 || (c == 0 && (a == 1 || b / 100 != 0))) {
        // The message box is shared, so OK handlers left by an earlier use are removed first;
        // otherwise OK on this notice would also run them.
        QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
        box->SetType(0);
        box->SetText(m_privacyText);
        box->ShowMessage();
        return;
    }
    auto numberOf = [flag](const StructFriendInfo& f) {
        return flag == 300 ? platform::FromWide(f.szPhone, LONG_FIELD_LEN)
                           : platform::FromWide(f.szCellphone, LONG_FIELD_LEN);
    };
    QString number = numberOf(m_contact);
    if (number.isEmpty()) {
        // The contact data held by the window may lack the number, so the current user's friend
        // list is asked next. A unit id of 0 there is treated as no such friend.
        const StructFriendInfo known = Pentagon::GetCurrentUser()->GetFriendInfo(m_contact.globalID.nUnitID);
        if (known.globalID.nUnitID != 0)
            number = numberOf(known);
    }
    if (number.isEmpty()) {
        QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
        // Connected after the old handlers are removed, so that OK opens the phone book for this
        // window's contact and does so once.
        connect(box, &MessageWindow::OKBtnClickedSignal, this, &ChatWindow::slot_ViewBindPhones);
        box->SetType(1);
        box->SetText(m_noPhoneText);
        box->ShowMessage();
        return;
    }
    const StructFriendInfo phone = PhoneParticipant(number, contactName());
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    // The called party comes first and the own user last, the same order as in
    // slot_AudioSessionActionTriggered.
    emit signal_StartCall(CFriendInfoArray{phone, own});
}

void ChatWindow::slot_AudioSessionActionTriggered(QMouseEvent* event)
{
    if (!leftButton(event))
        return;
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    emit signal_StartCall(CFriendInfoArray{m_contact, own});
}

void ChatWindow::slot_ChatRecordsActionTriggered(QMouseEvent* event)
{
    if (leftButton(event))
        emit signal_ViewChatRecords(m_contact, m_self);
}

void ChatWindow::slot_SendGetParticipantInfoRequest()
{
    emit signal_SendGetCertainParticipantInfoRequest(300, m_contact.globalID);
}

void ChatWindow::slot_SendGetMyInfoRequest()
{
    emit signal_SendGetCertainParticipantInfoRequest(300, m_self.globalID);
}

// Stores the number under the contact's login id in the account's own settings file. For contact
// ann and group Cellphone the keys are ann_country and ann_tel in section Cellphone. Nothing is
// written when no writable path is available.
void ChatWindow::writePhone(const QString& group, const QString& country, const QString& number)
{
    const QString path = AccountFolder::WritableFilePath(loginOf(m_self), QString::fromLatin1(kSetsIni));
    if (path.isEmpty())
        return;
    // Replaced by a copy written whole, or left as it was and told.
    const QString contact = loginOf(m_contact);
    SettingsHealth::EditIni(path + u'#' + group + u'/' + contact, path, [=](QSettings& ini) {
        ini.beginGroup(group);
        // The country code 0086 is stored as an empty value, so storedPhone returns an empty
        // country both for 0086 and for a contact without an entry.
        ini.setValue(contact + QStringLiteral("_country"), country == u"0086" ? QString() : country);
        ini.setValue(contact + QStringLiteral("_tel"), number);
        ini.endGroup();
    });
}

QPair<QString, QString> ChatWindow::storedPhone(const QString& group) const
{
    const QString path = AccountFolder::ReadableFilePath(loginOf(m_self), QString::fromLatin1(kSetsIni));
    if (path.isEmpty())
        return {};
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(group);
    const QString contact = loginOf(m_contact);
    return {ini.value(contact + QStringLiteral("_country")).toString(), ini.value(contact + QStringLiteral("_tel")).toString()};
}

void ChatWindow::slot_ModifyCellphone(const QString& country, const QString& number)
{
    writePhone(QStringLiteral("Cellphone"), country, number);
}

void ChatWindow::slot_ModifyFixedPhone(const QString& country, const QString& number)
{
    writePhone(QStringLiteral("Fixedphone"), country, number);
}

void ChatWindow::slot_InputNow()
{
    emit signal_InputNowTip(m_contact.globalID);
}

void ChatWindow::slot_FlashScreen()
{
    if (elapsedAtLeast(m_lastFlash, MinFlashGapMs)) {
        m_records->showFlashSentNotice(m_contact);
        emit signal_FlashScreen(m_contact.globalID, m_chatId);
        QTimer::singleShot(50, this, &ChatWindow::slot_FlashOperation);
    } else {
        m_records->showFlashTooFastTip();
    }
    m_lastFlash = m_clock();
}

void ChatWindow::slot_ViewBindPhones()
{
    emit signal_ViewBindPhones(m_contact);
}

// Starts a shake unless one is running. During a shake geometry() is a displaced position, and
// taking it as the new home would leave the window out of place.
void ChatWindow::slot_FlashOperation()
{
    // Each window shakes on its own, driven by a timer rather than by
    // pausing the GUI thread.
    if (m_shakeTimer.isActive())
        return;
    m_shakeHome = geometry();
    m_shakeStep = 0;
    m_shakeTimer.start();
}

// Only the displayed titles change, never the contact data, so slot_StopShowInputNowTitle can
// rebuild the plain title from m_contact.
void ChatWindow::slot_StartShowInputNowTitle(const QString& text)
{
    const QString title = QStringLiteral("%1 - %2").arg(contactName(), text);
    setWindowTitle(title);
    SetTitle(title);
}

void ChatWindow::slot_StopShowInputNowTitle()
{
    applyTitle();
}

// With an empty input box the button offers the ready-made replies; otherwise it has the box pack
// its content, which arrives in slot_SendMsg.
void ChatWindow::slot_SendBtnMouseReleased()
{
    if (m_input->isEmpty()) {
        m_quickMenu->popup(m_sendBtn->mapToGlobal(m_sendBtn->rect().bottomLeft()));
        return;
    }
    m_input->slot_PackMsg();
}

// The key includes the account, so each account on this computer keeps its own choice of send key.
QString ChatWindow::hotkeyKey() const
{
    return GlobalSettings::AccountKey(Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("SendMsgHotkeyType"));
}

// Reads the stored choice each time the menu opens: 0, also the default, checks Enter and any
// other value checks Ctrl+Enter. setChecked does not emit triggered, so opening the menu does not
// write the setting back.
void ChatWindow::slot_SendStyleBtnClicked()
{
    const int type = Pentagon::GetGlobalSettings()->GetValue(hotkeyKey(), 0).toInt();
    (type != 0 ? m_ctrlEnterAction : m_enterAction)->setChecked(true);
    m_styleMenu->popup(m_sendStyleBtn->mapToGlobal(m_sendStyleBtn->rect().bottomLeft()));
}

// Puts the reply through the input box, so it gets the user's font and the same checks as typed
// text. The menu opens only over an empty box, so no draft is overwritten.
void ChatWindow::slot_SendDefaultMsg(QAction* action)
{
    m_input->setText(action->text());
    m_input->slot_PackMsg();
}

// Connected to both actions. Qt updates the checked state before it emits triggered, so
// m_enterAction already shows the new choice: 0 for Enter, 1 for Ctrl+Enter.
void ChatWindow::slot_ChangeHotKey()
{
    Pentagon::GetGlobalSettings()->SetValue(hotkeyKey(), m_enterAction->isChecked() ? 0 : 1);
}

void ChatWindow::slot_destroyWhatsThis()
{
    QWhatsThis::hideText();
}
