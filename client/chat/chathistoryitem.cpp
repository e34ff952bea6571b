/*
 * Shows message HTML in a browser without scroll bars, next to a replay button that appears while
 * the mouse is over the row. HTML is sanitized on its way into the document. Since the text cannot
 * scroll, the row sets its own height from the text layout, and it does so only when a resize
 * event arrives.
 */
#include "client/chat/chathistoryitem.h"

#include "client/chat/chathistorywidget.h"
#include "client/chat/htmlsanitizer.h"
#include "client/shell/widgets/commonbutton.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>

ChatHistoryItem::ChatHistoryItem(QWidget* parent)
    : QWidget(parent)
{
    m_browser = new ChatHistoryWidget(this);
    m_replayBtn = new CommonButton(this);
    m_replayBtn->hide();
    // Without tracking, move events come only while a button is held down.
    setMouseTracking(true);
    m_browser->setMouseTracking(true);
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browser);
    auto* side = new QVBoxLayout;
    side->addSpacing(10);
    side->addWidget(m_replayBtn);
    side->addStretch();
    // Keeps the side column at least 80 pixels wide while the button is hidden, so showing it on
    // hover does not narrow the text and wrap it anew.
    side->addItem(new QSpacerItem(80, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(side);
    retranslateUi();
}

void ChatHistoryItem::appendHtml(const QString& html)
{
    m_browser->textCursor().insertHtml(HtmlSanitizer::sanitize(html));
}

void ChatHistoryItem::retranslateUi()
{
    m_replayBtn->setText(tr("Replay"));
}

void ChatHistoryItem::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ChatHistoryItem::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void ChatHistoryItem::enterEvent(QEnterEvent* event)
{
    // Qt sends no leave event to a parent when the mouse moves onto its child, so the button stays
    // visible and can be clicked.
    m_hovered = true;
    m_replayBtn->show();
    update();
    QWidget::enterEvent(event);
}

void ChatHistoryItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_replayBtn->hide();
    update();
    QWidget::leaveEvent(event);
}

void ChatHistoryItem::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPainter painter(this);
        // Children are painted after their parent, so this colour lies behind the browser and the
        // button.
        painter.fillRect(rect(), QColor(219, 243, 251, 255));
    }
    QWidget::paintEvent(event);
}

void ChatHistoryItem::resizeEvent(QResizeEvent* event)
{
    QTextDocument* doc = m_browser->document();
    const QRectF block = doc->documentLayout()->blockBoundingRect(doc->lastBlock());
    qDebug() << QStringLiteral("##### doc sz(%1, %2) #####").arg(block.width()).arg(block.height());
    // Growing the height re-enters here once with the same block, which
    // leaves the height as it is.
    const int wanted = int(block.height() + 30);
    // Resizing only on a difference ends the recursion: a block 50 high asks for 80, and the
    // nested call finds 80 already set.
    if (height() != wanted)
        resize(width(), wanted);
    QWidget::resizeEvent(event);
}
