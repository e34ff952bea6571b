// The client's main window and the owner of its feature managers: a framed
// window 250 pixels wide showing the login page or one of the signed-in pages
// (contacts, dial pad, history, portal links, voice session), the user header
// above and the page switchers below. It creates every top-level manager,
// makes every connection between them, and holds the tray icon
// (MainFrameTray), the menus (MainFrameMenus), the windows it opens
// (MainFrameWindows) and the system-wide hot key. Tests look inside through
// their probe, a friend. GUI thread only.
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
#include <memory>

class AbstractBtn;
class ChatMgr;
class CommMgr;
class CommonButton;
class ConfigMessageWindow;
class ContactMgr;
class CountryList;
class DialMgr;
class EncryptionMgr;
class FlashPlayer;
class GlobalHotkey;
class HistoryMgr;
class LoginMgr;
class MainFrameMenus;
class MainFrameTray;
class MainFrameWindows;
class OsdButton;
class QAction;
class QMouseEvent;
class QHBoxLayout;
class QStackedLayout;
class SessionMgr;
class UpdateCheck;
class WindowSlot;
struct RecipeEntry;
class WebLinkMgr;

namespace platform {
class WindowBusEndpoint;
}

class MainFrame : public PictureBkWndModel
{
    Q_OBJECT
    friend class MainFrameProbe;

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
    // The longest the window waits at start for the update check.
    static constexpr int kStartupWindowWaitMs = 1500;
    enum Switcher { SwitchContact, SwitchDial, SwitchHistory, SwitchWebLink, SwitchSession };

    explicit MainFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MainFrame() override;

    // The window's reaction to a message of the window bus or the hot key;
    // never reports the message as handled.
    bool OnNativeMessage(quint32 msg, quintptr wParam, qintptr lParam);

    // Once the event loop has ended, before the window goes: a client still
    // signed in (the updater's quit, "update now") signs out as the quit
    // action does, then the libraries loaded at run time stop and join
    // their threads while their code is still mapped. Runs once.
    void ShutDown();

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
    // The nickname the header shows: the nickname, or the login id when the
    // nickname is empty. The state button cuts it only where the header has
    // no room for it.
    static QString ShownNickname(const StructFriendInfo& info);
    void retranslateUi() override;
    void PaintExtra(QPainter* painter) override;
    // Escape only empties a line edit here; the window stays where it is
    // (its close button sends it to the tray).
    bool AcceptsEscape() const override { return false; }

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
    void OnResized() override;

private:
    void InitManagers();
    void ConnectManagers();
    void InitMainBar();
    void InitMenus();
    void InitTrayIcon();
    void InitLayout();
    // The state button's "nickname (presence)", the nickname cut with an
    // ellipsis where the header is too narrow, whole in the tool tip then.
    void SetStateText(const QString& nickname, const QString& presence);
    void ShowStateText();
    void HideSignedInWidgets();
    void ShowSignedInWidgets();
    void UpdateSwitchers(QWidget* page);
    void SetSwitcherPictures(int which, bool current);
    void SwitchToPage(QWidget* page);
    void UpdateUserDisplay(const StructFriendInfo& info);
    void ApplyPresence(const StructFriendInfo& info);
    void UpdateTrayIconForPresence();
    void ViewPendingMessage(bool byChatWindow, int unitId);
    void SetTitles(const QString& windowTitle, const QString& frameTitle);
    void ShowNotice(ConfigMessageWindow* box, const QString& text);
    void OpenProfileWindow(int page);
    void QuitApplication();
    void SignOutForQuit();
    void OnUpdateCheckFailed();
    void OnNotARecipe();
    void OnUpdateFound(const QList<RecipeEntry>& files);
    void OnUpToDate(bool remindLatest);
    void OnCannotCheck(const QString& why);
    void ShowUpdateBalloon(const QString& text);
    QString UpdateFailedText() const;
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
    EncryptionMgr* m_encryptionMgr = nullptr;
    QStackedLayout* m_pages = nullptr;
    QHBoxLayout* m_header = nullptr;
    CountryList* m_countryList = nullptr;
    std::unique_ptr<MainFrameMenus> m_menus;
    std::unique_ptr<MainFrameTray> m_tray;
    std::unique_ptr<MainFrameWindows> m_windows;
    // This client's place among the clients on the same display.
    std::unique_ptr<WindowSlot> m_windowSlot;
    QString m_stateNickname;
    QString m_statePresence;
    AbstractBtn* m_switchers[kSwitcherCount] = {};
    QString m_switcherPictures[kSwitcherCount];
    QWidget* m_pageBeforeSession = nullptr;
    OsdButton* m_userPictureBtn = nullptr;
    CommonButton* m_balanceBtn = nullptr;
    CommonButton* m_stateBtn = nullptr;
    CommonButton* m_mainMenuBtn = nullptr;
    double m_balance = kNoBalance;
    FlashPlayer* m_flashPlayer = nullptr;
    bool m_remind = false;

    QString m_textNoBalance;
    QString m_textBalancePrefix;
    QString m_textQuitQuestion;
    QString m_textBalanceLow;
    QString m_textNoBalanceInfo;
    QString m_textInformation;
    QString m_textCloseTip;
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
    bool m_shutDown = false;
};
