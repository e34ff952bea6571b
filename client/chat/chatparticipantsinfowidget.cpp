/*
 * Lays out two large avatar buttons in a fixed-width column, the contact's near the top and the
 * user's near the bottom, and passes their clicks on as the panel's own signals. The constructor
 * creates the buttons before it calls setupLayout(), which needs both pointers set.
 */
#include "client/chat/chatparticipantsinfowidget.h"

#include "client/shell/widgets/osdbutton.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

OsdButton* avatarButton(QWidget* parent)
{
    auto* b = new OsdButton(parent);
    b->setIconSize(QSize(128, 128));
    // Read after the icon size is set, so that the hint can take the 128 pixel icon into account.
    b->setFixedSize(b->sizeHint());
    return b;
}

} // namespace

ChatParticipantsInfoWidget::ChatParticipantsInfoWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    createButtons();
    setupLayout();
    setFixedWidth(150);
}

void ChatParticipantsInfoWidget::createButtons()
{
    m_participant = avatarButton(this);
    m_mine = avatarButton(this);
    connect(m_participant, &QToolButton::clicked, this, &ChatParticipantsInfoWidget::signal_ParticipantIconClicked);
    connect(m_mine, &QToolButton::clicked, this, &ChatParticipantsInfoWidget::signal_MyIconClicked);
}

void ChatParticipantsInfoWidget::setupLayout()
{
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_participant);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_mine);
    bottom->addStretch();
    auto* box = new QVBoxLayout(this);
    box->addSpacing(20);
    box->addLayout(top);
    box->addStretch();
    box->addLayout(bottom);
    box->addSpacing(20);
}

void ChatParticipantsInfoWidget::setParticipantIcon(const QIcon& icon)
{
    m_participant->setIcon(icon);
}

void ChatParticipantsInfoWidget::setMyIcon(const QIcon& icon)
{
    m_mine->setIcon(icon);
}

// Runs for moves without a pressed button too, because the constructor turns tracking on. Ignoring
// the event lets it travel on to the parent widget.
void ChatParticipantsInfoWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    event->ignore();
}
