/*
 * Fetches one page at a time and shows it only once it has arrived whole. m_reply is set while a
 * fetch runs: the reply's slots judge the headers, gather the body under a size limit and hand the
 * decoded text to ShowPage. pageDone reports the outcome; a fetch replaced by a newer address or
 * by DisplayHtml ends without it.
 */
#include "client/settings/htmlbrowser.h"

#include "client/shell/htmlrewriter.h"
#include "client/shell/richtextrule.h"
#include "client/shell/weblink.h"
#include "client/shell/webpageopener.h"

#include <QPixmap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic<int> g_live{0};

} // namespace

HtmlBrowser::HtmlBrowser()
{
    ++g_live;
    setObjectName(QStringLiteral("mediaView"));
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    m_network = new QNetworkAccessManager(this);
    // Redirects may go from http to https but not back.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(this, &QTextBrowser::anchorClicked, this, &HtmlBrowser::slot_AnchorClicked);
}

HtmlBrowser::~HtmlBrowser()
{
    Abort();
    --g_live;
}

int HtmlBrowser::LiveCount()
{
    return g_live;
}

bool HtmlBrowser::Embed(QWidget* host)
{
    if (!host)
        return false;
    // The view becomes a child of the host widget although a unique_ptr owns it, so it has to be
    // released before that widget dies. The layout stays with the widget, and a later embedding
    // reuses it.
    setParent(host);
    auto* layout = qobject_cast<QVBoxLayout*>(host->layout());
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
    show();
    return true;
}

void HtmlBrowser::Navigate(const QString& url)
{
    Abort();
    // Cleared first, so that a refused or failed address leaves the area empty instead of showing
    // the previous page.
    clear();
    m_address = url;
    const QUrl address(url, QUrl::StrictMode);
    if (!WebLink::IsWebAddress(address)) {
        emit pageDone(false);
        return;
    }
    QNetworkRequest request(address);
    request.setTransferTimeout(kTimeoutMs);
    request.setMaximumRedirectsAllowed(5);
    m_body.clear();
    m_html = false;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &HtmlBrowser::slot_MetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &HtmlBrowser::slot_ReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HtmlBrowser::slot_Finished);
}

void HtmlBrowser::DisplayHtml(const QString& html)
{
    Abort();
    m_address = QStringLiteral("about:blank");
    clear();
    ShowPage(html, true);
}

bool HtmlBrowser::ShowPage(const QString& page, bool html)
{
    if (html && !RichTextRule::Admit(page, "media page"))
        return false;
    // The document gets only the rewritten page: the page's own markup,
    // style sheets and sizes never reach the layout.
    if (html)
        setHtml(HtmlRewriter::Rewrite(page));
    else
        setPlainText(HtmlRewriter::CutJoinedRuns(page));
    return true;
}

QVariant HtmlBrowser::loadResource(int type, const QUrl& name)
{
    // Nothing a page names is fetched from its host either.
    const QVariant resource = RichTextRule::Resource(type, name);
    if (resource.typeId() == QMetaType::QImage)
        return QPixmap::fromImage(resource.value<QImage>());
    return resource;
}

QPixmap HtmlBrowser::BlankPicture()
{
    return QPixmap::fromImage(RichTextRule::BlankPicture());
}

// Stops the fetch without a report. m_reply is cleared and the slots are disconnected before
// abort(), which emits finished at once and would otherwise run slot_Finished. The reply is
// deleted later because this also runs inside its own signals.
void HtmlBrowser::Abort()
{
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

void HtmlBrowser::slot_MetaData()
{
    if (!m_reply)
        return;
    const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    m_html = type.startsWith(QLatin1String("text/html"));
    const bool text = m_html || type.startsWith(QLatin1String("text/plain"));
    // An absent length reads as 0 and passes here; slot_ReadyRead still counts the bytes.
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The headers of a redirect describe that answer and not the page it leads to, so they are not
    // judged.
    const bool redirect = status >= 300 && status < 400;
    // A movie or anything else that cannot be shown is not downloaded.
    if (!redirect && (!text || length > kMaxPageBytes)) {
        Abort();
        emit pageDone(false);
    }
}

void HtmlBrowser::slot_ReadyRead()
{
    if (!m_reply)
        return;
    // One byte beyond the limit is let in, enough to tell a page that is too long: with 524,000 of
    // 524,288 bytes held, at most 289 are read. A page of exactly the limit passes.
    m_body += m_reply->read(kMaxPageBytes + 1 - m_body.size());
    if (m_body.size() > kMaxPageBytes) {
        Abort();
        m_body.clear();
        emit pageDone(false);
    }
}

void HtmlBrowser::slot_Finished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    // Cleared before pageDone is emitted, so that IsLoading is false for its receivers and they
    // may navigate again.
    m_reply = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        m_body.clear();
        emit pageDone(false);
        return;
    }
    m_body += reply->read(kMaxPageBytes + 1 - m_body.size());
    if (m_body.size() > kMaxPageBytes) {
        m_body.clear();
        emit pageDone(false);
        return;
    }
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString page = decode(m_body);
    m_body.clear();
    emit pageDone(ShowPage(page, m_html));
}

void HtmlBrowser::slot_AnchorClicked(const QUrl& url)
{
    const QUrl target = url.isRelative() ? QUrl(m_address).resolved(url) : url;
    WebPageOpener::OpenLink(target);
}
