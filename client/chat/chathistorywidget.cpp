#include "chathistorywidget.h"

#include "htmlsanitizer.h"

#include <QDesktopServices>
#include <QScrollBar>

ChatHistoryWidget::ChatHistoryWidget(QWidget* parent)
    : QTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Links are ours to handle: the browser itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChatHistoryWidget::slot_anchorClicked);
}

void ChatHistoryWidget::slot_anchorClicked(const QUrl& link)
{
    // Peers choose the links: only web and ftp addresses reach the desktop,
    // never files or other handlers.
    if (HtmlSanitizer::isOpenableLink(link))
        QDesktopServices::openUrl(HtmlSanitizer::openableForm(link));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
