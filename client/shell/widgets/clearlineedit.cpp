/*
 * Shows the hint by writing it into the field, so comparing text() with m_hint is what tells hint
 * from input. The pointer drives the switch: entering removes the hint and takes focus, leaving an
 * empty field puts it back and drops focus.
 */
#include "client/shell/widgets/clearlineedit.h"

#include "client/shell/widgets/lineeditbutton.h"

#include <QEnterEvent>
#include <QIcon>

// The palette is copied before ShowHint() can grey it; enterEvent() restores this copy.
ClearLineEdit::ClearLineEdit(QWidget* parent)
    : IconLineEdit(parent)
    , m_normalPalette(palette())
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    LineEditButton* clear = SetRightIcon(QIcon(QStringLiteral(":/MainFrame/Resources/clear.png")));
    clear->setObjectName(QStringLiteral("clearButton"));
    // The text is already empty when listeners of the clear signal run.
    connect(clear, &QAbstractButton::clicked, this, &ClearLineEdit::ClearText);
    connect(this, &QLineEdit::textChanged, this, &ClearLineEdit::updateRightButton);
    // No textChanged has come yet, so this first call hides the button of the empty field.
    updateRightButton();
}

void ClearLineEdit::SetHintText(const QString& hint)
{
    m_hint = hint;
    ShowHint();
}

void ClearLineEdit::ShowHint()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, Qt::gray);
    setPalette(pal);
    setText(m_hint);
}

void ClearLineEdit::updateRightButton()
{
    RightButton()->setVisible(!text().isEmpty());
}

bool ClearLineEdit::HoldsText() const
{
    return !text().isEmpty() && (m_hint.isEmpty() || text() != m_hint);
}

void ClearLineEdit::ClearText()
{
    clear();
    // QLineEdit raises textEdited only for edits by the user, not for clear(), hence the emit by
    // hand.
    emit textEdited(QString());
    emit signal_clearBtnClicked();
}

void ClearLineEdit::enterEvent(QEnterEvent* event)
{
    if (!m_hint.isEmpty() && text() == m_hint) {
        clear();
        setPalette(m_normalPalette);
        setFocus();
    }
    IconLineEdit::enterEvent(event);
}

void ClearLineEdit::leaveEvent(QEvent* event)
{
    if (!m_hint.isEmpty() && text().isEmpty()) {
        ShowHint();
        clearFocus();
    }
    IconLineEdit::leaveEvent(event);
}
