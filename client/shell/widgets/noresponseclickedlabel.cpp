#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QEnterEvent>
#include <QMouseEvent>

NoResponseClickedLabel::NoResponseClickedLabel(QWidget* parent)
    : QLabel(parent)
{
}

void NoResponseClickedLabel::mousePressEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::mouseReleaseEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::mouseMoveEvent(QMouseEvent* event) { event->ignore(); }
void NoResponseClickedLabel::enterEvent(QEnterEvent* event) { event->ignore(); }
void NoResponseClickedLabel::leaveEvent(QEvent* event) { event->ignore(); }
