// The embedded browser of this platform: a text browser that shows a plain
// HTML (or text) page fetched over http(s). It loads nothing else: no
// pictures, scripts, style sheets, files or plug-ins (RichTextRule); a page
// of another kind (a Flash movie), over its size limit or past the rule's
// bounds is not shown and the area stays empty. A page that is shown is
// laid out as HtmlRewriter rewrites it (a plain text one with its runs of
// marks on one letter cut). A clicked link opens in the
// user's browser as WebPageOpener allows. GUI thread; owned by the media
// control's host.
#pragma once

#include "client/settings/iembeddedbrowser.h"
#include "client/shell/widgets/rewrittentextbrowser.h"

#include <QPixmap>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

class HtmlBrowser : public RewrittenTextBrowser, public IEmbeddedBrowser
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxPageBytes = 512 * 1024;
    static constexpr int kTimeoutMs = 15000;

    HtmlBrowser();
    ~HtmlBrowser() override;

    bool Embed(QWidget* host) override;
    void Navigate(const QString& url) override;
    void DisplayHtml(const QString& html) override;
    // Lays a fetched page out, HTML or plain text, as the fetch does; false
    // (and nothing shown) when the rule refuses it.
    bool ShowPage(const QString& page, bool html);
    QString Address() const override { return m_address; }

    // True while a page is being fetched.
    bool IsLoading() const { return !m_reply.isNull(); }
    static int LiveCount();

    // Reads no file: RichTextRule's resources, pictures as pixmaps.
    QVariant loadResource(int type, const QUrl& name) override;

    // The one-pixel transparent picture that stands in for every picture.
    static QPixmap BlankPicture();

signals:
    // The fetch of the current address ended; `shown` tells whether the
    // page is on screen.
    void pageDone(bool shown);

private slots:
    void slot_MetaData();
    void slot_ReadyRead();
    void slot_Finished();
    void slot_AnchorClicked(const QUrl& url);

private:
    void Abort();

    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QString m_address;
    bool m_html = false;
};
