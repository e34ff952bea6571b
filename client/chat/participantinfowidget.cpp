/*
 * Shows one contact as an icon beside a line of rich text. The constructor builds both labels and
 * starts in state 1; later setParticipantInfo replaces the text and setState the icon with its
 * tip, independently of each other. The tips are copied from translated strings held as members,
 * which retranslateUi refills on a language change.
 */
#include "client/chat/participantinfowidget.h"

#include "client/chat/tiplook.h"
#include "client/shell/richtextrule.h"
#include "platform/wintext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Counted in QString units before escaping, so the cut cannot split an entity.
constexpr int kIntroShown = 30;
}

ParticipantInfoWidget::ParticipantInfoWidget(QWidget* parent)
    : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_icon->setPalette(TipLook::darkLabelPalette());
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setPalette(TipLook::darkLabelPalette());

    auto* row = new QHBoxLayout;
    row->addWidget(m_icon);
    row->addWidget(m_text);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(10, 5, 5, 5);
    box->addLayout(row);

    // Without tracking, move events arrive only while a button is held, and mouseMoveEvent could
    // not set the cursor on plain hovering.
    setMouseTracking(true);
    setAutoFillBackground(true);
    // Must come before setState(1), which copies the offline text into the icon's tip.
    retranslateUi();
    TipLook::applyStripGradient(this);
    setState(1);
}

void ParticipantInfoWidget::setParticipantInfo(const StructFriendInfo& info)
{
    const QString loginId = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    QString intro = platform::FromWide(info.szIntro, INTRO_LEN);
    // An intro of 31 characters becomes its first 30 plus three dots, while one of 30 stays whole.
    // The tip below gets this shortened text too.
    if (intro.size() > kIntroShown)
        intro = QStringLiteral("%1...").arg(intro.left(kIntroShown));
    // The texts come from the server and from the contact: never markup.
    m_text->setText(QStringLiteral("%1(%2): <font color=gray>%3</font>")
                        .arg(nickname.toHtmlEscaped(), loginId.toHtmlEscaped(), intro.toHtmlEscaped()));
    // A tip is taken for markup only when it looks like it: escaping would
    // show the entities of a signature that does not.
    if (!intro.isEmpty())
        m_text->setToolTip(RichTextRule::PlainTip(intro));
}

// An unknown state leaves the previous icon and tip in place.
void ParticipantInfoWidget::setState(int state)
{
    switch (state) {
    case 1:
        m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/state_offline.png")));
        m_icon->setToolTip(m_offlineText);
        break;
    case 2:
        m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/state_busy.png")));
        m_icon->setToolTip(m_busyText);
        break;
    case 3:
        m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/state_online.png")));
        m_icon->setToolTip(m_idleText);
        break;
    case 4:
        m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/state_leave.png")));
        m_icon->setToolTip(m_leaveText);
        break;
    default:
        break;
    }
}

void ParticipantInfoWidget::retranslateUi()
{
    m_idleText = tr("Idle");
    m_offlineText = tr("Offline");
    m_busyText = tr("Busy");
    m_leaveText = tr("Leave");
}

// Returns the label's markup, including the font tag and escaped characters, not the plain text.
QString ParticipantInfoWidget::text() const
{
    return m_text->text();
}

void ParticipantInfoWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The background is already filled when this runs, so the separator is drawn on top of it.
void ParticipantInfoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TipLook::drawBottomSeparator(this, painter);
}

void ParticipantInfoWidget::resizeEvent(QResizeEvent* event)
{
    TipLook::applyStripGradient(this);
    QWidget::resizeEvent(event);
}

// Ignoring the event lets it travel on to the parent widget.
void ParticipantInfoWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    event->ignore();
}
