// The login page of the main window: the remembered accounts, the password
// and the login button. It asks the communication manager to log in and
// hears the result; remembered passwords, auto-login and the relogin
// countdown are not kept here yet.
#pragma once

#include "logicrecords.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginMgr : public QWidget
{
    Q_OBJECT
public:
    explicit LoginMgr(QWidget* parent = nullptr);

    // Fills the account list from "users.ini" in the program folder (array
    // "Users", key "user_loginid") and selects "RecentLogin"/"user_loginid".
    void loadUserList();

    QComboBox* accountBox() const { return m_account; }
    QLineEdit* passwordEdit() const { return m_password; }
    QPushButton* loginButton() const { return m_loginBtn; }
    QPushButton* settingsButton() const { return m_settingsBtn; }

signals:
    void signal_OpenSettingDlg(int page, QString account);
    void signal_Login(QString account, QString password, int state);
    void signal_Logout();

public slots:
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_StartReloginProcess();

private slots:
    void slot_LoginClicked();
    void slot_SettingsClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();

    QLabel* m_accountLabel = nullptr;
    QComboBox* m_account = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_loginBtn = nullptr;
    QPushButton* m_settingsBtn = nullptr;
    QLabel* m_stateLabel = nullptr;
    bool m_signingIn = false;
};
