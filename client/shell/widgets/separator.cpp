/*
 * Draws the rule as an empty label's HLine frame, coloured through the palette's WindowText.
 */
#include "client/shell/widgets/separator.h"

Separator::Separator(QWidget* parent)
    : QLabel(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::gray);
    setPalette(pal);
    setFrameShape(QFrame::HLine);
    setFixedHeight(10);
}
