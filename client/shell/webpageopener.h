// Opens web addresses in the desktop's web browser and tells the user when
// that cannot be done, so that a click never does nothing silently:
// - Open: a page of the service's web site (portal links, the balance, the
//   call-back links, the e-box service). An address that is not a web page,
//   such as one made while the service has named no web site, gets a notice
//   that the service has named no web site.
// - OpenLink: a link clicked in a view of a page, a broadcast or a chat.
//   Links of other kinds (file:, mailto:, ...) are ignored quietly, as the
//   text that carries them is not ours.
// Both refuse an address with a user name before its host or one past
// WebLink::kMaxLength with a notice, and report a desktop that could not
// open the address with the address in a text the user can select and copy.
// GUI thread.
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
    static bool OpenLink(const QUrl& url, bool allowFtp = false);
    static bool IsWebAddress(const QUrl& url);
    // The notices' texts, in the language in use.
    static QString NoAddressText();
    static QString UserInfoText(const QUrl& url);
    // Counts the characters of the address as a browser shows it (the limit
    // is on its encoded bytes).
    static QString TooLongText(const QUrl& url);
    // The address in it shows no password the link carries, nor the
    // signed-in user's (WebLink::Shown).
    static QString NotOpenedText(const QUrl& url);
    // Shows NotOpenedText, as when the desktop's opener failed.
    static void TellNotOpened(const QUrl& url);

private:
    static bool OpenChecked(const QUrl& url, bool allowFtp, bool quietIfNotWeb);
    static void Tell(const QString& text);
};
