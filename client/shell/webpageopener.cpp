#include "client/shell/webpageopener.h"

#include "client/shell/widgets/messagewindow.h"

#include <QDesktopServices>

bool WebPageOpener::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString WebPageOpener::NoAddressText()
{
    return tr("This page cannot be opened: the service has not named its web site.");
}

bool WebPageOpener::Open(const QUrl& url)
{
    if (IsWebAddress(url)) {
        QDesktopServices::openUrl(url);
        return true;
    }
    MessageWindow* box = MessageWindow::Instance();
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(NoAddressText());
    box->ShowMessage();
    return false;
}
