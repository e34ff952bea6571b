// The login page of the main window: remembered users (from "users.ini"),
// the password, the presence state to appear in, and the login itself. It
// hands the login to the communication manager and turns the outcome into
// the window's reactions: remembering the user, error boxes, a lock behind a
// verification picture after three wrong passwords in a row, and a
// 35-second countdown before an automatic relogin after the connection broke.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/bridge/recentuserinfo.h"
#include "client/bridge/visualvalidation.h"
#include "client/shell/widgets/messagewindow.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ColorfulLabel;
class CommonButton;
class CommonMenu;
class EncryptionMgr;
class OsdButton;
class PasswdLineEdit;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QMovie;
class QPushButton;
class QTimer;
class StaticCheckBox;
class StaticComboBox;
class UsersFile;
class VKeyboard;

class LoginMgr : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RELOGIN_SECONDS = 35;
    static constexpr int WRONG_PASSWORDS_BEFORE_LOCK = 3;

    explicit LoginMgr(QWidget* parent = nullptr);
    ~LoginMgr() override;

    // Fills the account list from "users.ini" in the program folder, creating
    // the file when it is missing, selects the recent user and logs in at
    // once when that user asked for auto-login.
    void loadUserList();
    // Writes a missing "users.ini": no recent user, no users.
    void createUserFile();
    // Writes the remembered users through `write`, named `what` among the
    // writes owed when the disk refuses it.
    void writeUsersFile(const QString& what, const std::function<bool(UsersFile&)>& write);
    // Remembers the user of a successful login (login id, nickname and
    // picture from the login answer; password, state and boxes from the form).
    void saveUserList(const StructFriendInfo& info);
    // Forgets a remembered user: "users.ini" rewritten without it, its
    // settings and its folder in the program folder removed.
    void deleteUserInfo(const QString& loginId);
    // Deletes the files of an account folder, then the folder itself when it
    // is empty. Only a folder directly inside the program folder and named
    // like an account is touched; a symbolic link is removed, not followed.
    static void removeUserFolder(const QString& folder);

    // Plays a WAV file once without waiting (the error sound); none by default.
    void SetSoundPlayer(std::function<void(const QString&)> player) { m_soundPlayer = std::move(player); }
    // Process-wide counters back to their start values.
    static void ResetSharedCounters();

    QComboBox* accountBox() const;
    QLineEdit* passwordEdit() const;
    QPushButton* loginButton() const;
    QPushButton* settingsButton() const;
    QPushButton* cancelButton() const;
    QPushButton* stateButton() const;
    QPushButton* retryLoginButton() const;
    QPushButton* retryCancelButton() const;
    StaticCheckBox* rememberBox() const { return m_rememberBox; }
    StaticCheckBox* autoLoginBox() const { return m_autoLoginBox; }
    QWidget* retryPanel() const { return m_retryPanel; }
    QLabel* retryMessage() const { return m_retryMessage; }
    QLabel* nicknameLabel() const { return m_nickname; }
    QLabel* avatarLabel() const { return m_avatar; }
    QLabel* loadingLabel() const { return m_loadingText; }
    ColorfulLabel* deleteLink() const { return m_deleteLink; }
    VKeyboard* virtualKeyboard() const { return m_vkeyboard; }
    CommonMenu* stateMenu() const { return m_stateMenu; }
    // Null until the first lock.
    VisualValidation* verificationDialog() const { return m_verification; }
    // Null until the first delete question.
    MessageWindow* deleteQuestion() const { return m_deleteBox; }
    QTimer* reloginTimer() const { return m_reloginTimer; }
    const QList<RecentUserInfo>& recentUsers() const { return m_users; }
    QString avatarPicture() const { return m_avatarPath; }
    int currentState() const;
    bool isLocked() const { return m_locked; }
    bool isRelogin() const { return m_relogin; }
    bool isLoggingIn() const;
    static int failureCount();
    static int reloginCountdown();

signals:
    void signal_Login(QString account, QString password, int state);
    void signal_OpenSettingDlg(int page, QString account);
    void signal_Logout();

public slots:
    void slot_StartReloginProcess();
    void slot_Unlock();
    void slot_OnLogined(int result, StructFriendInfo info);

private slots:
    void slot_LoginStatusBtnClicked();
    void slot_AllowLoginDetection();
    void slot_LoginStateChanged(QAction* action);
    void slot_CancelBtnClicked();
    void slot_Login();
    void slot_SetUserInformation(int index);
    void slot_AccountEdited(const QString& text);
    void slot_SettingBtnClicked();
    void slot_DeleteRecentUserInfo(QMouseEvent* event);
    void slot_ConfirmDel();
    void slot_RetryLoginAction();
    void slot_CancelRetryLogin();
    void slot_LoginNowBtnClicked();
    void slot_CertainBtnClicked(int digit);
    void slot_VKeyboard();

protected:
    void changeEvent(QEvent* event) override;

private:
    void createWidgets();
    void createLayout();
    void retranslateUi();
    void applyAccountLanguage(const QString& account);
    // The picture and the name under it.
    void showUserPicture(const RecentUserInfo& user);
    void showLoggingIn(bool on);
    void focusFirstEmptyField();
    void showRetryPanel();
    void hideRetryPanel();
    void setRetryPanelShown(bool shown);
    void showVerification();
    void showError(const QString& text);
    void playErrorSound();
    void updateRetryMessage(const QString& format);
    void refillAccountBox();
    QAction* stateAction(int state) const;
    QString webPage(const QString& page) const;

    QLabel* m_avatar = nullptr;
    QLabel* m_nickname = nullptr;
    QLabel* m_accountCaption = nullptr;
    StaticComboBox* m_account = nullptr;
    QLabel* m_registerLink = nullptr;
    OsdButton* m_keyboardBtn = nullptr;
    QLabel* m_passwordCaption = nullptr;
    PasswdLineEdit* m_password = nullptr;
    QLabel* m_forgotLink = nullptr;
    VKeyboard* m_vkeyboard = nullptr;
    QWidget* m_retryPanel = nullptr;
    QLabel* m_retryMessage = nullptr;
    CommonButton* m_retryLoginBtn = nullptr;
    CommonButton* m_retryCancelBtn = nullptr;
    CommonButton* m_loginBtn = nullptr;
    QLabel* m_stateIcon = nullptr;
    CommonButton* m_stateBtn = nullptr;
    CommonMenu* m_stateMenu = nullptr;
    QActionGroup* m_stateGroup = nullptr;
    StaticCheckBox* m_rememberBox = nullptr;
    StaticCheckBox* m_autoLoginBox = nullptr;
    ColorfulLabel* m_deleteLink = nullptr;
    CommonButton* m_settingsBtn = nullptr;
    QLabel* m_waiting = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_loginAccount = nullptr;
    QLabel* m_loadingText = nullptr;
    CommonButton* m_cancelBtn = nullptr;

    std::unique_ptr<EncryptionMgr> m_cipher;
    std::unique_ptr<UsersFile> m_usersFile;
    QList<RecentUserInfo> m_users;
    QPointer<VisualValidation> m_verification;
    QPointer<MessageWindow> m_deleteBox;
    QTimer* m_reloginTimer = nullptr;
    std::function<void(const QString&)> m_soundPlayer;
    QString m_avatarPath;
    QString m_countdownText;
    bool m_locked = false;
    bool m_relogin = false;
    // The remembered user whose picture, name and password the page shows;
    // -1 while it shows "New User".
    int m_shownUser = -1;

    // Texts set by retranslateUi and used later.
    QString m_newUserText;
    QString m_deleteQuestionText;
    QString m_wrongUserText;
    QString m_wrongPasswordText;
    QString m_unexpectedText;
    QString m_bannedText;
    QString m_retryText;
    QString m_secondText;
    QString m_secondsText;

    static int s_failureCount;
    static int s_countdown;
};
