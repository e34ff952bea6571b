// The client's main window and the owner of its feature managers: a framed
// window 250 pixels wide showing the login page or one of the signed-in pages
// (contacts, dial pad, history, portal links, voice session), the user header
// above and the page switchers below. It creates every top-level manager,
// makes every connection between them, owns the tray icon, the menus and the
// system-wide hot key, and opens the settings, profile and about windows on
// demand. GUI thread only.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "client/shell/recorditem.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <functional>

class AboutWindow;
class AbstractBtn;
class ChatMgr;
class CommMgr;
class CommonButton;
class CommonMenu;
class ConfigMessageWindow;
class ContactMgr;
class CountryList;
class DialMgr;
class EncryptionMgr;
class FlashPlayer;
class GlobalHotkey;
class HistoryMgr;
class LoginMgr;
class OsdButton;
class ProfileWnd;
class QAction;
class QActionGroup;
class QMouseEvent;
class QStackedLayout;
class QTimer;
class SessionMgr;
class SettingsWnd;
class UpdateCheck;
struct RecipeEntry;
class WebLinkMgr;

namespace platform {
class WindowBusEndpoint;
}

class MainFrame : public PictureBkWndModel
{
    Q_OBJECT
public:
    // Custom events the window posts to itself.
    enum EventType {
        EventDeleteSettings = 5000,
        EventDeleteProfile = 5001,
        EventDeleteAbout = 5002,
        EventOpenMedia = 6001,
    };
    // Native messages it reacts to.
    static constexpr quint32 kShowWindowMsg = 24;
    static constexpr quintptr kShowRequest = 1002;
    static constexpr quint32 kHotkeyMsg = 0x0312;
    static constexpr int kHotkeyId = 1000;
    static constexpr double kNoBalance = -999.0;
    static constexpr int kSwitcherCount = 5;
    enum Switcher { SwitchContact, SwitchDial, SwitchHistory, SwitchWebLink, SwitchSession };

    explicit MainFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MainFrame() override;

    // The window's reaction to a message of the window bus or the hot key;
    // never reports the message as handled.
    bool OnNativeMessage(quint32 msg, quintptr wParam, qintptr lParam);

    // Where a WAV prompt goes (path relative to the working folder); none by
    // default.
    // The prompt-sound player of the window and of the managers that play prompts.
    void SetSoundPlayer(std::function<void(const QString&)> player);
    // What ends the event loop; QCoreApplication::quit by default.
    void SetQuitHandler(std::function<void()> handler) { m_quitHandler = std::move(handler); }
    // Told each manager operation of the sign-out and quit sequences, in order.
    void SetCallTrace(std::function<void(const QString&)> trace) { m_trace = std::move(trace); }

    // The web login link for the balance button; the values are
    // percent-encoded. Holds the password: never log it.
    static QString WebLoginLink(const QString& base, const QString& account, const QString& password, int id);
    // The nickname the header shows: cut to 10 characters plus "...", or the
    // login id when the nickname is empty.
    static QString ShownNickname(const StructFriendInfo& info);
    // Connections of the managers' table that could not be made (signatures).
    QStringList FailedConnections() const { return m_failedConnections; }

    LoginMgr* loginMgr() const { return m_loginMgr; }
    ContactMgr* contactMgr() const { return m_contactMgr; }
    DialMgr* dialMgr() const { return m_dialMgr; }
    HistoryMgr* historyMgr() const { return m_historyMgr; }
    WebLinkMgr* webLinkMgr() const { return m_webLinkMgr; }
    SessionMgr* sessionMgr() const { return m_sessionMgr; }
    ChatMgr* chatMgr() const { return m_chatMgr; }
    CommMgr* commMgr() const { return m_commMgr; }
    SettingsWnd* settingsWnd() const { return m_settingsWnd; }
    ProfileWnd* profileWnd() const { return m_profileWnd; }
    AboutWindow* aboutWnd() const { return m_aboutWnd; }
    FlashPlayer* mediaControl() const { return m_flashPlayer; }
    QStackedLayout* pages() const { return m_pages; }
    AbstractBtn* switcher(int which) const { return m_switchers[which]; }
    QString switcherPicture(int which) const { return m_switcherPictures[which]; }
    OsdButton* userPictureBtn() const { return m_userPictureBtn; }
    CommonButton* balanceBtn() const { return m_balanceBtn; }
    CommonButton* stateBtn() const { return m_stateBtn; }
    CommonButton* mainMenuBtn() const { return m_mainMenuBtn; }
    ConfigMessageWindow* quitBox() const { return m_quitBox; }
    ConfigMessageWindow* balanceBox() const { return m_balanceBox; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QString trayPicture() const { return m_trayPicture; }
    QTimer* flashTimer() const { return m_flashTimer; }
    bool isFlashing() const { return m_flashing; }
    QList<int> pendingReminders() const { return m_pending; }
    double balance() const { return m_balance; }
    GlobalHotkey* hotkey() const { return m_hotkey; }
    platform::WindowBusEndpoint* windowBus() const { return m_windowBus; }
    UpdateCheck* updateCheck() const { return m_updateCheck; }
    CommonMenu* statusMenu() const { return m_statusMenu; }
    CommonMenu* trayMenu() const { return m_trayMenu; }
    CommonMenu* mainMenu() const { return m_mainMenu; }
    QAction* logoutAction() const { return m_logoutAction; }
    QAction* showAction() const { return m_showAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* statusMenuAction() const { return m_statusMenuAction; }
    QAction* networkSettingsAction() const { return m_networkSettingsAction; }
    QAction* presenceAction(int presence) const;
    QActionGroup* languageGroup() const { return m_languageGroup; }
    QList<QAction*> languageActions() const;
    QAction* optionsAction() const { return m_optionsAction; }
    QAction* modifyProfileAction() const { return m_modifyProfileAction; }
    QAction* modifyPasswdAction() const { return m_modifyPasswdAction; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* checkUpdateAction() const { return m_checkUpdateAction; }

    void retranslateUi() override;
    void PaintExtra(QPainter* painter) override;

public slots:
    void slot_OpenSettingDlg(int page, QString account);
    void slot_OpenSettingDlg(int page);
    void slot_OpenSettingDlg();
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_StartSession();
    void slot_EndSession();
    void slot_MsgReminder(StructFriendInfo info);
    void slot_ViewMsgInitiatively(LOGICGLOBALID id);
    void slot_ViewHistory();
    void slot_LogoutOperation();
    void slot_LogoutByError(int error);
    void slot_OnCheckBalance(int flag, int result, int amount, int divisor);
    void slot_ChangeReadMsgHotkey(int modifiers, int key);
    void slot_OnModifiedMyInfo(int flag, int result);
    void slot_HighlightRecordItem(RecordItem record);
    void slot_RefreshAccountBalance();
    void slot_SettingsWidgetClose();
    void slot_ProfileWidgetClose();
    void slot_AboutWidgetClose();

private slots:
    void slot_ContactSwitcherClicked(QMouseEvent* event);
    void slot_DialSwitcherClicked(QMouseEvent* event);
    void slot_HistorySwitcherClicked(QMouseEvent* event);
    void slot_WebLinkSwitcherClicked(QMouseEvent* event);
    void slot_SessionSwitcherClicked(QMouseEvent* event);
    void slot_StateChanged(QAction* action);
    void slot_MainMenuBtnClicked();
    void slot_StateBtnClicked();
    void slot_ShowMainFrame();
    void slot_FlashTrayIcon();
    void slot_ViewNetworkSettings();
    void slot_IconActivated(QSystemTrayIcon::ActivationReason reason);
    void slot_MessageClicked();
    void slot_UserPictureClicked();
    void slot_CheckBalanceBtnClicked();
    void slot_DoModifyProfile();
    void slot_DoModifyPasswd();
    void slot_OnTriggeredLogout();
    void slot_DoQuit();
    void slot_LanguageChanged(QAction* action);
    void slot_About();
    void slot_QuitConfig(int state);
    void slot_QuitConfirmation();
    void slot_BalanceConfig(int state);
    void slot_BalanceConfirmation();
    void slot_CheckUpdate();
    void slot_CheckUpdateWithRemind();
    void slot_HttpDone(bool error);
    void slot_HttpDataReadProgress(int done, int total);
    void slot_UpdateNow();
    void slot_WindowBusMessage(quint32 msg, quintptr wParam, qintptr lParam);
    void slot_HotkeyActivated(int id);

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitManagers();
    void ConnectManagers();
    void InitMainBar();
    void InitMenus();
    void InitTrayIcon();
    void InitLayout();
    void HideSignedInWidgets();
    void ShowSignedInWidgets();
    void UpdateSwitchers(QWidget* page);
    void SetSwitcherPictures(int which, bool current);
    void SwitchToPage(QWidget* page);
    void UpdateUserDisplay(const StructFriendInfo& info);
    void ApplyPresence(const StructFriendInfo& info);
    void UpdateTrayIconForPresence();
    void ViewPendingMessage(bool byChatWindow, int unitId);
    void SetTrayPicture(const QString& path);
    QString ReminderPicture(int unitId) const;
    void SetTitles(const QString& windowTitle, const QString& frameTitle);
    void ShowNotice(ConfigMessageWindow* box, const QString& text);
    void OpenProfileWindow(int page);
    void QuitApplication();
    void OnUpdateCheckFailed();
    void OnNotARecipe();
    void OnUpdateFound(const QList<RecipeEntry>& files);
    void OnUpToDate(bool remindLatest);
    void ShowUpdateBalloon(const QString& text);
    void DeleteSettingsWindow();
    void DeleteProfileWindow();
    void DeleteAboutWindow();
    void ShowBalanceText();
    QString PresenceText(int presence) const;
    // "<account>/<key>" when the store holds the account's marker key, else
    // the global key.
    QString AccountKeyIfPresent(const QString& key) const;
    QString AccountKey(const QString& key) const;
    void PlaySound(const QString& path);
    void Trace(const QString& step);

    LoginMgr* m_loginMgr = nullptr;
    ContactMgr* m_contactMgr = nullptr;
    DialMgr* m_dialMgr = nullptr;
    HistoryMgr* m_historyMgr = nullptr;
    WebLinkMgr* m_webLinkMgr = nullptr;
    SessionMgr* m_sessionMgr = nullptr;
    ChatMgr* m_chatMgr = nullptr;
    CommMgr* m_commMgr = nullptr;
    SettingsWnd* m_settingsWnd = nullptr;
    ProfileWnd* m_profileWnd = nullptr;
    EncryptionMgr* m_encryptionMgr = nullptr;
    QStackedLayout* m_pages = nullptr;
    CountryList* m_countryList = nullptr;
    ConfigMessageWindow* m_quitBox = nullptr;
    ConfigMessageWindow* m_balanceBox = nullptr;
    AboutWindow* m_aboutWnd = nullptr;
    AbstractBtn* m_switchers[kSwitcherCount] = {};
    QString m_switcherPictures[kSwitcherCount];
    QWidget* m_pageBeforeSession = nullptr;
    OsdButton* m_userPictureBtn = nullptr;
    CommonButton* m_balanceBtn = nullptr;
    CommonButton* m_stateBtn = nullptr;
    CommonButton* m_mainMenuBtn = nullptr;
    QAction* m_logoutAction = nullptr;
    QAction* m_showAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_statusMenuAction = nullptr;
    QAction* m_networkSettingsAction = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;
    CommonMenu* m_trayMenu = nullptr;
    CommonMenu* m_statusMenu = nullptr;
    QAction* m_onlineAction = nullptr;
    QAction* m_hideAction = nullptr;
    QAction* m_busyAction = nullptr;
    QAction* m_leaveAction = nullptr;
    QActionGroup* m_presenceGroup = nullptr;
    CommonMenu* m_mainMenu = nullptr;
    QAction* m_fileMenuAction = nullptr;
    QAction* m_toolsMenuAction = nullptr;
    QAction* m_helpMenuAction = nullptr;
    CommonMenu* m_fileMenu = nullptr;
    QAction* m_modifyProfileAction = nullptr;
    QAction* m_modifyPasswdAction = nullptr;
    CommonMenu* m_toolsMenu = nullptr;
    QAction* m_optionsAction = nullptr;
    QAction* m_languageMenuAction = nullptr;
    CommonMenu* m_languageMenu = nullptr;
    QAction* m_zhAction = nullptr;
    QAction* m_trAction = nullptr;
    QAction* m_enAction = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    CommonMenu* m_helpMenu = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_checkUpdateAction = nullptr;
    double m_balance = kNoBalance;
    QList<int> m_pending;
    QMap<int, StructFriendInfo> m_pendingRecords;
    QTimer* m_flashTimer = nullptr;
    bool m_flashing = false;
    FlashPlayer* m_flashPlayer = nullptr;
    bool m_remind = false;
    QString m_trayPicture;

    QString m_textNoBalance;
    QString m_textBalancePrefix;
    QString m_textOffline;
    QString m_textQuitQuestion;
    QString m_textBalanceLow;
    QString m_textNoBalanceInfo;
    QString m_textInformation;
    QString m_textCloseTip;
    QString m_textOnline;
    QString m_textHide;
    QString m_textBusy;
    QString m_textLeave;
    QString m_textUpdateFailed;
    QString m_textUpdateQuestion;
    QString m_textUpToDate;

    UpdateCheck* m_updateCheck = nullptr;
    GlobalHotkey* m_hotkey = nullptr;
    platform::WindowBusEndpoint* m_windowBus = nullptr;
    QStringList m_failedConnections;
    std::function<void(const QString&)> m_soundPlayer;
    std::function<void()> m_quitHandler;
    std::function<void(const QString&)> m_trace;
};
