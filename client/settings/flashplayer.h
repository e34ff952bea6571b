// The main window's media control: a 250 by 50 area in which, after each
// sign-in, an embedded browser shows the service's media page, and which is
// emptied again at sign-out. The browser comes from a factory: by default
// HtmlBrowser, which shows an HTML media page and leaves the area empty for
// a Flash movie (no player for it exists here). GUI thread; child of the
// main window.
#pragma once

#include "client/settings/iembeddedbrowser.h"

#include <QWidget>

#include <memory>

class CWBHost;

class FlashPlayer : public QWidget
{
    Q_OBJECT
public:
    explicit FlashPlayer(QWidget* parent = nullptr);
    ~FlashPlayer() override;

    // The browser of every later opening (of every control).
    static void SetBrowserFactory(EmbeddedBrowserFactory factory);
    static EmbeddedBrowserFactory DefaultBrowserFactory();
    // "http://<media host>/media/default.swf"; the host is the setting
    // "MediaHost" (the local service when unset).
    static QString DefaultMediaUrl();

    // Embeds a new browser and loads the default media. Nothing while open.
    void openFlash();
    // Releases the browser, if any.
    void closeFlash();
    // Sends the browser to `url` (empty: the default media). 0, or the
    // host's -5 (nothing embedded) or -6 (address refused).
    int loadMedia(const QString& url);

    bool isOpen() const { return m_host != nullptr; }
    int openCount() const { return m_opens; }
    CWBHost* host() const { return m_host.get(); }

private:
    std::unique_ptr<CWBHost> m_host;
    int m_opens = 0;
};
