// The host of the media control's embedded browser: makes the browser of one
// embedding, places it in the control's window area, sends it to addresses
// and releases it. GUI thread; owned by the media control.
#pragma once

#include "client/settings/iembeddedbrowser.h"

#include <memory>

class QWidget;

class CWBHost
{
public:
    // Longest address handed to the browser.
    static constexpr int kMaxUrlLength = 259;

    explicit CWBHost(EmbeddedBrowserFactory factory);
    ~CWBHost();
    CWBHost(const CWBHost&) = delete;
    CWBHost& operator=(const CWBHost&) = delete;

    // 0 embedded; -2 no browser could be made; -3 it was made but cannot be
    // shown in `window` (it is released again).
    int EmbedBrowser(QWidget* window);
    // 0 navigation started; -5 no browser embedded; -6 the address is
    // refused (longer than kMaxUrlLength, or not http(s)).
    int Navigate(QWidget* window, const QString& url);
    // Releases the browser; nothing when none is embedded.
    void UnEmbedBrowser(QWidget* window);
    // 0 shown; -1 no browser embedded.
    int DisplayHtml(QWidget* window, const QString& html);

    IEmbeddedBrowser* browser() const { return m_browser.get(); }

private:
    EmbeddedBrowserFactory m_factory;
    std::unique_ptr<IEmbeddedBrowser> m_browser;
};
