/*
 * Captures a shortcut by filtering its own key events before the line edit handles them. A press
 * records the modifier bits and the key and writes the readable form into the field; a release
 * with no modifier left decides whether that text stays. m_completed links the two, telling a full
 * shortcut from modifiers pressed alone. Clearing the field brings back the "None" word through
 * textChanged.
 */
#include "client/shell/widgets/hotkeylineedit.h"

#include <QKeyEvent>
#include <QKeySequence>

HotkeyLineEdit::HotkeyLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    installEventFilter(this);
    connect(this, &QLineEdit::textChanged, this, &HotkeyLineEdit::slot_AutoFinish);
    RetranslateNoneText();
    setText(m_emptyText);
}

HotkeyLineEdit::~HotkeyLineEdit()
{
    removeEventFilter(this);
}

void HotkeyLineEdit::SetHotkey(int modifiers, int key)
{
    // Only the stored values change; the displayed text is left to the caller.
    m_modifiers = modifiers;
    m_key = key;
}

void HotkeyLineEdit::GetHotkey(int& modifiers, int& key) const
{
    modifiers = m_modifiers;
    key = m_key;
}

void HotkeyLineEdit::RetranslateNoneText()
{
    m_emptyText = tr("None");
}

QString HotkeyLineEdit::KeyName(int key)
{
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

void HotkeyLineEdit::slot_AutoFinish(const QString& text)
{
    // setText emits textChanged again, but that nested call sees a non-empty text and stops there.
    if (text.isEmpty())
        setText(m_emptyText);
}

void HotkeyLineEdit::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateNoneText();
    QLineEdit::changeEvent(event);
}

bool HotkeyLineEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        return QLineEdit::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers m = key->modifiers();
        struct Row {
            Qt::KeyboardModifiers mods;
            int bits;
            const char* prefix;
        };
        // The bits add up, Alt 1, Ctrl 2 and Shift 4, so Ctrl+Shift is 6. The comparison is exact,
        // so Ctrl+Alt+Shift matches no row.
        static const Row rows[] = {
            {Qt::AltModifier, 1, "Alt+"},
            {Qt::ControlModifier, 2, "Ctrl+"},
            {Qt::ControlModifier | Qt::AltModifier, 3, "Ctrl+Alt+"},
            {Qt::ShiftModifier, 4, "Shift+"},
            {Qt::AltModifier | Qt::ShiftModifier, 5, "Alt+Shift+"},
            {Qt::ControlModifier | Qt::ShiftModifier, 6, "Ctrl+Shift+"},
        };
        bool matched = false;
        for (const Row& row : rows) {
            if (m == row.mods) {
                m_modifiers = row.bits;
                // Starting again from the bare prefix keeps an auto-repeated key from piling up:
                // Ctrl+K stays "Ctrl+K" and does not become "Ctrl+KK".
                setText(QLatin1String(row.prefix));
                matched = true;
                break;
            }
        }
        if (!matched && m == Qt::NoModifier) {
            m_modifiers = 3;
            m_key = key->key();
            setText(QStringLiteral("Ctrl+Alt+%1").arg(KeyName(key->key())));
            m_completed = true;
            return false;
        }
        const int k = key->key();
        if (k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Clear) {
            // Emptying the text makes slot_AutoFinish show the "None" word.
            clear();
        } else if (key->text().isEmpty()) {
            // A key that produces no text, such as Ctrl itself, leaves just the prefix and waits
            // for the next key.
            return false;
        } else {
            m_key = k;
            setText(QStringLiteral("%1%2").arg(text(), KeyName(k)));
            m_completed = true;
        }
        return QLineEdit::eventFilter(watched, event);
    }

    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier) {
            // For Ctrl+K, releasing K first still reports Ctrl and changes nothing; releasing Ctrl
            // then finds the shortcut complete and keeps it. Had only Ctrl been pressed, the field
            // would be cleared.
            if (m_completed) {
                m_completed = false;
                return false;
            }
            clear();
        }
        return QLineEdit::eventFilter(watched, event);
    }
    return QLineEdit::eventFilter(watched, event);
}
