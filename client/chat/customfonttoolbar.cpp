/*
 * Paints a fixed 30-pixel strip: Qt fills the background from the palette, and paintEvent adds
 * only the separator on top.
 */
#include "client/chat/customfonttoolbar.h"

#include "client/chat/tiplook.h"

#include <QMouseEvent>
#include <QPainter>

CustomFontToolBar::CustomFontToolBar(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(30);
    setPalette(TipLook::twoColourPalette(QColor(234, 246, 250)));
    setAutoFillBackground(true);
    setMouseTracking(true);
}

void CustomFontToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TipLook::drawTopSeparator(this, painter);
}

void CustomFontToolBar::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    // Ignoring the move passes it on to the parent widget.
    event->ignore();
}
