/*
 * The empty paintEvent() keeps the style from drawing its grip, and the background stays unfilled.
 */
#include "client/shell/widgets/customsplitterhandle.h"

CustomSplitterHandle::CustomSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setAutoFillBackground(false);
}

void CustomSplitterHandle::paintEvent(QPaintEvent*) {}
