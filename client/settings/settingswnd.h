// The settings window: six pages (general, network, e-box, audio, VoIP, hot
// keys) behind a navigation list. The pages' items are not kept here yet;
// the window shows its pages and reports when it is closed.
#pragma once

#include "client/settings/pagedwindow.h"

class SettingsWnd : public PagedWindow
{
    Q_OBJECT
public:
    static constexpr int kPageCount = 6;
    // Pages from this one on need a signed-in user.
    static constexpr int kFirstSignedInPage = 2;

    SettingsWnd();

    // Reloads the pages, selects `page` (0..5; 1 = network), shows the
    // signed-in pages only when logged in, centres at 650 by 500 and shows.
    void showPage(int page);
    bool signedInPagesShown() const { return m_signedInShown; }

    void retranslateUi() override;

signals:
    void signal_ChangeDisplayMode(int mode);
    void signal_ChangeReadMsgHotkey(int modifiers, int key);
    void signal_SettingsWidgetClose();

public slots:
    void slot_Logout();

protected:
    void OnClosed() override;

private:
    bool m_signedInShown = false;
};
