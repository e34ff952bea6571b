/*
 * Draws one call record as a row with an icon and two text lines, and keeps it fitted and
 * highlighted. The constructor copies the record, builds the labels and fills them through the
 * same update methods that later refreshes use. Resizing and a language change both lead to
 * updateDateLine(), which picks the longest start format that fits. The enter, leave and press
 * handlers set two flags and repaint, and paintEvent() turns those flags into a background colour.
 */
#include "client/calls/historyitemwidget.h"

#include "client/shell/widgets/noresponseclickedlabel.h"
#include "platform/wintext.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QColor kHoverColour(219, 243, 251);
const QColor kPressedColour(197, 231, 246);
} // namespace

HistoryItemWidget::HistoryItemWidget(const RecordItem& record, QWidget* parent)
    : QWidget(parent)
    , m_record(record)
{
    setMouseTracking(true);
    m_iconLabel = new NoResponseClickedLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("kindIcon"));
    m_iconLabel->setFixedSize(32, 32);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    // Nicknames are chosen by other users: plain text, never markup.
    m_nameLabel = new NoResponseClickedLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_dateLabel = new NoResponseClickedLabel(this);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setTextFormat(Qt::RichText);
    // The grey line is one size smaller, so start and duration fit the
    // narrow main window.
    QFont small = m_dateLabel->font();
    // pointSizeF() is -1 for a font sized in pixels, which this test leaves as it is. A 9 point
    // font becomes 8, while an 8 point one stays at 8.
    if (small.pointSizeF() > 8)
        small.setPointSizeF(small.pointSizeF() - 1);
    m_dateLabel->setFont(small);
    // Long names are cut by the narrow main window, not widened by it.
    for (QLabel* line : {static_cast<QLabel*>(m_nameLabel), static_cast<QLabel*>(m_dateLabel)})
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The labels must exist by now, since this sets the duration word and writes the date line
    // with it.
    retranslateUi();
    updateIcon();
    updateName();
    updateDateLine();

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(m_nameLabel);
    lines->addWidget(m_dateLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_iconLabel);
    row->addLayout(lines, 1);
    row->addStretch();
}

QString HistoryItemWidget::KindIcon(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral(":/MainFrame/Resources/incoming.png");
    case 1: return QStringLiteral(":/MainFrame/Resources/outgoing.png");
    case 2: return QStringLiteral(":/MainFrame/Resources/missed.png");
    case 3: return QStringLiteral(":/MainFrame/Resources/chat.png");
    default: return {};
    }
}

void HistoryItemWidget::firstParticipant(StructFriendInfo& out) const
{
    out = m_record.m_participants.empty() ? StructFriendInfo() : m_record.m_participants.front();
}

// A nickname Ann with login ann7 gives "Ann(ann7)"; a record with no participants gives "()".
QString HistoryItemWidget::nameText() const
{
    StructFriendInfo p;
    firstParticipant(p);
    // One filling pass: a "%1" inside a nickname stays as it is.
    return QStringLiteral("%1(%2)").arg(platform::FromWide(p.szNickName, NICKNAME_LEN),
                                        platform::FromWide(p.szLoginID, LOGIN_ID_LEN));
}

QString HistoryItemWidget::dateText(const QString& startFormat) const
{
    return QStringLiteral("<font color=gray>%1</font>").arg(plainDateText(startFormat));
}

// The line without its markup, so that its width can be measured; a duration of 75 seconds reads
// 00:01:15.
QString HistoryItemWidget::plainDateText(const QString& startFormat) const
{
    return QStringLiteral("%1 %2: %3")
        .arg(m_record.m_startTime.toString(startFormat), m_durationWord,
             m_record.m_duration.toString(QStringLiteral("hh:mm:ss")));
}

void HistoryItemWidget::retranslateUi()
{
    m_durationWord = tr("Duration");
    updateDateLine();
}

void HistoryItemWidget::updateIcon()
{
    const QString icon = KindIcon(m_record.m_nKind);
    if (icon.isEmpty())
        m_iconLabel->clear();
    else
        m_iconLabel->setPixmap(QPixmap(icon));
}

void HistoryItemWidget::updateName()
{
    m_nameLabel->setText(nameText());
}

void HistoryItemWidget::updateDateLine()
{
    // Until the row is laid out its width says nothing. A narrow row gives
    // up the year before the seconds, so a longer "Duration" word (English)
    // keeps the same time as a short one.
    const QStringList formats = {QStringLiteral("yyyy-MM-dd hh:mm:ss"), QStringLiteral("MM-dd hh:mm:ss"),
                                 QStringLiteral("MM-dd hh:mm")};
    QString text = dateText(formats.first());
    if (testAttribute(Qt::WA_WState_Visible) || testAttribute(Qt::WA_Resized)) {
        const QFontMetrics metrics = m_dateLabel->fontMetrics();
        const int room = m_dateLabel->contentsRect().width();
        // The formats run from 19 to 14 to 11 characters of start time. The text is assigned
        // before the width test, so the last format stands when none fits. Plain text is measured
        // because the font tag takes no room on screen.
        for (const QString& format : formats) {
            text = dateText(format);
            if (metrics.horizontalAdvance(plainDateText(format)) <= room)
                break;
        }
    }
    m_dateLabel->setText(text);
}

void HistoryItemWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A wider row may get back a longer format, a narrower one may need a shorter.
    updateDateLine();
}

void HistoryItemWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void HistoryItemWidget::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    repaint();
    event->ignore();
}

void HistoryItemWidget::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // The press ends here as well, so the row does not come back dark when the mouse returns.
    m_pressed = false;
    repaint();
    event->ignore();
}

void HistoryItemWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    repaint();
    // QWidget's default double-click handler calls this method, so ignoring the event here passes
    // on double clicks as well as presses.
    event->ignore();
}

// The pressed fill covers the hover fill and is reached only while hovered; a row without the
// mouse paints no background here.
void HistoryItemWidget::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPainter painter(this);
        painter.fillRect(rect(), kHoverColour);
        if (m_pressed)
            painter.fillRect(rect(), kPressedColour);
    }
    event->ignore();
}
