// The dial-pad page: a number line and the digit keys in a scroll area. The
// phone book, call rules and the country list are not kept here yet; the
// account's remembered-numbers file is removed at logout.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QScrollArea;

class DialMgr : public QWidget
{
    Q_OBJECT
public:
    explicit DialMgr(QWidget* parent = nullptr);
    ~DialMgr() override;

    // Scrolls the page back to its top.
    void resetScroll();
    // Refills the page's country list in the current language; nothing when
    // no dial page exists.
    static void reloadInstanceCountryList();
    static DialMgr* instance() { return s_instance; }
    int countryReloads() const { return m_countryReloads; }

    // "<program folder>/<account>/phonenumbers.txt"; empty for an account
    // that cannot name a folder.
    static QString RememberedNumbersPath(const QString& account);

    QScrollArea* scrollArea() const { return m_scroll; }
    QLineEdit* numberEdit() const { return m_number; }

signals:
    void signal_ViewHistory();
    void signal_UpdateCertainNumberInfo(int, QString, QString, QString, QString);
    void signal_AddPhoneNumber(QString, QString, QString, QString);
    void signal_DelPhoneNumber(int);
    void signal_RefreshPhoneBook();
    void signal_DialBtn(int);
    void signal_CallCertainPhone(CFriendInfoArray);

public slots:
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_OnGetPhonebook(int flag, int result, CPhoneBookItemArray items);
    void slot_OnAddPhoneNumber(int flag, int result, int index);
    void slot_ViewBindPhones(StructFriendInfo info);
    void slot_Logout();

private slots:
    void slot_KeyClicked();
    void slot_CallClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    static DialMgr* s_instance;
    QScrollArea* m_scroll = nullptr;
    QLineEdit* m_number = nullptr;
    QPushButton* m_callBtn = nullptr;
    QPushButton* m_historyBtn = nullptr;
    int m_countryReloads = 0;
};
