// The General page of the settings window: start at log-in, the interface
// language, what a double-click on a contact does, how contacts are labelled,
// music while signing in, and the application font. Auto-start, double-click
// action, display mode and music are only marked here and written by the
// window's Save; the language and the font take effect and are stored at
// once. GUI thread; owned by the window.
#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class Separator;

class PageGeneral : public QWidget
{
    Q_OBJECT
public:
    explicit PageGeneral(QWidget* parent = nullptr);

    void loadSettings();
    void retranslateUi();

    int autoRunState() const;
    QString language() const;
    int doubleClickAction() const;
    int startMusicState() const;
    int displayMode() const;

    // "<program folder>/settings.ini", where the font is kept.
    static QString SettingsFile();

    QCheckBox* autoRunBox() const { return m_autoRunBox; }
    QComboBox* languageBox() const { return m_languageBox; }
    QCheckBox* startMusicBox() const { return m_startMusicBox; }
    QButtonGroup* doubleClickGroup() const { return m_dbClickGroup; }
    QButtonGroup* displayModeGroup() const { return m_displayModeGroup; }
    QFontComboBox* fontFamilyBox() const { return m_fontFamilyBox; }
    QComboBox* fontSizeBox() const { return m_fontSizeBox; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void slot_AutoRunSlot(int state);
    void slot_SetLanguage(int row);
    void slot_DbToChat(bool checked);
    void slot_DbToCall(bool checked);
    void slot_StartMusic(int state);
    void slot_onlyNickname(bool checked);
    void slot_onlyUsername(bool checked);
    void slot_both(bool checked);
    void slot_ChangeAppFont();

private:
    void ConnectLanguageBox(bool connected);
    void SelectLanguage(const QString& code);

    QGroupBox* m_groupBox = nullptr;
    QLabel* m_languageLabel = nullptr;
    QCheckBox* m_autoRunBox = nullptr;
    QComboBox* m_languageBox = nullptr;
    QCheckBox* m_startMusicBox = nullptr;
    QLabel* m_dbClickLabel = nullptr;
    QRadioButton* m_dbToChat = nullptr;
    QRadioButton* m_dbToCall = nullptr;
    QButtonGroup* m_dbClickGroup = nullptr;
    QLabel* m_displayModeLabel = nullptr;
    QRadioButton* m_onlyNickname = nullptr;
    QRadioButton* m_onlyUsername = nullptr;
    QRadioButton* m_both = nullptr;
    QButtonGroup* m_displayModeGroup = nullptr;
    QLabel* m_fontLabel = nullptr;
    QFontComboBox* m_fontFamilyBox = nullptr;
    QComboBox* m_fontSizeBox = nullptr;
    Separator* m_separators[4] = {};
};
