// Opens a page of the service's web site (portal links, the balance, the
// call-back links, the e-box service) in the desktop's web browser. Only an
// http or https address with a host is handed to the desktop; any other,
// such as a link made while the service has named no web site, gets a
// notice in the shared message box instead, so that a click never does
// nothing. GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class WebPageOpener : public QObject
{
    Q_OBJECT
public:
    // True when `url` went to the browser.
    static bool Open(const QUrl& url);
    static bool IsWebAddress(const QUrl& url);
    // The notice's text, in the language in use.
    static QString NoAddressText();
};
