/*
 * Draws the button as its bare icon by asking the style for a push button's label alone, so no
 * bevel is painted around it.
 */
#include "client/shell/widgets/lineeditbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

LineEditButton::LineEditButton(QWidget* parent)
    : QAbstractButton(parent)
{
}

QSize LineEditButton::sizeHint() const
{
    return iconSize();
}

void LineEditButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.icon = icon();
    option.iconSize = iconSize();
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}
