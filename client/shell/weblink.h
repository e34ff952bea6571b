// Addresses the client hands to the desktop's web browser. Links come from
// the service, peers and pages: only a web page (http or https, with a
// host; ftp too where a view allows it) ever leaves the client; a file, a
// mail, a script or any other scheme is never opened. An address that names
// a user or password before its host ("http://127.0.65.1@evil.example/"
// leads to evil.example) is refused, and so is one longer than a browser's
// command line takes. Any thread for Check; Open on the GUI thread.
#pragma once

#include <QStringList>
#include <QUrl>

class WebLink
{
public:
    // Characters of the encoded address.
    static constexpr int kMaxLength = 4096;

    enum class Verdict
    {
        Web,      // may be opened
        NotWeb,   // another scheme, no host, not an address
        UserInfo, // names a user or password before the host
        TooLong,  // longer than kMaxLength
    };
    static Verdict Check(const QUrl& url, bool allowFtp = false);
    static bool IsWebAddress(const QUrl& url);
    // Hands the address to the desktop when Check allows it; false when it
    // was refused or the desktop could not open it.
    static bool Open(const QUrl& url, bool allowFtp = false);
    // The address as it may be shown or logged: without a password before
    // the host and without query items that carry one ("password", "passwd",
    // "pwd", any case).
    static QUrl WithoutPassword(const QUrl& url);
    // The passwords `url` carries, as written in it and decoded.
    static QStringList Secrets(const QUrl& url);
};
