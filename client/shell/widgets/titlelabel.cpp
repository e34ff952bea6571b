/*
 * Keeps the raw text in m_text and rebuilds the shown text from it when a colour is set. Entering
 * and leaving recolour it through SetColorName, and a release inside the hovered label emits
 * MouseReleased.
 */
#include "client/shell/widgets/titlelabel.h"

#include "client/shell/widgets/abstractbtn.h"

#include <QEnterEvent>
#include <QMouseEvent>

TitleLabel::TitleLabel(QWidget* parent)
    : QLabel(parent)
{
}

void TitleLabel::SetText(const QString& text)
{
    m_text = text;
    // Back to plain text, so a colour set earlier is gone until the next SetColorName.
    setTextFormat(Qt::PlainText);
    setText(m_text);
}

int TitleLabel::TextWidth() const
{
    // Measured from m_text, as text() may hold the font markup.
    return fontMetrics().horizontalAdvance(m_text);
}

void TitleLabel::SetTextColor(const QColor& color)
{
    SetColorName(color.name());
}

void TitleLabel::SetColorName(const QString& name)
{
    // Rich text only for the colour; the stored text itself is shown as typed.
    setTextFormat(Qt::RichText);
    setText(QStringLiteral("<font color=") + name + QStringLiteral(">") + m_text.toHtmlEscaped() + QStringLiteral("</font>"));
}

void TitleLabel::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    SetColorName(QStringLiteral("lightblue"));
    QLabel::enterEvent(event);
}

void TitleLabel::leaveEvent(QEvent* event)
{
    m_hovered = false;
    SetColorName(QStringLiteral("white"));
    QLabel::leaveEvent(event);
}

void TitleLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // After a press here the label receives the release even when the mouse has moved outside;
    // that is no click.
    if (!AbstractBtn::ReleaseInside(this, event->position().toPoint()))
        m_hovered = false;
    if (m_hovered)
        emit MouseReleased(event);
}
