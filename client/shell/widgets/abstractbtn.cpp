/*
 * Swaps the label's pixmap between three preloaded pictures as the pointer enters, presses,
 * releases and leaves, and turns a release inside the widget into MouseReleased. Setting the
 * normal picture shows it at once, while the hover and pressed ones wait for their event.
 */
#include "client/shell/widgets/abstractbtn.h"

#include <QEnterEvent>
#include <QMouseEvent>

AbstractBtn::AbstractBtn(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void AbstractBtn::SetNormalPixmap(const QString& path)
{
    m_normal = QPixmap(path);
    setPixmap(m_normal);
}

void AbstractBtn::SetHoverPixmap(const QString& path)
{
    m_hover = QPixmap(path);
}

void AbstractBtn::SetPressPixmap(const QString& path)
{
    m_pressed = QPixmap(path);
}

bool AbstractBtn::ReleaseInside(const QWidget* widget, const QPoint& pos)
{
    // Measured against the geometry in the parent's coordinates, as the
    // frame and the geometry coincide for child widgets.
    const QRect g = widget->geometry();
    const QPoint frame = widget->frameGeometry().topLeft();
    // For a child at x = 10 and 20 wide, pos.x() = 0 gives 10 > 10, which is outside; 1 to 19 give
    // 11 to 29, which are inside.
    const int x = pos.x() + frame.x();
    const int y = pos.y() + frame.y();
    return x > g.left() && y > g.top() && x < g.left() + g.width() && y < g.top() + g.height();
}

void AbstractBtn::enterEvent(QEnterEvent* event)
{
    setCursor(Qt::ArrowCursor);
    if (isEnabled()) {
        m_inside = true;
        setPixmap(m_hover);
    } else {
        setPixmap(m_normal);
    }
    QLabel::enterEvent(event);
}

void AbstractBtn::leaveEvent(QEvent* event)
{
    if (isEnabled())
        m_inside = false;
    setPixmap(m_normal);
    QLabel::leaveEvent(event);
}

void AbstractBtn::mouseMoveEvent(QMouseEvent* event)
{
    if (isEnabled())
        event->accept();
}

void AbstractBtn::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    if (event->button() == Qt::LeftButton)
        setPixmap(m_pressed);
    event->accept();
}

void AbstractBtn::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isEnabled())
        return;
    // Qt sends the release to the widget that took the press even if the pointer has left it, so
    // the position tells a click from a cancelled press.
    m_inside = ReleaseInside(this, event->position().toPoint());
    if (m_inside) {
        setPixmap(m_hover);
        event->accept();
        // The event is valid only during this call, so receivers must not keep the pointer.
        emit MouseReleased(event);
        return;
    }
    setPixmap(m_normal);
    event->accept();
}
