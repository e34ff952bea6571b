/*
 * Shows the hint as ordinary line edit text in a grey palette, with m_editing false meanwhile.
 * ShowHint enters that state; a mouse press, a key or a later setText leaves it through ClearHint,
 * and losing focus with nothing entered returns to it.
 */
#include "client/shell/widgets/tooltiplineedit.h"

#include "client/shell/widgets/lineeditbutton.h"

#include <QIcon>

ToolTipLineEdit::ToolTipLineEdit(QWidget* parent)
    : IconLineEdit(parent)
{
    LineEditButton* clearButton = SetRightIcon(QIcon(QStringLiteral(":/MainFrame/Resources/clear.png")));
    connect(clearButton, &QAbstractButton::clicked, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, &ToolTipLineEdit::updateRightButton);
    updateRightButton();
    languageChanged();
}

QString ToolTipLineEdit::EnteredText() const
{
    const QString current = text();
    // Text equal to the hint counts as empty, even when typed: with the hint "Search", typing
    // Search gives an empty string.
    return current == m_hint ? QString() : current;
}

void ToolTipLineEdit::setText(const QString& text)
{
    if (!m_hintSet) {
        m_hintSet = true;
        // Stored before ShowHint, so that updateRightButton, run by the text change, finds the
        // hint and hides the clear button.
        m_hint = text;
        ShowHint();
        return;
    }
    ClearHint();
    QLineEdit::setText(text);
}

void ToolTipLineEdit::languageChanged()
{
    m_editing = false;
    m_hintSet = false;
    m_normalPalette = palette();
    m_hintPalette = QPalette();
    m_hintPalette.setColor(QPalette::Text, Qt::gray);
}

void ToolTipLineEdit::ShowHint()
{
    setPalette(m_hintPalette);
    QLineEdit::setText(m_hint);
    m_editing = false;
}

void ToolTipLineEdit::ClearHint()
{
    setPalette(m_normalPalette);
    QLineEdit::clear();
    m_editing = true;
}

void ToolTipLineEdit::updateRightButton()
{
    RightButton()->setVisible(!EnteredText().isEmpty());
}

void ToolTipLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (!m_editing)
        ClearHint();
    IconLineEdit::mousePressEvent(event);
}

void ToolTipLineEdit::keyPressEvent(QKeyEvent* event)
{
    // Emptied before the base class handles the key, so the first character does not land in the
    // hint.
    if (!m_editing)
        ClearHint();
    IconLineEdit::keyPressEvent(event);
}

void ToolTipLineEdit::focusOutEvent(QFocusEvent* event)
{
    if (EnteredText().isEmpty())
        ShowHint();
    IconLineEdit::focusOutEvent(event);
}
