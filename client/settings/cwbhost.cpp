/*
 * Holds at most one browser, made anew by the factory on each embedding. The browser pointer is
 * the whole state: navigation and HTML display answer an error code while it is null, so embedding
 * has to come first.
 */
#include "client/settings/cwbhost.h"

#include <QUrl>

CWBHost::CWBHost(EmbeddedBrowserFactory factory)
    : m_factory(std::move(factory))
{
}

CWBHost::~CWBHost()
{
    UnEmbedBrowser(nullptr);
}

int CWBHost::EmbedBrowser(QWidget* window)
{
    // The old browser goes before the factory runs, so this host never holds two.
    UnEmbedBrowser(window);
    m_browser = m_factory ? m_factory() : nullptr;
    if (!m_browser)
        return -2;
    if (!m_browser->Embed(window)) {
        UnEmbedBrowser(window);
        return -3;
    }
    return 0;
}

int CWBHost::Navigate(QWidget*, const QString& url)
{
    if (!m_browser)
        return -5;
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (url.size() > kMaxUrlLength || !address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return -6;
    m_browser->Navigate(url);
    return 0;
}

void CWBHost::UnEmbedBrowser(QWidget*)
{
    m_browser.reset();
}

int CWBHost::DisplayHtml(QWidget*, const QString& html)
{
    if (!m_browser)
        return -1;
    m_browser->DisplayHtml(html);
    return 0;
}
