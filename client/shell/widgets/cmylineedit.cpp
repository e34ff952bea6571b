/*
 * Keeps the prompt as the field's real text in a grey colour. A mouse press empties the field and
 * turns the text black; losing focus writes the prompt back while it is enabled.
 */
#include "client/shell/widgets/cmylineedit.h"

#include <QPainter>

namespace {
const QColor kPromptColor(172, 168, 153);
}

CMyLineEdit::CMyLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void CMyLineEdit::SetTextColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Text, color);
    setPalette(pal);
}

void CMyLineEdit::SetPrompt(const QString& prompt)
{
    m_prompt = prompt;
    SetTextColor(kPromptColor);
    setText(m_prompt);
    // The limit also applies to the text just set: a prompt of 60 characters shows its first 50.
    setMaxLength(50);
    setFocusPolicy(Qt::ClickFocus);
}

void CMyLineEdit::SetPromptEnabled(bool enabled)
{
    m_promptEnabled = enabled;
}

void CMyLineEdit::DrawIcon(const QString& path)
{
    m_icon = QPixmap(path);
    update();
}

void CMyLineEdit::mousePressEvent(QMouseEvent*)
{
    clear();
    SetTextColor(Qt::black);
}

void CMyLineEdit::focusOutEvent(QFocusEvent*)
{
    if (!m_promptEnabled)
        return;
    SetTextColor(kPromptColor);
    setText(m_prompt);
    setFocusPolicy(Qt::ClickFocus);
}

void CMyLineEdit::inputMethodEvent(QInputMethodEvent*)
{
}

void CMyLineEdit::paintEvent(QPaintEvent* event)
{
    // The base class paints first, as it would otherwise cover the icon; the picture is then
    // stretched to 20 by 20.
    QLineEdit::paintEvent(event);
    if (m_icon.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(QRect(50, 0, 20, 20), m_icon);
}
