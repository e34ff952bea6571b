// Read-only rich-text view for text the service sends (system broadcasts).
// Lines wrap at the view's width. A clicked link opens in the desktop's web
// browser only for the addresses WebLink allows (ftp included); the view
// never navigates. Content is laid out under RichTextRule: it never makes
// the view read a local file, and content past its bounds is refused;
// admitted content is laid out as HtmlRewriter rewrites it.
#pragma once

#include "client/shell/widgets/rewrittentextbrowser.h"

class LinkBrowser : public RewrittenTextBrowser
{
    Q_OBJECT
public:
    explicit LinkBrowser(QWidget* parent = nullptr);

    static bool IsOpenableLink(const QUrl& link);
    // Pictures and style sheets named by the content load only from the
    // program's compiled-in resources and the pictures the client registered.
    static bool IsLoadableResource(const QUrl& name);
    QVariant loadResource(int type, const QUrl& name) override;

    // Inserts HTML, rewritten, at the cursor with every picture that is not
    // loadable left out; false (and nothing inserted) when the rule refuses
    // it.
    bool InsertHtml(const QString& html);

signals:
    // The link handed to the desktop, for whoever wants to know.
    void signal_LinkOpened(QUrl link);

public slots:
    void slot_anchorClicked(const QUrl& link);
};
