#include "client/shell/weblink.h"

#include <QDesktopServices>

bool WebLink::IsWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool WebLink::Open(const QUrl& url)
{
    if (!IsWebAddress(url))
        return false;
    return QDesktopServices::openUrl(url);
}
