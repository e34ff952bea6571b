/*
 * Takes HTML through the rule's admission, lays it out in a separate document, drops pictures from
 * places that are not allowed, and only then copies the result into the view at the cursor. Clicks
 * come back through one slot, which announces openable links and hands the link to the page
 * opener.
 */
#include "client/shell/widgets/linkbrowser.h"

#include "client/shell/htmlrewriter.h"
#include "client/shell/richtextrule.h"
#include "client/shell/weblink.h"
#include "client/shell/webpageopener.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>

#include <utility>
#include <vector>

LinkBrowser::LinkBrowser(QWidget* parent)
    : RewrittenTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::WidgetWidth);
    // With both switched off a click only raises anchorClicked, so the view keeps its content and
    // the slot decides about the link.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &LinkBrowser::slot_anchorClicked);
}

bool LinkBrowser::IsOpenableLink(const QUrl& link)
{
    return WebLink::Check(link, true) == WebLink::Verdict::Web;
}

bool LinkBrowser::IsLoadableResource(const QUrl& name)
{
    // A name without a scheme counts only when its path starts with a colon, the form Qt uses for
    // compiled-in files.
    return name.scheme() == QLatin1String("qrc")
        || (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')))
        || RichTextRule::IsRegisteredPicture(name);
}

QVariant LinkBrowser::loadResource(int type, const QUrl& name)
{
    return RichTextRule::Resource(type, name);
}

bool LinkBrowser::InsertHtml(const QString& html)
{
    if (!RichTextRule::Admit(html, "text view"))
        return false;
    // The staging document keeps refused pictures out of the view entirely, since the view would
    // ask for them once they were inserted.
    RuleDocument staging;
    staging.setHtml(HtmlRewriter::Rewrite(html));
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
    return true;
}

void LinkBrowser::slot_anchorClicked(const QUrl& link)
{
    if (IsOpenableLink(link))
        emit signal_LinkOpened(link);
    WebPageOpener::OpenLink(link, true);
    // The view ends up at its last line after a click.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
