/*
 * Builds and runs one row for a session participant. The constructor decides whether the entry is
 * a friend or a telephone or voice test entry; that flag steers the chat button and, except in
 * UpdateInfo(), the picture and the name line. The name takes two steps: ShowInfo() composes the
 * full line in m_name, ShowName() fits it to the label, again after each resize. SetState() moves
 * the row through a table of allowed steps and takes its texts from retranslateUi(), which
 * therefore has to run first. Clicks leave as signals that carry data from the row's current
 * record.
 */
#include "client/calls/sessionparticipant.h"

#include "client/calls/minidialpanel.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/separator.h"
#include "interfaces/reservedunitids.h"
#include "platform/wintext.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

using reservedunitids::PHONE_NUMBER_UNIT_ID;
using reservedunitids::VOICE_TEST_UNIT_ID;

// Longest login id shown whole on a telephone row, in characters: 20 stay as they are, 21 become
// the first 20 and "...".
constexpr int LoginIdShown = 20;

// The stem picks the three pictures: "chat_16x16" gives
// ":/MainFrame/Resources/chat_16x16_norm.png" and the same with "_hover" and "_pressed". The
// button starts hidden, since the mouse is not yet known to be over the row.
AbstractBtn* SmallButton(QWidget* parent, const QString& stem)
{
    const QString base = QStringLiteral(":/MainFrame/Resources/") + stem;
    auto* button = new AbstractBtn(parent);
    button->SetNormalPixmap(base + QStringLiteral("_norm.png"));
    button->SetHoverPixmap(base + QStringLiteral("_hover.png"));
    button->SetPressPixmap(base + QStringLiteral("_pressed.png"));
    button->hide();
    return button;
}

// Which states a row may go to from which: bit n of allowedFrom[s] is state n.
constexpr unsigned AllowedFrom[8] = {
    1u << 0,                          // connecting
    (1u << 0) | (1u << 6),            // ringing
    1u << 1,                          // accepted
    (1u << 1) | (1u << 2) | (1u << 6),  // joined
    (1u << 3) | (1u << 6),            // in progress
    1u << 4,                          // ended
    1u << 0,                          // incoming
    ~0u,                              // forwarding: from any
};

} // namespace

SessionParticipant::SessionParticipant(QWidget* parent, const CONCISEINFO& info)
    : QWidget(parent)
    , m_info(info)
{
    // Either of two marks makes a telephone entry: the reserved phone number id as picture index,
    // or that id in all three parts of the global id. One or two matching parts are not enough.
    // The voice test is told by its picture index alone.
    const LOGICGLOBALID& id = info.globalID;
    const bool telephone = info.nPictureIndex == PHONE_NUMBER_UNIT_ID
        || (id.nUnitType == PHONE_NUMBER_UNIT_ID && id.nClusterId == PHONE_NUMBER_UNIT_ID
            && id.nUnitID == PHONE_NUMBER_UNIT_ID);
    m_isContact = !(telephone || info.nPictureIndex == VOICE_TEST_UNIT_ID);
    setMouseTracking(true);

    m_pictureBtn = new OsdButton(this);
    m_pictureBtn->setIconSize(QSize(32, 32));
    connect(m_pictureBtn, &QToolButton::clicked, this, &SessionParticipant::slot_viewProfile);
    m_nameLabel = new QLabel(this);
    // A name is text from outside: with QLabel's default format, markup in it would be rendered.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_hostLabel = new QLabel(this);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setFixedHeight(16);
    m_chatBtn = SmallButton(this, QStringLiteral("chat_16x16"));
    m_hangupBtn = SmallButton(this, QStringLiteral("hangup_16x16"));
    connect(m_chatBtn, &AbstractBtn::MouseReleased, this, &SessionParticipant::slot_startChat);
    connect(m_hangupBtn, &AbstractBtn::MouseReleased, this, &SessionParticipant::slot_hangUp);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Separator(this));
    auto* row = new QHBoxLayout;
    row->addWidget(m_pictureBtn);
    auto* lines = new QVBoxLayout;
    auto* first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    // The name takes the room the row has; the line never widens the window.
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(m_nameLabel, 1);
    first->addWidget(m_hostLabel);
    first->addStretch();
    auto* second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->addWidget(m_stateLabel);
    second->addWidget(m_chatBtn);
    second->addWidget(m_hangupBtn);
    second->addStretch();
    lines->addLayout(first);
    lines->addLayout(second);
    row->addLayout(lines);
    layout->addLayout(row);

    ShowInfo();
    // Made without a parent, so Qt does not delete it with the row; the destructor does.
    m_panel = new MiniDialPanel(info.globalID, info.szNickName);
    connect(m_panel, &MiniDialPanel::signal_StepOperation, this, &SessionParticipant::signal_StepOperation);
    // Comes last because it writes to the labels and buttons made above. With m_state still 0 it
    // also puts the connecting text on the state line.
    retranslateUi();
}

SessionParticipant::~SessionParticipant()
{
    delete m_panel;
}

// Needs m_info and m_isContact set. A friend with nick "Sky" and login "sky7" becomes "Sky
// (sky7)", with both on separate lines in the picture's tool tip.
void SessionParticipant::ShowInfo()
{
    const QString nick = platform::FromWide(m_info.szNickName, NICKNAME_LEN);
    QString login = platform::FromWide(m_info.szLoginID, LOGIN_ID_LEN);
    if (m_isContact) {
        m_pictureBtn->setIcon(
            QIcon(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_%1.png").arg(m_info.nPictureIndex)));
        m_pictureBtn->setToolTip(RichTextRule::PlainTip(nick + QLatin1Char('\n') + login));
        // A member the service has not named yet is shown by his id alone.
        m_name = login.isEmpty() ? nick : QStringLiteral("%1 (%2)").arg(nick, login);
        ShowName();
        return;
    }
    m_pictureBtn->setIcon(QIcon(QStringLiteral(":/MainFrame/Resources/tel.png")));
    m_pictureBtn->setToolTip(QString());
    if (login.isEmpty()) {
        m_name = nick;
        ShowName();
        return;
    }
    if (login.size() > LoginIdShown)
        login = login.left(LoginIdShown) + QStringLiteral("...");
    m_name = QStringLiteral("%1 (%2)").arg(nick, login);
    ShowName();
}

// Cuts from m_name each time, not from the label's own text, so a name shortened in a narrow row
// comes back when the row grows.
void SessionParticipant::ShowName()
{
    // Until the row is laid out its width says nothing.
    QString shown = m_name;
    if (m_nameLabel->testAttribute(Qt::WA_Resized))
        shown = m_nameLabel->fontMetrics().elidedText(m_name, Qt::ElideRight, m_nameLabel->contentsRect().width());
    m_nameLabel->setText(shown);
    m_nameLabel->setToolTip(shown == m_name ? QString() : RichTextRule::PlainTip(m_name));
}

// The layout has already given the label its new width here, so ShowName() measures the right one.
void SessionParticipant::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ShowName();
}

// Example: joined (3) has bits 1, 2 and 6 in the table, so it is refused from connecting (0) and
// accepted from ringing (1). Repeating the present state is refused too, except for connecting and
// forwarding. A forwarding row can take only forwarding again or a code of 8 or more.
int SessionParticipant::SetState(int state)
{
    // A negative state would index before the start of both tables.
    if (state < 0)
        return -1;
    if (state < 8) {
        // A stored code of 8 or more allows only the forwarding state.
        const bool allowed = m_state < 8 ? (AllowedFrom[state] >> m_state) & 1u : state == StateForwarding;
        if (!allowed)
            return -1;
        m_stateLabel->setText(m_stateTexts[state]);
    }
    // Codes of 8 or more arrive here from any state, unchecked, and leave the label's text alone.
    m_state = state;
    return 0;
}

// Changes the label only, not m_state. The next accepted state below 8 replaces the text, and so
// does a language change while the stored state is below 8.
void SessionParticipant::SetStateText(const QString& text)
{
    m_stateLabel->setText(text);
}

// Enabling does not bring the button back at once; the next enterEvent() does.
void SessionParticipant::SetHangupDisabled(bool disabled)
{
    m_hangupDisabled = disabled;
    if (disabled)
        m_hangupBtn->hide();
}

// m_isContact is true only while ShowInfo() runs: a telephone row takes on the avatar and the
// two-line tip, yet still gets no chat button and answers IsContact() as before.
int SessionParticipant::UpdateInfo(const CONCISEINFO& info)
{
    m_info = info;
    // The contact form whatever the row was made as.
    const bool wasContact = m_isContact;
    m_isContact = true;
    ShowInfo();
    m_isContact = wasContact;
    return 0;
}

void SessionParticipant::ResetMiniDialPanel()
{
    m_panel->AskForwardType();
}

// Refills the texts SetState() reads and renews the one on display. A stored code of 8 or more has
// no text, so the label keeps what it shows.
void SessionParticipant::retranslateUi()
{
    m_stateTexts[0] = tr("Connecting. . .");
    m_stateTexts[1] = tr("Ringing. . .");
    m_stateTexts[2] = tr("Accept invitation");
    m_stateTexts[3] = tr("Join Session Successfully");
    m_stateTexts[4] = tr("Call in Progress");
    m_stateTexts[5] = tr("Call Ended");
    m_stateTexts[6] = tr("Incoming call");
    m_stateTexts[7] = tr("Start forwarding...");
    if (m_state >= 0 && m_state < 8)
        m_stateLabel->setText(m_stateTexts[m_state]);
    m_chatBtn->setToolTip(tr("Chat with this contact"));
    m_hangupBtn->setToolTip(tr("Hang up"));
    m_hostLabel->setText(m_info.nInitiator == 1 ? tr("Host") : QString());
}

void SessionParticipant::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void SessionParticipant::enterEvent(QEnterEvent* event)
{
    if (!m_hangupDisabled)
        m_hangupBtn->show();
    if (m_isContact)
        m_chatBtn->show();
    QWidget::enterEvent(event);
}

// Hides both without looking at the flags; hiding a hidden button changes nothing.
void SessionParticipant::leaveEvent(QEvent* event)
{
    m_hangupBtn->hide();
    m_chatBtn->hide();
    QWidget::leaveEvent(event);
}

void SessionParticipant::slot_startChat(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_startChat(m_info);
}

// Sends the row itself along with the record, so the receiver knows which row was meant. Nothing
// is removed here.
void SessionParticipant::slot_hangUp(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        emit signal_hangUp(this, m_info);
}

void SessionParticipant::slot_viewProfile()
{
    if (m_info.nPictureIndex != PHONE_NUMBER_UNIT_ID)
        emit signal_viewProfile(m_info.globalID);
}
