/*
 * Holds an HTML page as a text document cut into sheets of equal size, and draws one sheet at a
 * time. Loading goes from openFile to setHtmlDocument, which restores options, font and size
 * around the parsing; openFile then adjusts the root frame's margins. The page size is the shared
 * state: format changes rewrite it, and page positions and painting are computed from it.
 */
#include "client/chat/pageeditor/pdocument.h"

#include "client/chat/pageeditor/documentbuffer.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTextFrame>
#include <QTextOption>
#include <QUrl>

PDocument::PDocument()
    : QTextDocument(nullptr)
{
    pageFormat = Portrait;
    openFormat();
    setDefaults();
}

void PDocument::openFormat()
{
    setUndoRedoEnabled(true);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(8.0);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDefaultTextOption(option);
}

void PDocument::setDefaults()
{
    QFont font(QStringLiteral("Arial"), 10);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    setDefaultFont(font);
    setPageSize(QSizeF(A4Width, A4Height));
    setMetaInformation(QTextDocument::DocumentTitle,
                       QStringLiteral("Document from %1").arg(QDateTime::currentDateTime().toString(Qt::TextDate)));
}

// The ratio is read before the size changes. A4 portrait, about 595 x 842, becomes 842 x 595, and
// a repeated call gives the same result because the short side is found anew. The signal is sent
// even if nothing changed.
void PDocument::setFormat(int format)
{
    const QSizeF size = pageSize();
    const qreal shortSide = qMin(size.width(), size.height());
    const qreal ratio = pageRatio();
    pageFormat = format;
    if (format == Portrait)
        setPageSize(QSizeF(shortSide, ratio * shortSide));
    else
        setPageSize(QSizeF(ratio * shortSide, shortSide));
    emit formatChance();
}

// At least 1 whatever the orientation; a size without a positive short side also gives 1, which
// avoids dividing by zero.
qreal PDocument::pageRatio() const
{
    const QSizeF size = pageSize();
    const qreal shortSide = qMin(size.width(), size.height());
    if (shortSide <= 0.0)
        return 1.0;
    return qMax(size.width(), size.height()) / shortSide;
}

int PDocument::format() const
{
    return pageFormat;
}

// If no bytes were read, the present document stays as it is.
void PDocument::openFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    DocumentBuffer buffer;
    buffer.load(info.absoluteFilePath());
    const QByteArray bytes = buffer.data();
    if (bytes.isEmpty())
        return;

    // As a file URL with a trailing slash, so relative pictures resolve inside
    // the folder itself and not beside it.
    setMetaInformation(QTextDocument::DocumentUrl,
                       QUrl::fromLocalFile(info.absolutePath() + QLatin1Char('/')).toString());
    setHtmlDocument(QString::fromUtf8(bytes));
    buffer.close();

    // frameFormat() returns a copy, so the changes count only once set back. The left margin alone
    // decides: a value of 4 replaces all four margins.
    QTextFrameFormat root = rootFrame()->frameFormat();
    if (root.leftMargin() < MinimumLeftMargin) {
        root.setLeftMargin(DefaultSideMargin);
        root.setRightMargin(DefaultSideMargin);
        root.setTopMargin(DefaultTopBottomMargin);
        root.setBottomMargin(DefaultTopBottomMargin);
        rootFrame()->setFrameFormat(root);
    }
}

void PDocument::setHtmlDocument(const QString& html)
{
    openFormat();
    setDefaults();
    // Read before setHtml(), which would clear it.
    const QString stamped = metaInformation(QTextDocument::DocumentTitle);
    setHtml(html);
    // Replacing the content clears the title; a page without a title of its
    // own keeps the stamp.
    if (metaInformation(QTextDocument::DocumentTitle).isEmpty())
        setMetaInformation(QTextDocument::DocumentTitle, stamped);
    setPageSize(QSizeF(A4Width, A4Height));
}

QRectF PDocument::boundingRect() const
{
    return documentLayout()->frameBoundingRect(rootFrame());
}

QPointF PDocument::pageOrigin(int page) const
{
    return QPointF(0.0, page * pageSize().height());
}

// Draws the same slice as the editor does, but without caret or selection.
void PDocument::paintPage(int page, QPainter* painter, const QRectF& target)
{
    const QSizeF size = pageSize();
    const QRectF pageArea(0.0, page * size.height(), size.width(), size.height());
    painter->save();
    painter->translate(target.topLeft());
    painter->setClipRect(pageArea, Qt::ReplaceClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = pageArea;
    context.palette.setColor(QPalette::Text, Qt::black);
    context.cursorPosition = -1;
    documentLayout()->draw(painter, context);
    painter->restore();
}
