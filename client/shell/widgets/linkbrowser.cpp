#include "client/shell/widgets/linkbrowser.h"

#include <QDesktopServices>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <utility>
#include <vector>

namespace {

// Staging document for content: its resource loader refuses what the view
// refuses, so style sheets and backgrounds named by the content stay unread.
class ContentDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (LinkBrowser::IsLoadableResource(name))
            return QTextDocument::loadResource(type, name);
        return QVariant(QByteArray());
    }
};

} // namespace

LinkBrowser::LinkBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &LinkBrowser::slot_anchorClicked);
}

bool LinkBrowser::IsOpenableLink(const QUrl& link)
{
    if (!link.isValid() || link.host().isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

bool LinkBrowser::IsLoadableResource(const QUrl& name)
{
    return name.scheme() == QLatin1String("qrc")
        || (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')));
}

QVariant LinkBrowser::loadResource(int type, const QUrl& name)
{
    if (IsLoadableResource(name))
        return QTextBrowser::loadResource(type, name);
    // Empty data rather than none: the document would otherwise try the file
    // itself (a path such as /dev/zero would never end).
    return QVariant(QByteArray());
}

void LinkBrowser::InsertHtml(const QString& html)
{
    ContentDocument staging;
    staging.setHtml(html);
    std::vector<std::pair<int, int>> refused; // position, length
    for (QTextBlock block = staging.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() && !IsLoadableResource(QUrl(format.toImageFormat().name())))
                refused.emplace_back(fragment.position(), fragment.length());
        }
    }
    // From the end, so earlier positions stay valid.
    for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
        QTextCursor cursor(&staging);
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    textCursor().insertFragment(QTextDocumentFragment(&staging));
}

void LinkBrowser::slot_anchorClicked(const QUrl& link)
{
    if (IsOpenableLink(link)) {
        emit signal_LinkOpened(link);
        QDesktopServices::openUrl(link);
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
