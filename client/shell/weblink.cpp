#include "client/shell/weblink.h"

#include <QDesktopServices>

WebLink::Verdict WebLink::Check(const QUrl& url, bool allowFtp)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https")
                     || (allowFtp && scheme == QLatin1String("ftp"));
    if (!url.isValid() || url.host().isEmpty() || !web)
        return Verdict::NotWeb;
    if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return Verdict::UserInfo;
    if (url.toEncoded().size() > kMaxLength)
        return Verdict::TooLong;
    return Verdict::Web;
}

bool WebLink::IsWebAddress(const QUrl& url)
{
    return Check(url) == Verdict::Web;
}

bool WebLink::Open(const QUrl& url, bool allowFtp)
{
    if (Check(url, allowFtp) != Verdict::Web)
        return false;
    return QDesktopServices::openUrl(url);
}
