#include "client/shell/webpageopener.h"

#include "client/shell/weblink.h"
#include "client/shell/widgets/messagewindow.h"

bool WebPageOpener::IsWebAddress(const QUrl& url)
{
    return WebLink::IsWebAddress(url);
}

QString WebPageOpener::NoAddressText()
{
    return tr("This page cannot be opened: the service has not named its web site.");
}

bool WebPageOpener::Open(const QUrl& url)
{
    if (WebLink::IsWebAddress(url)) {
        WebLink::Open(url);
        return true;
    }
    MessageWindow* box = MessageWindow::Instance();
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(NoAddressText());
    box->ShowMessage();
    return false;
}
