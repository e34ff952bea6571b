/*
 * Swaps the whole palette on enter and leave, and reports releases only in between.
 */
#include "client/shell/widgets/colorfullabel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

ColorfulLabel::ColorfulLabel(QWidget* parent)
    : QLabel(parent)
    , m_hoverPalette(QApplication::palette())
{
}

void ColorfulLabel::SetTextColor(const QColor& color)
{
    // Changes only the stored hover palette, so a new colour shows at the next enter.
    m_hoverPalette.setColor(QPalette::WindowText, color);
}

void ColorfulLabel::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    // Saved at each enter, so a palette set between two hovers is the one restored.
    m_savedPalette = palette();
    setPalette(m_hoverPalette);
    QLabel::enterEvent(event);
}

void ColorfulLabel::leaveEvent(QEvent* event)
{
    m_hovered = false;
    setPalette(m_savedPalette);
    QLabel::leaveEvent(event);
}

void ColorfulLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_hovered)
        emit signal_Clicked(event);
    event->accept();
}
