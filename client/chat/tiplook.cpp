/*
 * Paints and colours strips for widgets that pass themselves in; nothing is kept between calls.
 */
#include "client/chat/tiplook.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace {

QPen separatorPen()
{
    return QPen(QBrush(QColor(127, 157, 185, 255), Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

void TipLook::drawBottomSeparator(QWidget* widget, QPainter& painter)
{
    painter.setPen(separatorPen());
    // The last pixel row: a strip 20 high gets its line at y 19.
    painter.drawLine(0, widget->height() - 1, widget->width() - 1, widget->height() - 1);
}

void TipLook::drawTopSeparator(QWidget* widget, QPainter& painter)
{
    painter.setPen(separatorPen());
    painter.drawLine(0, 0, widget->width(), 0);
}

QPalette TipLook::twoColourPalette(const QColor& window)
{
    // The number 10 read as a QRgb is red 0, green 0, blue 10. QPalette derives its other colours
    // from these two.
    return QPalette(QColor(QRgb(10)), window);
}

void TipLook::applyStripGradient(QWidget* widget)
{
    // The gradient spans the height at the time of the call, so a widget that changes height needs
    // the call again.
    QLinearGradient gradient(0, 0, 0, widget->height());
    gradient.setColorAt(0.0, QColor(219, 241, 249));
    gradient.setColorAt(0.5, QColor(243, 250, 252));
    gradient.setColorAt(1.0, QColor(219, 241, 249));
    QPalette pal;
    pal.setBrush(widget->backgroundRole(), QBrush(gradient));
    widget->setPalette(pal);
}

QPalette TipLook::darkLabelPalette()
{
    QPalette pal;
    pal.setColor(QPalette::WindowText, QColor(13, 55, 85));
    return pal;
}
