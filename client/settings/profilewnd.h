// The profile window: personal, security and privacy pages. The pages'
// items are not kept here yet; the window shows its pages, passes the
// service's answers on and reports when it is closed.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/settings/pagedwindow.h"

class ProfileWnd : public PagedWindow
{
    Q_OBJECT
public:
    static constexpr int kPageCount = 3;

    ProfileWnd();

    // Reloads the pages, selects `page` (0 personal, 1 security, 2 privacy),
    // centres at 650 by 500, shows normal and activates.
    void showPage(int page);

    void retranslateUi() override;

signals:
    void signal_UpdateProfile(int, LPBYTE, DWORD, StructFriendInfo&);
    void signal_UpdatePasswd(int, LPCTSTR, LPCTSTR);
    void signal_SetUserPrivacy(int, int, int);
    void signal_GetUserPrivacy(int, LOGICGLOBALID);
    void singal_ProfileWidgetClose();

public slots:
    void slot_OnModifiedMyInfo(int flag, int result);
    void slot_OnModifiedPassword(int flag, int result);
    void slot_OnSetPrivacy(int flag, int result);
    void slot_OnGetPrivacy(int flag, int result, LOGICGLOBALID id, int visibility, int verify);
    void slot_Logout();

protected:
    void OnClosed() override;
};
