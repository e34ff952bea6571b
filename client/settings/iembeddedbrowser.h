// A web view that the media control embeds in its own window area, in place
// of the system browser control of other platforms. Backends: NullBrowser
// (remembers the address, shows nothing) and HtmlBrowser (shows plain HTML
// pages; anything else, such as a Flash movie, leaves the area empty).
// GUI thread; owned by the media control's host.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

class IEmbeddedBrowser
{
public:
    virtual ~IEmbeddedBrowser() = default;

    // Places the view in `host`, filling it. False when it cannot be shown
    // there.
    virtual bool Embed(QWidget* host) = 0;
    // Starts loading an http(s) address; the view shows it when it can.
    virtual void Navigate(const QString& url) = 0;
    // Shows an HTML text.
    virtual void DisplayHtml(const QString& html) = 0;
    // The address last navigated to.
    virtual QString Address() const = 0;
};

// Makes the browser of one embedding; null when none can be made.
using EmbeddedBrowserFactory = std::function<std::unique_ptr<IEmbeddedBrowser>()>;
