// The read-only rich-text browser of the client. Clicked links open in the
// desktop's browser (http, https and ftp only); the content never changes.
#pragma once

#include <QTextBrowser>

class ChatHistoryWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit ChatHistoryWidget(QWidget* parent = nullptr);

    // Only compiled-in pictures and our own emoticon and face pictures are
    // loaded: shown HTML may come from peers, records or the server.
    QVariant loadResource(int type, const QUrl& name) override;

public slots:
    void slot_anchorClicked(const QUrl& link);
};
