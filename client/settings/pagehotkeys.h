// The Hotkeys page of the settings window: the system-wide key that reads a
// waiting message (Ctrl+Alt+X or a combination captured in a hot-key edit)
// and the key that sends a chat message (Enter or Ctrl+Enter). The page only
// marks what changed; the window's Save writes the keys and announces a new
// read-message key to the main window. GUI thread; owned by the window.
#pragma once

#include <QWidget>

class HotkeyLineEdit;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;

class PageHotkeys : public QWidget
{
    Q_OBJECT
public:
    // Stored form of the default read-message key, Ctrl+Alt+X.
    static constexpr int kDefaultModifiers = 3;
    static constexpr int kDefaultKey = 88;

    explicit PageHotkeys(QWidget* parent = nullptr);

    void loadSettings();
    void retranslateUi();

    // 0 default, 1 custom.
    int readMsgHotkeyType() const;
    // 0 Enter, 1 Ctrl+Enter.
    int sendMsgHotkeyType() const;
    // The edit's text ("None" when empty), its modifier bits and key code.
    void customReadMsgHotkey(QString& text, int& modifiers, int& key) const;

    HotkeyLineEdit* hotkeyEdit() const { return m_hotkeyEdit; }
    QButtonGroup* readMsgGroup() const { return m_readMsgGroup; }
    QButtonGroup* sendMsgGroup() const { return m_sendMsgGroup; }

public slots:
    void slot_ChangeReadMsgHotkey(bool checked);
    void slot_ChangeSendMsgHotkey(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    QGroupBox* m_readMsgBox = nullptr;
    QRadioButton* m_defaultBtn = nullptr;
    QLabel* m_defaultLabel = nullptr;
    QRadioButton* m_customBtn = nullptr;
    HotkeyLineEdit* m_hotkeyEdit = nullptr;
    QButtonGroup* m_readMsgGroup = nullptr;
    QGroupBox* m_sendMsgBox = nullptr;
    QRadioButton* m_ctrlEnterBtn = nullptr;
    QRadioButton* m_enterBtn = nullptr;
    QButtonGroup* m_sendMsgGroup = nullptr;
};
