// The windows the main window owns besides its pages: the quit and balance
// notices (made once), and the settings, profile and about windows, made on
// demand and deleted when they close or the user signs out. None has a
// parent; they go with this object. Their close signals reach the main
// window's slots by signature, and the settings and profile windows are
// wired to the contact page and the communication manager as they are made.
// GUI thread only.
#pragma once

class AboutWindow;
class CommMgr;
class ConfigMessageWindow;
class ContactMgr;
class ProfileWnd;
class QObject;
class SettingsWnd;

class MainFrameWindows
{
public:
    MainFrameWindows(QObject* frame, CommMgr* commMgr, ContactMgr* contactMgr);
    ~MainFrameWindows();
    MainFrameWindows(const MainFrameWindows&) = delete;
    MainFrameWindows& operator=(const MainFrameWindows&) = delete;

    ConfigMessageWindow* quitBox() const { return m_quitBox; }
    ConfigMessageWindow* balanceBox() const { return m_balanceBox; }
    // Null while the window is not open.
    SettingsWnd* settings() const { return m_settings; }
    ProfileWnd* profile() const { return m_profile; }
    AboutWindow* about() const { return m_about; }

    // The window, made when missing.
    SettingsWnd* Settings();
    ProfileWnd* Profile();
    AboutWindow* About();

    void DeleteSettings();
    void DeleteProfile();
    void DeleteAbout();

private:
    QObject* m_frame;
    CommMgr* m_commMgr;
    ContactMgr* m_contactMgr;
    ConfigMessageWindow* m_quitBox = nullptr;
    ConfigMessageWindow* m_balanceBox = nullptr;
    SettingsWnd* m_settings = nullptr;
    ProfileWnd* m_profile = nullptr;
    AboutWindow* m_about = nullptr;
};
