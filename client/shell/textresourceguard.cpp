#include "client/shell/textresourceguard.h"

#include "client/shell/richtextrule.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

namespace {

// The names a tag or attribute naming a resource starts with or holds: img,
// background, style (attribute and element, for CSS url()) and link. Tag and
// attribute names are read as written (entities are not expanded in them).
bool TagNamesResource(const QString& tag)
{
    static const char* const words[] = {"img", "background", "style", "link"};
    for (const char* word : words)
        if (tag.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void TextResourceGuard::Install(QCoreApplication* app)
{
    QTextDocument::setDefaultResourceProvider(&TextResourceGuard::Provide);
    if (app && !app->findChild<TextResourceGuard*>(QString(), Qt::FindDirectChildrenOnly))
        app->installEventFilter(new TextResourceGuard(app));
}

QVariant TextResourceGuard::Provide(const QUrl& name)
{
    // The provider is not told what kind of resource is asked for: a picture
    // serves for a picture, and a style sheet request ignores it.
    return RichTextRule::Resource(QTextDocument::ImageResource, name);
}

bool TextResourceGuard::NamesResource(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return false;
    // Every '<' starts a tag here, and a tag runs to the first '>' outside
    // an attribute's quoted value: at least what the parser takes as tags.
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        if (text[at] != u'<')
            continue;
        const qsizetype start = at;
        QChar quote;
        bool afterEquals = false;
        for (++at; at < size; ++at) {
            const QChar c = text[at];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (afterEquals && (c == u'"' || c == u'\'')) {
                quote = c;
                afterEquals = false;
                continue;
            }
            if (c == u'>')
                break;
            if (c == u'=')
                afterEquals = true;
            else if (!c.isSpace())
                afterEquals = false;
        }
        if (TagNamesResource(text.mid(start, at - start)))
            return true;
    }
    return false;
}

bool TextResourceGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTipChange) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The plain form names nothing, so setting it ends here.
        if (widget && NamesResource(widget->toolTip()))
            widget->setToolTip(RichTextRule::PlainTip(widget->toolTip()));
    } else if (event->type() == QEvent::ToolTip) {
        auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
        if (view && view->viewport() == watched) {
            const auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = view->indexAt(help->pos());
            const QString tip = index.data(Qt::ToolTipRole).toString();
            if (NamesResource(tip)) {
                QToolTip::showText(help->globalPos(), RichTextRule::PlainTip(tip), view->viewport(),
                                   view->visualRect(index));
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
