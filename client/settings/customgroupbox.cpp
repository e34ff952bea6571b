#include "client/settings/customgroupbox.h"

#include <QMouseEvent>

CustomGroupBox::CustomGroupBox(QWidget* parent)
    : QGroupBox(parent)
{
}

void CustomGroupBox::mousePressEvent(QMouseEvent* event)
{
    // Ignored events travel on to the parent.
    event->ignore();
}
