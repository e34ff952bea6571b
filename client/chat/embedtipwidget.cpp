/*
 * Turns a numeric state into a tip text and a visibility. setState stores the number and
 * applyState maps it: 1, 2 and 4 pick a translated text and show the widget, 3 hides it.
 * retranslateUi keeps the three texts in members and then applies the state again, so a language
 * change reaches the label at once. The close button hides the tip but leaves the state as it was.
 */
#include "client/chat/embedtipwidget.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/chat/tiplook.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

EmbedTipWidget::EmbedTipWidget(QWidget* parent)
    : QWidget(parent)
{
    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/information_16x16.png")));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_close = new AbstractBtn(this);
    m_close->setFixedSize(16, 16);
    m_close->SetNormalPixmap(QStringLiteral(":/MainFrame/Resources/tipclose_normal.png"));
    m_close->SetHoverPixmap(QStringLiteral(":/MainFrame/Resources/tipclose_hover.png"));
    m_close->SetPressPixmap(QStringLiteral(":/MainFrame/Resources/tipclose_pressed.png"));

    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(5, 0, 5, 0);
    box->addWidget(m_icon);
    box->addWidget(m_text);
    box->addWidget(m_close);

    setMinimumHeight(20);
    setPalette(TipLook::twoColourPalette(QColor(255, 255, 187)));
    setAutoFillBackground(true);
    setMouseTracking(true);
    connect(m_close, &AbstractBtn::MouseReleased, this, &EmbedTipWidget::slot_CloseBtnClicked);
    // Has to come after the label is made, because it ends in applyState, which writes to m_text.
    retranslateUi();
}

void EmbedTipWidget::setState(int state)
{
    m_state = state;
    applyState();
}

QString EmbedTipWidget::text() const
{
    return m_text->text();
}

void EmbedTipWidget::retranslateUi()
{
    m_offlineText = tr("The contact is offline, your message will be saved as offline message.");
    m_busyText = tr("The contact is busy now. Maybe he/she will not reply immediately.");
    m_awayText = tr("The contact is not beside the computer. Maybe he/she will not reply immediately.");
    applyState();
}

void EmbedTipWidget::applyState()
{
    switch (m_state) {
    case 1:
        m_text->setText(m_offlineText);
        show();
        break;
    case 2:
        m_text->setText(m_busyText);
        show();
        break;
    // The label keeps its last text, so text() still returns it while the tip is hidden.
    case 3:
        hide();
        break;
    case 4:
        m_text->setText(m_awayText);
        show();
        break;
    // Another number stays in m_state but changes neither text nor visibility.
    default:
        break;
    }
}

void EmbedTipWidget::slot_CloseBtnClicked(QMouseEvent* event)
{
    // A null event or another mouse button leaves the tip open.
    if (event && event->button() == Qt::LeftButton)
        hide();
}

void EmbedTipWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void EmbedTipWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TipLook::drawBottomSeparator(this, painter);
}

void EmbedTipWidget::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    // The move goes on to the parent, so the message pane can still follow the pointer over the
    // tip.
    event->ignore();
}
