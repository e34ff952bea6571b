/*
 * An empty paint handler lets the parent show through; mouse tracking delivers moves without a
 * button held, and each is passed on.
 */
#include "client/shell/widgets/noframetoolbar.h"

#include <QMouseEvent>

NoFrameToolbar::NoFrameToolbar(QWidget* parent)
    : QToolBar(parent)
{
    setMouseTracking(true);
}

void NoFrameToolbar::paintEvent(QPaintEvent*)
{
}

void NoFrameToolbar::mouseMoveEvent(QMouseEvent* event)
{
    if (QWidget* parent = parentWidget())
        parent->setCursor(Qt::ArrowCursor);
    event->ignore();
}
