/*
 * Shows one line of text in a strip and hides it through a timer that each showTip starts afresh.
 */
#include "client/chat/timertip.h"

#include "client/chat/tiplook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int kShownMs = 5000;
}

TimerTip::TimerTip(QWidget* parent)
    : QWidget(parent)
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    m_label = new QLabel(this);
    // The texts are our own warnings; never markup.
    m_label->setTextFormat(Qt::PlainText);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(5, 0, 5, 0);
    box->addWidget(m_label);
    setMinimumHeight(20);
    setPalette(TipLook::twoColourPalette(QColor(224, 237, 251)));
    setAutoFillBackground(true);
    // Moves are then delivered without a button held, which mouseMoveEvent relies on.
    setMouseTracking(true);
}

void TimerTip::showTip(const QString& text)
{
    m_label->setText(text);
    m_timer->stop();
    // Each tip gets its full time: one shown at 0 ms and another at 3000 ms leave the strip up
    // until 8000 ms.
    m_timer->start(kShownMs);
    show();
}

QString TimerTip::text() const
{
    return m_label->text();
}

void TimerTip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TipLook::drawBottomSeparator(this, painter);
}

void TimerTip::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    // An ignored move goes on to the parent widget.
    event->ignore();
}
