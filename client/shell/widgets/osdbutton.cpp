/*
 * Builds the icon with its hover or press effect in a pixmap, which the paint handler copies to
 * the top left corner.
 */
#include "client/shell/widgets/osdbutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>

OsdButton::OsdButton(QWidget* parent)
    : QToolButton(parent)
{
}

void OsdButton::SetFrameColor(const QColor& color)
{
    m_frameColor = color;
    update();
}

QSize OsdButton::sizeHint() const
{
    return iconSize();
}

void OsdButton::mouseMoveEvent(QMouseEvent* event)
{
    // Accepted here so that moves over the button do not travel on to the parent.
    event->accept();
}

QPixmap OsdButton::RenderedPixmap() const
{
    // The normal picture is used in every state; the effects below are painted on this copy.
    QPixmap pixmap = icon().pixmap(iconSize(), QIcon::Normal, QIcon::Off);
    if (pixmap.isNull())
        return pixmap;
    QStyleOptionToolButton option;
    option.initFrom(this);
    QPainter painter(&pixmap);
    const QRect outline(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    // Tested before hover, since a pressed button usually has the mouse over it as well and must
    // look pressed.
    if (isDown()) {
        painter.fillRect(pixmap.rect(), QColor(0, 0, 0, 64));
        painter.setPen(QColor(0, 0, 0, 192));
        painter.drawRect(outline);
    } else if (option.state & QStyle::State_MouseOver) {
        painter.fillRect(pixmap.rect(), QColor(255, 255, 255, 64));
        painter.setPen(m_frameColor);
        painter.drawRect(outline);
    }
    return pixmap;
}

void OsdButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, RenderedPixmap());
}
