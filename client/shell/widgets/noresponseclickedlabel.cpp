/*
 * Ignored presses, releases and moves are offered to the parent widget next. Shortened text is
 * drawn here, but only for plain text without a picture; QLabel paints everything else.
 */
#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

NoResponseClickedLabel::NoResponseClickedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void NoResponseClickedLabel::SetElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // The layout may now give less than the text needs.
    setMinimumWidth(mode == Qt::ElideNone ? 0 : 1);
    update();
}

QString NoResponseClickedLabel::ShownText() const
{
    // Cutting markup could split a tag, so a label is shortened only when its format was set to
    // plain text; QLabel's default, automatic detection, does not count.
    if (m_elide == Qt::ElideNone || textFormat() != Qt::PlainText)
        return text();
    return fontMetrics().elidedText(text(), m_elide, contentsRect().width());
}

void NoResponseClickedLabel::paintEvent(QPaintEvent* event)
{
    if (m_elide == Qt::ElideNone || textFormat() != Qt::PlainText || !pixmap().isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Uses the label's own palette, so shortened text keeps the colour set for it.
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), ShownText());
}

void NoResponseClickedLabel::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::enterEvent(QEnterEvent* event) { event->ignore(); }
void NoResponseClickedLabel::leaveEvent(QEvent* event) { event->ignore(); }
