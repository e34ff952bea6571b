#include "client/chat/chathistorywidget.h"

#include "client/chat/htmlsanitizer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>

namespace {
constexpr qint64 kMaxPictureBytes = 1 << 20;
}

ChatHistoryWidget::ChatHistoryWidget(QWidget* parent)
    : QTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    // Links are ours to handle: the browser itself never navigates.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &ChatHistoryWidget::slot_anchorClicked);
}

QVariant ChatHistoryWidget::loadResource(int type, const QUrl& name)
{
    // An empty QVariant would let the document read the file itself, so a
    // refusal is an empty value of the asked-for kind.
    const QVariant refused = type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QString());
    if (type != QTextDocument::ImageResource)
        return refused;
    const QString scheme = name.scheme().toLower();
    if (scheme == u"qrc" || (scheme.isEmpty() && name.path().startsWith(u':')))
        return QTextBrowser::loadResource(type, name);
    const QString path = scheme == u"file" ? name.toLocalFile() : (scheme.isEmpty() ? name.path() : QString());
    const QFileInfo info(path);
    if (path.isEmpty() || !HtmlSanitizer::isOwnPicture(path) || !info.isFile() || info.size() > kMaxPictureBytes)
        return refused;
    return QTextBrowser::loadResource(type, QUrl::fromLocalFile(path));
}

void ChatHistoryWidget::slot_anchorClicked(const QUrl& link)
{
    // Peers choose the links: only web and ftp addresses reach the desktop,
    // never files or other handlers.
    if (HtmlSanitizer::isOpenableLink(link))
        QDesktopServices::openUrl(HtmlSanitizer::openableForm(link));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
