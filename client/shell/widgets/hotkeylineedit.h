// Read-only field that captures a keyboard shortcut. The modifier set is
// kept as hot-key modifier bits (Alt 1, Ctrl 2, Shift 4) and the key as the
// toolkit's key code; a key pressed without modifiers becomes Ctrl+Alt+key.
#pragma once

#include <QLineEdit>

class HotkeyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit HotkeyLineEdit(QWidget* parent = nullptr);
    ~HotkeyLineEdit() override;

    void SetHotkey(int modifiers, int key);
    void GetHotkey(int& modifiers, int& key) const;
    void RetranslateNoneText();
    QString EmptyText() const { return m_emptyText; }

    static QString KeyName(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void slot_AutoFinish(const QString& text);

private:
    int m_modifiers = 3;
    int m_key = 88;
    bool m_completed = false;
    QString m_emptyText;
};
