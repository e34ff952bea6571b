// Addresses the client hands to the desktop's web browser. Links come from
// the service, peers and pages: only a web page (http or https, with a
// host) ever leaves the client; a file, a mail, a script or any other scheme
// is never opened. Any thread for IsWebAddress; Open on the GUI thread.
#pragma once

#include <QUrl>

class WebLink
{
public:
    static bool IsWebAddress(const QUrl& url);
    // Hands the address to the desktop when it is a web address; false (and
    // nothing opened) otherwise.
    static bool Open(const QUrl& url);
};
