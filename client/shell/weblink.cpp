#include "client/shell/weblink.h"

#include <QDesktopServices>
#include <QUrlQuery>

#include <algorithm>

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

namespace {

bool IsPasswordKey(const QString& key)
{
    const QString k = key.toLower();
    return k == QLatin1String("password") || k == QLatin1String("passwd") || k == QLatin1String("pwd");
}

} // namespace

QUrl WebLink::WithoutPassword(const QUrl& url)
{
    QUrl shown = url.adjusted(QUrl::RemovePassword);
    if (!url.hasQuery())
        return shown;
    QUrlQuery query(url);
    const auto items = query.queryItems(QUrl::FullyEncoded);
    bool dropped = false;
    for (const auto& item : items) {
        if (IsPasswordKey(QUrl::fromPercentEncoding(item.first.toUtf8()))) {
            query.removeAllQueryItems(item.first);
            dropped = true;
        }
    }
    if (dropped)
        shown.setQuery(query);
    return shown;
}

QStringList WebLink::Secrets(const QUrl& url)
{
    QStringList secrets;
    const auto add = [&secrets](const QString& secret) {
        if (!secret.isEmpty() && !secrets.contains(secret))
            secrets << secret;
    };
    add(url.password(QUrl::FullyEncoded));
    add(url.password(QUrl::FullyDecoded));
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyEncoded)) {
        if (!IsPasswordKey(QUrl::fromPercentEncoding(item.first.toUtf8())))
            continue;
        add(item.second);
        add(QUrl::fromPercentEncoding(item.second.toUtf8()));
        add(QUrl::fromPercentEncoding(QString(item.second).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8()));
    }
    // The longest first, so that a part of another is not masked alone.
    std::sort(secrets.begin(), secrets.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return secrets;
}

bool WebLink::Open(const QUrl& url, bool allowFtp)
{
    if (Check(url, allowFtp) != Verdict::Web)
        return false;
    return QDesktopServices::openUrl(url);
}
