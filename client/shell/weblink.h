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
    // The address as it may be shown or logged, fully encoded: without a
    // password before the host or a query item ('&'-separated) under a key
    // that names a password; any other value under such a key (fragment,
    // ';' parameters, an address nested in another) and the signed-in
    // user's password, wherever either stands and however it is
    // percent-encoded, masked. The first form reads the user's password from
    // the hub (GUI thread).
    static QString Shown(const QUrl& url);
    static QString Shown(const QUrl& url, const QString& ownPassword);
    // What `url` carries that Masked must hide in other text: the password
    // before the host, every value under a password key, decoded and as
    // written, and the signed-in user's password.
    static QStringList Secrets(const QUrl& url);
    static QStringList Secrets(const QUrl& url, const QString& ownPassword);
    // `text` with each secret masked wherever it stands (percent-encoded
    // once or more, '+' for a space, in any case, in full-width letters)
    // and every value written under a key that names a password: after
    // '=' or ':', as the path segment after it, or quoted as in JSON.
    static QString Masked(const QString& text, const QStringList& secrets);
    // "pass", "pw", "pw1", "psw", "pwd", "passwd", "password", "userPw",
    // "new_password", "pin", "client_secret", the word for a password in
    // other languages ("密码", "parol", "Kennwort", ...), in any case and
    // in full-width letters too.
    static bool NamesPassword(const QString& key);
};
