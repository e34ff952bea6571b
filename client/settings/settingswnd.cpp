#include "client/settings/settingswnd.h"

#include "client/shell/pentagon.h"

SettingsWnd::SettingsWnd()
    : PagedWindow(kPageCount)
{
    retranslateUi();
}

void SettingsWnd::showPage(int page)
{
    const int state = Pentagon::GetSharedState()->GetValue();
    m_signedInShown = state != 0 && state != 1;
    for (int i = kFirstSignedInPage; i < kPageCount; ++i)
        SetPageHidden(i, !m_signedInShown);
    if (!m_signedInShown && page >= kFirstSignedInPage)
        page = 0;
    SelectPage(page);
    PlaceOnScreen();
    show();
}

void SettingsWnd::slot_Logout()
{
    hide();
}

void SettingsWnd::OnClosed()
{
    emit signal_SettingsWidgetClose();
}

void SettingsWnd::retranslateUi()
{
    SetTitle(tr("Settings"));
    setWindowTitle(tr("Settings"));
    SetPageNames({tr("General"), tr("Network"), tr("E-Box"), tr("Audio"), tr("IP Call"), tr("Hot Keys")});
}
