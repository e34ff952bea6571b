/*
 * Turns on the layout cache of a document's blocks, once for those present and then again for the
 * range touched by each change.
 */
#include "client/shell/widgets/glyphkeeper.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

void KeepBlocks(QTextDocument* document, int from, int to)
{
    // If no block contains `to`, `last` is invalid and the loop simply runs to the end of the
    // document.
    const QTextBlock last = document->findBlock(to);
    for (QTextBlock block = document->findBlock(from); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        if (!layout->cacheEnabled())
            layout->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

} // namespace

void GlyphKeeper::Keep(QTextDocument* document)
{
    KeepBlocks(document, 0, document->characterCount());
    QObject::connect(document, &QTextDocument::contentsChange, document,
                     [document](int from, int, int added) { KeepBlocks(document, from, from + added); });
}
