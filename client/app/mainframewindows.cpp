/*
 * Makes the main window's secondary windows and connects their signals to the frame, the contact
 * page and the communication manager. The constructor builds the two notice boxes at once;
 * Settings, Profile and About build their window at the first call and return the same one until
 * the matching Delete method runs. A deleted window's pointer goes back to null, and that is what
 * makes the next call build and connect a new one.
 */
#include "client/app/mainframewindows.h"

#include "client/bridge/commmgr.h"
#include "client/contacts/contactmgr.h"
#include "client/settings/profilewnd.h"
#include "client/settings/settingswnd.h"
#include "client/shell/widgets/aboutwindow.h"
#include "client/shell/widgets/configmessagewindow.h"

#include <QObject>

MainFrameWindows::MainFrameWindows(QObject* frame, CommMgr* commMgr, ContactMgr* contactMgr)
    : m_frame(frame)
    , m_commMgr(commMgr)
    , m_contactMgr(contactMgr)
{
    m_quitBox = new ConfigMessageWindow(nullptr);
    m_quitBox->SetType(1);
    // These connections are matched by signature text at run time. A slot renamed in the frame
    // still compiles here, but the connect fails with only a warning on the console.
    QObject::connect(m_quitBox, SIGNAL(CheckConfig(int)), m_frame, SLOT(slot_QuitConfig(int)));
    QObject::connect(m_quitBox, SIGNAL(OKBtnClickedSignal()), m_frame, SLOT(slot_QuitConfirmation()));

    m_balanceBox = new ConfigMessageWindow(nullptr);
    m_balanceBox->SetType(1);
    QObject::connect(m_balanceBox, SIGNAL(CheckConfig(int)), m_frame, SLOT(slot_BalanceConfig(int)));
    QObject::connect(m_balanceBox, SIGNAL(OKBtnClickedSignal()), m_frame, SLOT(slot_BalanceConfirmation()));
}

// The windows have no parent to delete them, so it is done here. Those never opened are null, and
// deleting null does nothing.
MainFrameWindows::~MainFrameWindows()
{
    delete m_quitBox;
    delete m_balanceBox;
    delete m_settings;
    delete m_profile;
    delete m_about;
}

SettingsWnd* MainFrameWindows::Settings()
{
    if (!m_settings) {
        m_settings = new SettingsWnd();
        QObject::connect(m_settings, SIGNAL(signal_ChangeDisplayMode(int)), m_contactMgr,
                         SLOT(slot_ChangeDisplayMode(int)));
        QObject::connect(m_settings, SIGNAL(signal_ChangeReadMsgHotkey(int,int)), m_frame,
                         SLOT(slot_ChangeReadMsgHotkey(int,int)));
        QObject::connect(m_settings, SIGNAL(signal_SettingsWidgetClose()), m_frame, SLOT(slot_SettingsWidgetClose()));
    }
    return m_settings;
}

// Connects the window both ways: its request signals go to the manager's slots, and the manager's
// answer signals come back to it. Qt drops both directions when the window is deleted, so a
// rebuilt window never gets an answer twice.
ProfileWnd* MainFrameWindows::Profile()
{
    if (!m_profile) {
        m_profile = new ProfileWnd();
        QObject::connect(m_profile, SIGNAL(signal_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)), m_commMgr,
                         SLOT(slot_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)));
        QObject::connect(m_commMgr, SIGNAL(signal_OnModifiedMyInfo(int,int)), m_profile,
                         SLOT(slot_OnModifiedMyInfo(int,int)));
        QObject::connect(m_profile, SIGNAL(signal_UpdatePasswd(int,LPCTSTR,LPCTSTR)), m_commMgr,
                         SLOT(slot_UpdatePasswd(int,LPCTSTR,LPCTSTR)));
        QObject::connect(m_commMgr, SIGNAL(signal_OnModifiedPassword(int,int)), m_profile,
                         SLOT(slot_OnModifiedPassword(int,int)));
        QObject::connect(m_profile, SIGNAL(signal_SetUserPrivacy(int,int,int)), m_commMgr,
                         SLOT(slot_SetUserPrivacy(int,int,int)));
        QObject::connect(m_commMgr, SIGNAL(signal_OnSetPrivacy(int,int)), m_profile, SLOT(slot_OnSetPrivacy(int,int)));
        QObject::connect(m_profile, SIGNAL(signal_GetUserPrivacy(int,LOGICGLOBALID)), m_commMgr,
                         SLOT(slot_GetUserPrivacy(int,LOGICGLOBALID)));
        QObject::connect(m_commMgr, SIGNAL(signal_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)), m_profile,
                         SLOT(slot_OnGetPrivacy(int,int,LOGICGLOBALID,int,int)));
        // The signal name is matched letter by letter, so this spelling has to stay the same as in
        // the window's declaration.
        QObject::connect(m_profile, SIGNAL(singal_ProfileWidgetClose()), m_frame, SLOT(slot_ProfileWidgetClose()));
    }
    return m_profile;
}

AboutWindow* MainFrameWindows::About()
{
    if (!m_about) {
        m_about = new AboutWindow(nullptr);
        QObject::connect(m_about, SIGNAL(signal_AboutWidgetClose()), m_frame, SLOT(slot_AboutWidgetClose()));
    }
    return m_about;
}

// Pointers fetched earlier through settings() or Settings() dangle after this call; fetch the
// window again instead of keeping it.
void MainFrameWindows::DeleteSettings()
{
    delete m_settings;
    m_settings = nullptr;
}

void MainFrameWindows::DeleteProfile()
{
    delete m_profile;
    m_profile = nullptr;
}

void MainFrameWindows::DeleteAbout()
{
    delete m_about;
    m_about = nullptr;
}
