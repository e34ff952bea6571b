#include "client/chat/chathistorywidget.h"

#include "client/chat/htmlsanitizer.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/glyphkeeper.h"
#include "client/shell/webpageopener.h"

#include <QScrollBar>

ChatHistoryWidget::ChatHistoryWidget(QWidget* parent)
    : QTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Links are ours to handle: the browser itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChatHistoryWidget::slot_anchorClicked);
    HtmlSanitizer::registerOwnPictures();
    GlyphKeeper::Keep(document());
}

QVariant ChatHistoryWidget::loadResource(int type, const QUrl& name)
{
    return RichTextRule::Resource(type, name);
}

void ChatHistoryWidget::slot_anchorClicked(const QUrl& link)
{
    // Peers choose the links: only web and ftp addresses reach the desktop,
    // never files or other handlers.
    WebPageOpener::OpenLink(HtmlSanitizer::openableForm(link), true);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
