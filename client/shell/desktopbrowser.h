// Hands web addresses to the desktop's opener program (xdg-open) so that the
// client sees how it ends: an opener that exits with an error (or is killed)
// within kFailWindowMs means the address was not opened, and the user is told
// so with the address. A browser that keeps running is neither waited on nor
// killed, also not when the client quits. What the opener and a browser it
// starts write goes to the program log (the passwords the address carries
// and the signed-in user's masked, WebLink::Masked), never to the terminal
// the client was started from.
// GUI thread.
#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class DesktopBrowser : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFailWindowMs = 5000;

    // Makes the opener the handler of http, https and ftp addresses given to
    // QDesktopServices::openUrl; a handler set later takes its place.
    static void Install();
    // Starts the opener on `url`; false when there is no opener or it could
    // not be started. `failed` runs when it could not be started later on or
    // exits unsuccessfully within kFailWindowMs.
    static bool Start(const QUrl& url, const std::function<void()>& failed);

public slots:
    // The handler: starts the opener and tells the user when it fails.
    void open(const QUrl& url);
};
