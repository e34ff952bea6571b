/*
 * Ties the media area to a host object that exists only between opening and closing. Opening makes
 * the host from the shared factory, embeds a browser and, if that worked, loads the default media;
 * closing releases both, and a load while closed answers an error.
 */
#include "client/settings/flashplayer.h"

#include "client/settings/cwbhost.h"
#include "client/settings/htmlbrowser.h"
#include "client/shell/pentagon.h"

namespace {

EmbeddedBrowserFactory& Factory()
{
    // Built at first use and shared by all controls. A replacement reaches hosts made afterwards;
    // an existing host keeps its own copy.
    static EmbeddedBrowserFactory factory = FlashPlayer::DefaultBrowserFactory();
    return factory;
}

} // namespace

FlashPlayer::FlashPlayer(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(250, 50);
}

FlashPlayer::~FlashPlayer()
{
    // The browser goes before the widgets it lies in.
    closeFlash();
}

void FlashPlayer::SetBrowserFactory(EmbeddedBrowserFactory factory)
{
    Factory() = std::move(factory);
}

EmbeddedBrowserFactory FlashPlayer::DefaultBrowserFactory()
{
    return [] { return std::unique_ptr<IEmbeddedBrowser>(new HtmlBrowser); };
}

QString FlashPlayer::DefaultMediaUrl()
{
    QString host = Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("MediaHost")).toString().trimmed();
    if (host.isEmpty())
        host = QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1/media/default.swf").arg(host);
}

void FlashPlayer::openFlash()
{
    // The main window closes the control at every sign-out; an opening of
    // an open control keeps what it shows.
    if (m_host)
        return;
    m_host = std::make_unique<CWBHost>(Factory());
    ++m_opens;
    // When embedding fails the host stays, so the control counts as open and loadMedia answers -5
    // until it is closed.
    if (m_host->EmbedBrowser(this) == 0)
        loadMedia(QString());
}

void FlashPlayer::closeFlash()
{
    if (!m_host)
        return;
    m_host->UnEmbedBrowser(this);
    m_host.reset();
}

int FlashPlayer::loadMedia(const QString& url)
{
    if (!m_host)
        return -5;
    return m_host->Navigate(this, url.isEmpty() ? DefaultMediaUrl() : url);
}
