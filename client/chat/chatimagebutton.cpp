/*
 * Swaps the label's picture as the mouse enters, leaves, presses and releases, and signals the
 * release while enabled.
 */
#include "chatimagebutton.h"

#include <QMouseEvent>

ChatImageButton::ChatImageButton(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
}

void ChatImageButton::SetNormalPixmap(const QString& path)
{
    m_normal = QPixmap(path);
    showPicture(m_normal);
}

void ChatImageButton::SetHoverPixmap(const QString& path)
{
    m_hover = QPixmap(path);
}

void ChatImageButton::SetPressPixmap(const QString& path)
{
    m_pressed = QPixmap(path);
}

void ChatImageButton::showPicture(const QPixmap& picture)
{
    // A picture not set or not loaded is null: the one on show stays.
    if (!picture.isNull())
        setPixmap(picture);
}

void ChatImageButton::enterEvent(QEnterEvent* event)
{
    showPicture(m_hover);
    QLabel::enterEvent(event);
}

void ChatImageButton::leaveEvent(QEvent* event)
{
    showPicture(m_normal);
    QLabel::leaveEvent(event);
}

void ChatImageButton::mousePressEvent(QMouseEvent* event)
{
    showPicture(m_pressed);
    QLabel::mousePressEvent(event);
}

void ChatImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release here even after the pointer was dragged off the label, so its
    // position picks the picture.
    showPicture(rect().contains(event->position().toPoint()) ? m_hover : m_normal);
    if (isEnabled())
        emit MouseReleased(event);
}
