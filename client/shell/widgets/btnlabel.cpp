/*
 * Ignores mouse presses and releases so that Qt offers them to the parent widget.
 */
#include "client/shell/widgets/btnlabel.h"

#include <QMouseEvent>

BtnLabel::BtnLabel(QWidget* parent)
    : QLabel(parent)
{
}

void BtnLabel::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

void BtnLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}
