// What the main-window tests look at inside a MainFrame: its managers, the
// windows it owns, the main bar, the tray, the menus and the reminder state.
// A friend of MainFrame, so the window itself offers none of this.
#pragma once

#include "client/app/mainframe.h"
#include "client/app/mainframemenus.h"
#include "client/app/mainframetray.h"
#include "client/app/mainframewindows.h"

// Gives tests a view into a main window by reading its private fields at the moment of each call.
// Managers, bar widgets and the balance come straight from the window, while owned windows, tray
// state and menu actions are fetched through its m_windows, m_tray and m_menus helpers. Nothing is
// cached, so a second call shows what changed in between. The window is held as const, but the
// pointers returned are not, so tests can click, trigger and emit through them.
class MainFrameProbe
{
public:
    explicit MainFrameProbe(const MainFrame& frame) : f(frame) {}

    // Connections of the managers' table that could not be made (signatures).
    QStringList FailedConnections() const { return f.m_failedConnections; }

    // The pointers from here on are borrowed: a caller uses them while the window lives and does
    // not delete them.
    LoginMgr* loginMgr() const { return f.m_loginMgr; }
    ContactMgr* contactMgr() const { return f.m_contactMgr; }
    DialMgr* dialMgr() const { return f.m_dialMgr; }
    HistoryMgr* historyMgr() const { return f.m_historyMgr; }
    WebLinkMgr* webLinkMgr() const { return f.m_webLinkMgr; }
    SessionMgr* sessionMgr() const { return f.m_sessionMgr; }
    ChatMgr* chatMgr() const { return f.m_chatMgr; }
    CommMgr* commMgr() const { return f.m_commMgr; }
    // Ask again after opening or closing a window rather than keeping the pointer; the tests check
    // this one and profileWnd() for null before use.
    SettingsWnd* settingsWnd() const { return f.m_windows->settings(); }
    ProfileWnd* profileWnd() const { return f.m_windows->profile(); }
    AboutWindow* aboutWnd() const { return f.m_windows->about(); }
    ConfigMessageWindow* quitBox() const { return f.m_windows->quitBox(); }
    ConfigMessageWindow* balanceBox() const { return f.m_windows->balanceBox(); }
    FlashPlayer* mediaControl() const { return f.m_flashPlayer; }
    QStackedLayout* pages() const { return f.m_pages; }
    // The index goes straight into m_switchers with no range check, so the caller must pass one
    // that exists; switcherPicture() takes the same kind of index.
    AbstractBtn* switcher(int which) const { return f.m_switchers[which]; }
    QString switcherPicture(int which) const { return f.m_switcherPictures[which]; }
    OsdButton* userPictureBtn() const { return f.m_userPictureBtn; }
    CommonButton* balanceBtn() const { return f.m_balanceBtn; }
    CommonButton* stateBtn() const { return f.m_stateBtn; }
    CommonButton* mainMenuBtn() const { return f.m_mainMenuBtn; }
    double balance() const { return f.m_balance; }
    GlobalHotkey* hotkey() const { return f.m_hotkey; }
    platform::WindowBusEndpoint* windowBus() const { return f.m_windowBus; }
    UpdateCheck* updateCheck() const { return f.m_updateCheck; }

    // This and the next four go through m_tray, which must already exist when they are called.
    QSystemTrayIcon* trayIcon() const { return f.m_tray->icon(); }
    QString trayPicture() const { return f.m_tray->picture(); }
    QTimer* flashTimer() const { return f.m_tray->flashTimer(); }
    bool isFlashing() const { return f.m_tray->isFlashing(); }
    // Returned by value, so a list taken before an event can be compared with one taken after it.
    QList<int> pendingReminders() const { return f.m_tray->pending(); }

    CommonMenu* statusMenu() const { return f.m_menus->statusMenu(); }
    CommonMenu* trayMenu() const { return f.m_menus->trayMenu(); }
    CommonMenu* mainMenu() const { return f.m_menus->mainMenu(); }
    QAction* logoutAction() const { return f.m_menus->logoutAction(); }
    QAction* showAction() const { return f.m_menus->showAction(); }
    QAction* quitAction() const { return f.m_menus->quitAction(); }
    QAction* statusMenuAction() const { return f.m_menus->statusMenuAction(); }
    QAction* networkSettingsAction() const { return f.m_menus->networkSettingsAction(); }
    // Takes the presence number and leaves it to the menus to find the matching action.
    QAction* presenceAction(int presence) const { return f.m_menus->presenceAction(presence); }
    QActionGroup* languageGroup() const { return f.m_menus->languageGroup(); }
    QList<QAction*> languageActions() const { return f.m_menus->languageActions(); }
    QAction* optionsAction() const { return f.m_menus->optionsAction(); }
    QAction* modifyProfileAction() const { return f.m_menus->modifyProfileAction(); }
    QAction* modifyPasswdAction() const { return f.m_menus->modifyPasswdAction(); }
    QAction* aboutAction() const { return f.m_menus->aboutAction(); }
    QAction* checkUpdateAction() const { return f.m_menus->checkUpdateAction(); }

private:
    // A reference, not a copy, so a probe must not outlive its window. The fixture's probe() makes
    // a fresh one for each use, which keeps it on the current frame.
    const MainFrame& f;
};
