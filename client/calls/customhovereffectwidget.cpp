/*
 * Swaps the palette when the mouse enters and puts the saved one back when it leaves.
 */
#include "client/calls/customhovereffectwidget.h"

#include <QEnterEvent>

CustomHoverEffectWidget::CustomHoverEffectWidget(QWidget* parent)
    : QWidget(parent)
{
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255));
    setPalette(white);
}

void CustomHoverEffectWidget::enterEvent(QEnterEvent* event)
{
    // Saved before the hover palette is set; in the other order leaveEvent would restore the hover
    // colours.
    m_saved = palette();
    QPalette hover;
    hover.setColor(QPalette::WindowText, QColor(0, 0, 0));
    hover.setColor(QPalette::Window, QColor(197, 231, 246));
    setPalette(hover);
    QWidget::enterEvent(event);
}

void CustomHoverEffectWidget::leaveEvent(QEvent* event)
{
    setPalette(m_saved);
    QWidget::leaveEvent(event);
}
