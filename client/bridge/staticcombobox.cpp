/*
 * Accepts each mouse move without calling QComboBox, which ends its propagation.
 */
#include "client/bridge/staticcombobox.h"

#include <QMouseEvent>

void StaticComboBox::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
