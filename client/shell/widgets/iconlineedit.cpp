/*
 * Places icon buttons as children over the ends of a line edit and reserves room for them by
 * style-sheet padding. Setting an icon replaces the button, positions it and recomputes the
 * padding, while a resize only moves the buttons.
 */
#include "client/shell/widgets/iconlineedit.h"

#include "client/shell/widgets/lineeditbutton.h"

#include <QStyle>

IconLineEdit::IconLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    UpdateStyleSheet();
}

LineEditButton* IconLineEdit::MakeButton(const QIcon& icon)
{
    auto* button = new LineEditButton(this);
    button->setIcon(icon);
    button->setCursor(Qt::ArrowCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

LineEditButton* IconLineEdit::SetLeftIcon(const QIcon& icon)
{
    // The earlier button is destroyed, so pointers and connections a caller got from a previous
    // call end here. Deleting null on the first call does nothing.
    delete m_leftButton;
    m_leftButton = MakeButton(icon);
    PlaceButtons();
    UpdateStyleSheet();
    return m_leftButton;
}

LineEditButton* IconLineEdit::SetRightIcon(const QIcon& icon)
{
    delete m_rightButton;
    m_rightButton = MakeButton(icon);
    PlaceButtons();
    UpdateStyleSheet();
    return m_rightButton;
}

void IconLineEdit::UpdateStyleSheet()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // A 16-pixel button with a frame width of 2 gives a padding of 18; a side without a button
    // gets 0.
    const int left = m_leftButton ? m_leftButton->sizeHint().width() + frame : 0;
    const int right = m_rightButton ? m_rightButton->sizeHint().width() + frame : 0;
    setStyleSheet(QStringLiteral("QLineEdit { padding-left: %1px; padding-right: %2px }").arg(left).arg(right));
}

void IconLineEdit::PlaceButtons()
{
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    if (m_leftButton) {
        const QSize size = m_leftButton->sizeHint();
        m_leftButton->resize(size);
        m_leftButton->move(2 * frame, (height() - size.height()) / 2);
    }
    if (m_rightButton) {
        const QSize size = m_rightButton->sizeHint();
        m_rightButton->resize(size);
        // rect().right() is width minus one: at width 200, button 16 and frame 2 the button starts
        // at x 179.
        m_rightButton->move(rect().right() - size.width() - 2 * frame, (height() - size.height()) / 2);
    }
}

void IconLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceButtons();
}
