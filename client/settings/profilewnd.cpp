#include "client/settings/profilewnd.h"

ProfileWnd::ProfileWnd()
    : PagedWindow(kPageCount)
{
    retranslateUi();
}

void ProfileWnd::showPage(int page)
{
    SelectPage(page);
    PlaceOnScreen();
    showNormal();
    activateWindow();
}

void ProfileWnd::slot_OnModifiedMyInfo(int, int) {}
void ProfileWnd::slot_OnModifiedPassword(int, int) {}
void ProfileWnd::slot_OnSetPrivacy(int, int) {}
void ProfileWnd::slot_OnGetPrivacy(int, int, LOGICGLOBALID, int, int) {}

void ProfileWnd::slot_Logout()
{
    hide();
}

void ProfileWnd::OnClosed()
{
    emit singal_ProfileWidgetClose();
}

void ProfileWnd::retranslateUi()
{
    SetTitle(tr("Profile"));
    setWindowTitle(tr("Profile"));
    SetPageNames({tr("Personal"), tr("Security"), tr("Privacy")});
}
