// The read-only rich-text browser of the client. Clicked links open in the
// desktop's browser as WebPageOpener allows (ftp included); the content
// never changes. Laid out lines keep their glyphs (GlyphKeeper), so
// scrolling does not look their letters up again.
#pragma once

#include <QTextBrowser>

class ChatHistoryWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit ChatHistoryWidget(QWidget* parent = nullptr);

    // Shown HTML may come from peers, records or the server: resources come
    // through RichTextRule, so only compiled-in pictures and the emoticon and
    // face pictures the client registered are shown.
    QVariant loadResource(int type, const QUrl& name) override;

public slots:
    void slot_anchorClicked(const QUrl& link);
};
