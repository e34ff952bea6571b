// The read-only rich-text browser of the client. Clicked links open in the
// desktop's browser (http, https and ftp only); the content never changes.
#pragma once

#include <QTextBrowser>

class ChatHistoryWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit ChatHistoryWidget(QWidget* parent = nullptr);

public slots:
    void slot_anchorClicked(const QUrl& link);
};
