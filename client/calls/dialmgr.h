// The dial page of the main window: a country box, the number entry with
// its completer over the remembered numbers, the twelve keys, the call
// button, the recent-calls menu and the call rules. A checked number goes to
// the session manager as a one-party call whose other participant is a
// telephone number (picture index and global id words -911). The page owns
// the phone book window: its requests pass on to the communication manager
// and the service's answers come back to it through the page; names are
// asked of the current-user record's IPhoneBook, which is the phone book.
// GUI thread; the main window owns the page.
#pragma once

#include "client/calls/padkey.h"
#include "interfaces/logicrecords.h"
#include "client/shell/recorditem.h"

#include <QString>
#include <QWidget>

#include <functional>

class AbstractBtn;
class CallRecordMenu;
class ClearLineEdit;
class CommonButton;
class QAction;
class QCompleter;
class QLabel;
class QMouseEvent;
class QPushButton;
class QStringListModel;
class QTextBrowser;
class Phonebook;
class StaticComboBox;

class DialMgr : public QWidget
{
    Q_OBJECT
public:
    using SoundPlayer = std::function<void(const QString&)>;

    static constexpr int MaxNumberLength = 18;
    static constexpr int MinNumberLength = 4;
    // Key values of signal_DialBtn beyond the digits (the shared keypad's).
    static constexpr int KeyStar = PadKeyStar;
    static constexpr int KeyPound = PadKeyPound;

    explicit DialMgr(QWidget* parent = nullptr);
    ~DialMgr() override;

    // Sets the rules text back to its top.
    void resetScroll();
    // Refills the page's country box in the current language; nothing when
    // no dial page exists.
    static void reloadInstanceCountryList();
    static DialMgr* instance() { return s_instance; }
    void reloadCountryList();
    void selectDefaultCountry();
    void retranslateUi();
    // The shell's sound path; tones play only while signed in and idle.
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }

    // "<program folder>/<account>/phonenumbers.txt"; empty for an account
    // that cannot name a folder.
    static QString RememberedNumbersPath(const QString& account);
    // Reads the remembered numbers, adds the entry's text when it is new
    // (the file is rewritten whole, through a temporary file) and returns a
    // new model over them, owned by the completer.
    QStringListModel* rememberNumber(const QString& path);

    StaticComboBox* countryBox() const { return m_countryBox; }
    QLabel* codeLabel() const { return m_codeLabel; }
    QLabel* exampleNumber() const { return m_exampleNumber; }
    ClearLineEdit* numberEdit() const { return m_numberEdit; }
    AbstractBtn* keyButton(int value) const;
    AbstractBtn* callButton() const { return m_callBtn; }
    AbstractBtn* phoneBookButton() const { return m_phoneBookBtn; }
    QPushButton* recentCallsButton() const { return m_recentBtn; }
    CallRecordMenu* recentCallsMenu() const { return m_recordMenu; }
    QWidget* rulesPanel() const { return m_rulesPanel; }
    QTextBrowser* rulesText() const { return m_rulesText; }
    CommonButton* rulesButton() const { return m_rulesBtn; }
    QCompleter* completer() const { return m_completer; }
    Phonebook* phoneBook() const { return m_phoneBook; }

signals:
    void signal_DialBtn(int);
    void signal_ViewHistory();
    void signal_CallCertainPhone(CFriendInfoArray);
    void signal_UpdateCertainNumberInfo(int, QString, QString, QString, QString);
    void signal_AddPhoneNumber(QString, QString, QString, QString);
    void signal_DelPhoneNumber(int);
    void signal_RefreshPhoneBook();

public slots:
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_OnGetPhonebook(int flag, int result, CPhoneBookItemArray items);
    void slot_CallCertainNumber(QString name, QString code, QString number);
    void slot_OnAddPhoneNumber(int flag, int result, int index);
    void slot_ViewBindPhones(StructFriendInfo info);
    void slot_Logout();
    void slot_CallAction();
    void slot_AddRecord(RecordItem record);

private slots:
    void slot_OpenPhoneBook(QMouseEvent* event);
    void slot_MenuItemTriggered(QAction* action);
    void slot_ShowHideCallRule();
    void slot_Press_1(QMouseEvent* event);
    void slot_Press_2(QMouseEvent* event);
    void slot_Press_3(QMouseEvent* event);
    void slot_Press_4(QMouseEvent* event);
    void slot_Press_5(QMouseEvent* event);
    void slot_Press_6(QMouseEvent* event);
    void slot_Press_7(QMouseEvent* event);
    void slot_Press_8(QMouseEvent* event);
    void slot_Press_9(QMouseEvent* event);
    void slot_Press_0(QMouseEvent* event);
    void slot_Press_star(QMouseEvent* event);
    void slot_Press_well(QMouseEvent* event);
    void slot_Call(QMouseEvent* event);
    void slot_RememberInput();
    void slot_CountryChanged(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void placeCall(const QString& name, const QString& code, const QString& number);
    void playKeyTone(const QString& file);
    void pressKey(int index, QMouseEvent* event);
    void showMessage(const QString& text);
    void layoutPage();

    static DialMgr* s_instance;
    AbstractBtn* m_keys[12] = {};
    StaticComboBox* m_countryBox = nullptr;
    QLabel* m_stepOneLabel = nullptr;
    QLabel* m_stepTwoLabel = nullptr;
    QLabel* m_exampleCaption = nullptr;
    QLabel* m_exampleNumber = nullptr;
    QLabel* m_codeLabel = nullptr;
    ClearLineEdit* m_numberEdit = nullptr;
    CommonButton* m_rulesBtn = nullptr;
    QWidget* m_rulesPanel = nullptr;
    QTextBrowser* m_rulesText = nullptr;
    AbstractBtn* m_callBtn = nullptr;
    AbstractBtn* m_phoneBookBtn = nullptr;
    QPushButton* m_recentBtn = nullptr;
    CallRecordMenu* m_recordMenu = nullptr;
    QCompleter* m_completer = nullptr;
    QString m_emptyMessage;
    QString m_shortMessage;
    QString m_invalidMessage;
    SoundPlayer m_soundPlayer;
    // Without a parent: a window of its own, deleted with the page.
    Phonebook* m_phoneBook = nullptr;
};
