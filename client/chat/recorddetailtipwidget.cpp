/*
 * Fills a strip of two avatar and text pairs for one chat record. The captions are kept as members
 * by retranslateUi, and setRecord joins them with the record's values, so a language change
 * reaches the labels with the next setRecord. Resizing applies the background again, and painting
 * adds a rule along the bottom edge.
 */
#include "client/chat/recorddetailtipwidget.h"

#include "client/shell/customchathistorysqlquerymodel.h"
#include "client/chat/historylook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

QLabel* MakeTextLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Nicknames are typed by other people: never read as markup.
    label->setTextFormat(Qt::PlainText);
    // The label's own palette is copied and one role replaced, so its other colours stay as they
    // were.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(13, 55, 85));
    label->setPalette(pal);
    return label;
}

} // namespace

RecordDetailTipWidget::RecordDetailTipWidget(QWidget* parent)
    : QFrame(parent)
{
    m_senderAvatar = new QLabel(this);
    m_senderText = MakeTextLabel(this);
    m_senderText->setObjectName(QStringLiteral("senderLabel"));
    m_receiverAvatar = new QLabel(this);
    m_receiverText = MakeTextLabel(this);
    m_receiverText->setObjectName(QStringLiteral("receiverLabel"));
    // The time goes to a second line rather than past the edge when the
    // records side is narrow.
    m_receiverText->setWordWrap(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_senderAvatar);
    layout->addWidget(m_senderText);
    layout->addSpacing(30);
    layout->addWidget(m_receiverAvatar);
    layout->addWidget(m_receiverText);
    layout->addStretch();

    setAutoFillBackground(true);
    // The captions have to be in place before the first setRecord, which builds its texts from
    // them.
    retranslateUi();
    updateBackground();
}

void RecordDetailTipWidget::retranslateUi()
{
    m_senderCaption = tr("Sender");
    m_receiverCaption = tr("Receiver");
    m_timeCaption = tr("Message Time");
}

void RecordDetailTipWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QFrame::changeEvent(event);
}

void RecordDetailTipWidget::setRecord(int senderAvatar, const QString& senderNickname,
                                      const QString& senderLoginId, int receiverAvatar,
                                      const QString& receiverNickname, const QString& receiverLoginId,
                                      const QString& dateTime)
{
    // The receiver's two labels are emptied as well, whatever the other arguments hold.
    if (senderAvatar == -1) {
        m_senderAvatar->clear();
        m_senderText->clear();
        m_receiverAvatar->clear();
        m_receiverText->clear();
        return;
    }
    m_senderAvatar->setPixmap(CustomChatHistorySqlQueryModel::SmallAvatar(senderAvatar));
    m_receiverAvatar->setPixmap(CustomChatHistorySqlQueryModel::SmallAvatar(receiverAvatar));
    // One arg call with all the values fills the places in a single pass, so a nickname typed as
    // "%3" is shown as it is. Chained calls would replace it with the login id.
    m_senderText->setText(QStringLiteral("%1: %2(%3)").arg(m_senderCaption, senderNickname, senderLoginId));
    m_receiverText->setText(QStringLiteral("%1: %2(%3)    %4: %5")
                                .arg(m_receiverCaption, receiverNickname, receiverLoginId, m_timeCaption, dateTime));
}

void RecordDetailTipWidget::updateBackground()
{
    HistoryLook::ApplyStripBackground(this);
}

void RecordDetailTipWidget::resizeEvent(QResizeEvent* event)
{
    updateBackground();
    QFrame::resizeEvent(event);
}

void RecordDetailTipWidget::paintEvent(QPaintEvent* event)
{
    // The frame is painted first so that the rule, on the last pixel row, lies over it.
    QFrame::paintEvent(event);
    QPainter painter(this);
    HistoryLook::DrawStripRule(painter, height() - 1, width());
}
