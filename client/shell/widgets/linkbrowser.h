// Read-only rich-text view for text the service sends (system broadcasts).
// Lines wrap at the view's width. A clicked link opens in the desktop's web
// browser only for http, https and ftp addresses; the view never navigates,
// and content put in with InsertHtml never makes it read local files.
#pragma once

#include <QTextBrowser>

class LinkBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit LinkBrowser(QWidget* parent = nullptr);

    static bool IsOpenableLink(const QUrl& link);
    // Pictures and style sheets named by the content load only from the
    // program's compiled-in resources.
    static bool IsLoadableResource(const QUrl& name);
    QVariant loadResource(int type, const QUrl& name) override;

    // Inserts HTML at the cursor with every picture that is not compiled in
    // left out. QTextEdit::insertHtml would read any local file the content
    // names, since the text layout falls back to loading pictures itself.
    void InsertHtml(const QString& html);

signals:
    // The link handed to the desktop, for whoever wants to know.
    void signal_LinkOpened(QUrl link);

public slots:
    void slot_anchorClicked(const QUrl& link);
};
