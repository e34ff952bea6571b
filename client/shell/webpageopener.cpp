/*
 * Sends web addresses to the desktop's browser and explains refusals and failures in a message
 * box. Open and OpenLink both go through OpenChecked, where WebLink::Check's verdict picks the
 * notice, and Tell puts each one in the MessageWindow instance.
 */
#include "client/shell/webpageopener.h"

#include "client/shell/weblink.h"
#include "client/shell/widgets/messagewindow.h"

#include <QDesktopServices>

bool WebPageOpener::IsWebAddress(const QUrl& url)
{
    return WebLink::IsWebAddress(url);
}

QString WebPageOpener::NoAddressText()
{
    return tr("This page cannot be opened: the service has not named its web site.");
}

// The host is masked as well, since it could itself contain one of the link's secrets.
QString WebPageOpener::UserInfoText(const QUrl& url)
{
    return tr("This link was not opened: it names a user before the web site %1, which hides where the link "
              "really leads.")
        .arg(WebLink::Masked(url.host(), WebLink::Secrets(url)));
}

QString WebPageOpener::TooLongText(const QUrl& url)
{
    // toUcs4 counts code points, so a character outside the basic plane counts once, not as two
    // UTF-16 units.
    return tr("This link was not opened: its address is %1 characters long, more than a web browser takes.")
        .arg(url.toString(QUrl::PrettyDecoded).toUcs4().size());
}

QString WebPageOpener::NotOpenedText(const QUrl& url)
{
    return tr("The web browser could not be started for this page. Copy the address and open it yourself:")
           + QLatin1Char('\n') + WebLink::Shown(url);
}

void WebPageOpener::TellNotOpened(const QUrl& url)
{
    Tell(NotOpenedText(url));
}

bool WebPageOpener::Open(const QUrl& url)
{
    return OpenChecked(url, false, false);
}

bool WebPageOpener::OpenLink(const QUrl& url, bool allowFtp)
{
    return OpenChecked(url, allowFtp, true);
}

// quietIfNotWeb silences the NotWeb verdict alone; the other refusals and a failed opener still
// show a notice.
bool WebPageOpener::OpenChecked(const QUrl& url, bool allowFtp, bool quietIfNotWeb)
{
    switch (WebLink::Check(url, allowFtp)) {
    case WebLink::Verdict::NotWeb:
        if (!quietIfNotWeb)
            Tell(NoAddressText());
        return false;
    case WebLink::Verdict::UserInfo:
        Tell(UserInfoText(url));
        return false;
    case WebLink::Verdict::TooLong:
        Tell(TooLongText(url));
        return false;
    case WebLink::Verdict::Web:
        break;
    }
    if (QDesktopServices::openUrl(url))
        return true;
    TellNotOpened(url);
    return false;
}

void WebPageOpener::Tell(const QString& text)
{
    MessageWindow* box = MessageWindow::Instance();
    // Cuts all receivers off this box's OK signal, so a handler connected for an earlier message
    // does not run when this notice is confirmed.
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
}
