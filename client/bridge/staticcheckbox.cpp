/*
 * Accepts each mouse move without calling QCheckBox, which ends its propagation.
 */
#include "client/bridge/staticcheckbox.h"

#include <QMouseEvent>

void StaticCheckBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
