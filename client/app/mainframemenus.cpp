/*
 * Builds the whole menu tree once, in the constructor, and leaves every title and text blank until
 * Retranslate fills them in. Logout, Quit and the status submenu are single actions placed in both
 * the tray menu and the File menu, so one call to SetSignedIn or Retranslate changes both places.
 * Presences travel as the numbers 1 to 4: the constructor stores them in the actions' data, and
 * presenceAction turns a number back into its action.
 */
#include "client/app/mainframemenus.h"

#include "client/shell/widgets/commonmenu.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPalette>

namespace {
const QString kResources = QStringLiteral(":/MainFrame/Resources/");
} // namespace

// Order matters: the status menu must exist before its menuAction goes into the tray and File
// menus, and the language menu before Tools takes its action.
MainFrameMenus::MainFrameMenus(QWidget* frame)
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, QColor(197, 231, 246));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    auto makeMenu = [&palette](QWidget* parent) {
        auto* menu = new CommonMenu(parent);
        menu->setPalette(palette);
        return menu;
    };
    // Every action made here belongs to the frame, since QMenu::addAction does not take ownership
    // of an existing action. Deleting the File menu therefore leaves Logout and Quit working in
    // the tray menu.
    auto makeAction = [frame](const QString& icon = QString()) {
        auto* action = new QAction(frame);
        if (!icon.isEmpty())
            action->setIcon(QIcon(icon));
        return action;
    };

    // Status menu: the four presences in one exclusive group.
    m_statusMenu = makeMenu(frame);
    m_onlineAction = makeAction(kResources + QStringLiteral("state_online.png"));
    m_busyAction = makeAction(kResources + QStringLiteral("state_busy.png"));
    m_hideAction = makeAction(kResources + QStringLiteral("state_offline.png"));
    m_leaveAction = makeAction(kResources + QStringLiteral("state_leave.png"));
    // These numbers must match the switch in presenceAction: busy is stored as 2, and
    // presenceAction(2) returns the busy action. They do not follow the menu order, which is 3, 2,
    // 1, 4.
    m_onlineAction->setData(3);
    m_busyAction->setData(2);
    m_hideAction->setData(1);
    m_leaveAction->setData(4);
    m_presenceGroup = new QActionGroup(frame);
    m_presenceGroup->setExclusive(true);
    for (QAction* action : {m_onlineAction, m_busyAction, m_hideAction, m_leaveAction}) {
        action->setCheckable(true);
        m_presenceGroup->addAction(action);
        m_statusMenu->addAction(action);
    }

    m_logoutAction = makeAction();
    // Starts disabled, like the status submenu below, until SetSignedIn(true).
    m_logoutAction->setEnabled(false);
    m_showAction = makeAction();
    m_quitAction = makeAction();
    m_networkSettingsAction = makeAction();
    m_statusMenuAction = m_statusMenu->menuAction();
    m_statusMenuAction->setEnabled(false);

    m_trayMenu = makeMenu(frame);
    m_trayMenu->addAction(m_logoutAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_statusMenuAction);
    m_trayMenu->addAction(m_showAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_networkSettingsAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_quitAction);

    m_fileMenu = makeMenu(nullptr);
    m_modifyProfileAction = makeAction();
    m_modifyPasswdAction = makeAction();
    m_fileMenu->addAction(m_logoutAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_statusMenuAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_modifyProfileAction);
    m_fileMenu->addAction(m_modifyPasswdAction);
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_quitAction);

    m_languageMenu = makeMenu(frame);
    m_zhAction = makeAction();
    m_trAction = makeAction();
    m_enAction = makeAction();
    m_zhAction->setData(QStringLiteral("oxu_ZH"));
    m_trAction->setData(QStringLiteral("oxu_TR"));
    m_enAction->setData(QStringLiteral("oxu_EN"));
    m_languageGroup = new QActionGroup(frame);
    m_languageGroup->setExclusive(true);
    for (QAction* action : {m_zhAction, m_trAction, m_enAction}) {
        action->setCheckable(true);
        m_languageGroup->addAction(action);
        m_languageMenu->addAction(action);
    }
    // Only sets the initial check mark: setChecked emits toggled, not triggered, so a slot on the
    // group's triggered signal does not run.
    m_enAction->setChecked(true);

    m_toolsMenu = makeMenu(nullptr);
    m_optionsAction = makeAction();
    m_toolsMenu->addAction(m_languageMenu->menuAction());
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(m_optionsAction);

    m_helpMenu = makeMenu(nullptr);
    m_aboutAction = makeAction();
    // Created beside the Help actions but placed directly in the main menu, below its separator.
    m_checkUpdateAction = makeAction();
    m_helpMenu->addAction(m_aboutAction);

    m_mainMenu = makeMenu(nullptr);
    m_mainMenu->addMenu(m_fileMenu);
    m_mainMenu->addMenu(m_toolsMenu);
    m_mainMenu->addMenu(m_helpMenu);
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(m_checkUpdateAction);
}

MainFrameMenus::~MainFrameMenus()
{
    // addMenu does not take ownership, so deleting the main menu leaves its three submenus alive
    // and each needs its own delete.
    delete m_mainMenu;
    delete m_fileMenu;
    delete m_toolsMenu;
    delete m_helpMenu;
}

// Safe to call again after each language change, as it only replaces texts. A menu's title is also
// the text of its menuAction, so one setTitle renames the status submenu wherever it appears.
void MainFrameMenus::Retranslate()
{
    m_statusMenu->setTitle(tr("Change Status"));
    m_onlineAction->setText(tr("Online"));
    m_hideAction->setText(tr("Hide"));
    m_busyAction->setText(tr("Busy"));
    m_leaveAction->setText(tr("Leave"));

    m_fileMenu->setTitle(tr("&File"));
    m_toolsMenu->setTitle(tr("&Tools"));
    m_helpMenu->setTitle(tr("&Help"));
    m_modifyProfileAction->setText(tr("Modify Profile..."));
    m_modifyPasswdAction->setText(tr("Modify Password..."));
    m_zhAction->setText(tr("Chinese Simplified"));
    m_trAction->setText(tr("Chinese Traditional"));
    m_enAction->setText(tr("English"));
    m_languageMenu->setTitle(tr("Change Language"));
    m_optionsAction->setText(tr("Options..."));
    m_aboutAction->setText(tr("About OXU"));
    m_checkUpdateAction->setText(tr("Check update"));
    m_showAction->setText(tr("&Show OXU"));
    m_logoutAction->setText(tr("&Logout"));
    m_quitAction->setText(tr("&Quit"));
    m_networkSettingsAction->setText(tr("Network Settings..."));
}

void MainFrameMenus::SetSignedIn(bool signedIn)
{
    m_statusMenuAction->setEnabled(signedIn);
    m_logoutAction->setEnabled(signedIn);
}

// Callers must check for null: 0 or 5, for example, has no action.
QAction* MainFrameMenus::presenceAction(int presence) const
{
    switch (presence) {
    case 1: return m_hideAction;
    case 2: return m_busyAction;
    case 3: return m_onlineAction;
    case 4: return m_leaveAction;
    default: return nullptr;
    }
}

// Reads the action's current text, so the result follows the last Retranslate and is empty before
// the first.
QString MainFrameMenus::PresenceText(int presence) const
{
    const QAction* action = presenceAction(presence);
    return action ? action->text() : QString();
}

QList<QAction*> MainFrameMenus::languageActions() const
{
    return {m_zhAction, m_trAction, m_enAction};
}
