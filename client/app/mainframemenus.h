// The main window's menus and their actions: the status menu (the four
// presences in one exclusive group), the tray menu, and the main menu with
// its File, Tools (with the language menu) and Help menus. The actions and
// the status, tray and language menus are children of the main window; the
// menus without a parent go with this object. The main window connects the
// actions to its slots. Its texts are filed under its own context,
// "MainFrameMenus", where lupdate files them. GUI thread only.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

class CommonMenu;
class QAction;
class QActionGroup;
class QWidget;

class MainFrameMenus
{
    Q_DECLARE_TR_FUNCTIONS(MainFrameMenus)
public:
    explicit MainFrameMenus(QWidget* frame);
    ~MainFrameMenus();
    MainFrameMenus(const MainFrameMenus&) = delete;
    MainFrameMenus& operator=(const MainFrameMenus&) = delete;

    // Titles and action texts in the current language.
    void Retranslate();
    // Logout and the status menu only while signed in.
    void SetSignedIn(bool signedIn);

    // The action of presence 1 (hide) to 4 (leave); null for any other.
    QAction* presenceAction(int presence) const;
    // The shown name of a presence; empty for an unknown one.
    QString PresenceText(int presence) const;
    QList<QAction*> languageActions() const;

    CommonMenu* statusMenu() const { return m_statusMenu; }
    CommonMenu* trayMenu() const { return m_trayMenu; }
    CommonMenu* mainMenu() const { return m_mainMenu; }
    QActionGroup* presenceGroup() const { return m_presenceGroup; }
    QActionGroup* languageGroup() const { return m_languageGroup; }
    QAction* logoutAction() const { return m_logoutAction; }
    QAction* showAction() const { return m_showAction; }
    QAction* quitAction() const { return m_quitAction; }
    QAction* statusMenuAction() const { return m_statusMenuAction; }
    QAction* networkSettingsAction() const { return m_networkSettingsAction; }
    QAction* optionsAction() const { return m_optionsAction; }
    QAction* modifyProfileAction() const { return m_modifyProfileAction; }
    QAction* modifyPasswdAction() const { return m_modifyPasswdAction; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* checkUpdateAction() const { return m_checkUpdateAction; }

private:
    QAction* m_logoutAction = nullptr;
    QAction* m_showAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_statusMenuAction = nullptr;
    QAction* m_networkSettingsAction = nullptr;
    CommonMenu* m_trayMenu = nullptr;
    CommonMenu* m_statusMenu = nullptr;
    QAction* m_onlineAction = nullptr;
    QAction* m_hideAction = nullptr;
    QAction* m_busyAction = nullptr;
    QAction* m_leaveAction = nullptr;
    QActionGroup* m_presenceGroup = nullptr;
    CommonMenu* m_mainMenu = nullptr;
    CommonMenu* m_fileMenu = nullptr;
    QAction* m_modifyProfileAction = nullptr;
    QAction* m_modifyPasswdAction = nullptr;
    CommonMenu* m_toolsMenu = nullptr;
    QAction* m_optionsAction = nullptr;
    CommonMenu* m_languageMenu = nullptr;
    QAction* m_zhAction = nullptr;
    QAction* m_trAction = nullptr;
    QAction* m_enAction = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    CommonMenu* m_helpMenu = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_checkUpdateAction = nullptr;
};
