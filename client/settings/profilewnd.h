// The profile window: the signed-in user's own profile, password and
// privacy on three pages behind a navigation list. The window does no
// request work of its own: it passes its pages' requests on under its own
// signals (direct connections, so the buffers they carry need to live only
// until the emit returns) and hands the answers to the pages that own them.
// The main window creates it on demand and deletes it after every close.
// GUI thread.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"
#include "interfaces/logicrecords.h"
#include "platform/wintypes.h"

#include <functional>

class NavigationTreeWidget;
class PagePersonal;
class PagePrivacy;
class PageSecurity;
class QStackedWidget;
class QTreeWidgetItem;

class ProfileWnd : public PictureBkWndModel
{
    Q_OBJECT
public:
    static constexpr int kPageCount = 3;

    explicit ProfileWnd(QWidget* parent = nullptr);
    ~ProfileWnd() override;

    // Reloads the pages, selects `page` (0 personal, 1 security, 2 privacy;
    // any other value keeps the selection), centres at 650 by 500, shows
    // normal and activates.
    void showPage(int page);
    int currentPage() const;

    // The player of the pages' error sound.
    static void SetSoundPlayer(std::function<void(const QString&)> player);

    void retranslateUi() override;
    // Edits not yet sent by a page's Update button are typed work too (the
    // choice boxes and privacy buttons have no text): Escape keeps them.
    bool HoldsTypedWork() const override;

    PagePersonal* personalPage() const { return m_personal; }
    PageSecurity* securityPage() const { return m_security; }
    PagePrivacy* privacyPage() const { return m_privacy; }
    NavigationTreeWidget* navigation() const { return m_navigation; }

signals:
    void signal_UpdateProfile(int, LPBYTE, DWORD, StructFriendInfo&);
    void signal_UpdatePasswd(int, LPCTSTR, LPCTSTR);
    void signal_SetUserPrivacy(int, int, int);
    void signal_GetUserPrivacy(int, LOGICGLOBALID);
    void singal_ProfileWidgetClose();

public slots:
    void slot_Logout();
    void slot_OnModifiedMyInfo(int flag, int result);
    void slot_OnModifiedPassword(int flag, int result);
    void slot_OnSetPrivacy(int flag, int result);
    // Only an answer about the signed-in user reaches the pages: the bridge
    // also passes on answers about other users.
    void slot_OnGetPrivacy(int flag, int result, LOGICGLOBALID id, int visibility, int privacyCode);

protected:
    void OnClosed() override;

private slots:
    void slot_ChangePage(QTreeWidgetItem* current, QTreeWidgetItem* previous);

private:
    void createPages();
    void createNavigation();
    void createLayout();

    PagePersonal* m_personal = nullptr;
    PageSecurity* m_security = nullptr;
    PagePrivacy* m_privacy = nullptr;
    QStackedWidget* m_stack = nullptr;
    NavigationTreeWidget* m_navigation = nullptr;
    QTreeWidgetItem* m_items[kPageCount] = {};
};
