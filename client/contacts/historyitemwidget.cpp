/*
 * Lays out one call record as an icon beside two lines of text, working from its own copy of the
 * record. nameText() and detailText() format the strings and retranslateUi() puts them into the
 * labels, at the end of the constructor and again on a language change. The icon is set once, as
 * the record does not change after construction.
 */
#include "client/contacts/historyitemwidget.h"

#include "platform/wintext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

HistoryItemWidget::HistoryItemWidget(const RecordItem& record, QWidget* parent)
    : QWidget(parent)
    , m_record(record)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("kindIcon"));
    m_iconLabel->setFixedSize(16, 16);
    const QString icon = KindIcon(record.m_nKind);
    if (!icon.isEmpty())
        m_iconLabel->setPixmap(QPixmap(icon));

    // Names come from peers: never interpreted as markup.
    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_detailLabel = new QLabel(this);
    m_detailLabel->setObjectName(QStringLiteral("detailLabel"));
    // detailText() wraps its line in a font tag, so this label has to read markup; names from
    // peers do not go into it.
    m_detailLabel->setTextFormat(Qt::RichText);
    // The grey line is one size smaller, so start and duration fit the
    // narrow main window.
    QFont small = m_detailLabel->font();
    // A font sized in pixels reports -1 here and is left alone. 9 points become 8, while 8 stays
    // 8.
    if (small.pointSizeF() > 8)
        small.setPointSizeF(small.pointSizeF() - 1);
    m_detailLabel->setFont(small);
    for (QLabel* l : {m_nameLabel, m_detailLabel}) {
        // Ignored keeps the text's width out of the layout, so a long nickname is cut off instead
        // of widening the row.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setContentsMargins(0, 0, 0, 0);
    }

    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addWidget(m_nameLabel);
    lines->addWidget(m_detailLabel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 2, 0);
    row->setSpacing(6);
    row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);

    retranslateUi();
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
    // front() needs at least one element, hence the test for an empty list.
    out = m_record.m_participants.empty() ? StructFriendInfo() : m_record.m_participants.front();
}

QString HistoryItemWidget::nameText() const
{
    StructFriendInfo p;
    firstParticipant(p);
    // One arg() call with both values fills the markers in a single pass. With two chained calls,
    // a nickname such as "%2" would itself be replaced by the login id.
    return QStringLiteral("%1(%2)").arg(platform::FromWide(p.szNickName, NICKNAME_LEN),
                                        platform::FromWide(p.szLoginID, LOGIN_ID_LEN));
}

QString HistoryItemWidget::detailText() const
{
    // A duration of 75 seconds ends the English line with "Duration:00:01:15".
    return QStringLiteral("<font color=gray>%1 %2:%3</font>")
        .arg(m_record.m_startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), tr("Duration"),
             m_record.m_duration.toString(QStringLiteral("hh:mm:ss")));
}

void HistoryItemWidget::retranslateUi()
{
    m_nameLabel->setText(nameText());
    m_detailLabel->setText(detailText());
}

void HistoryItemWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
