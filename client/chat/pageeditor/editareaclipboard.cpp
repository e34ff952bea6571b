// EditArea: clipboard data, image insertion, drag and drop.
#include "client/chat/pageeditor/editarea.h"

#include "client/chat/pageeditor/pagelog.h"
#include "client/chat/pageeditor/pdocument.h"
#include "client/chat/pageeditor/texteditmimedata.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdlib>

namespace {

// Turns the selection into mime data and mime data into document content, for clipboard and drag
// and drop alike. Insertion runs through insertMimeData, which tries local picture files, then a
// picture, then rich text, HTML and plain text, and returns a result that dropEvent uses to accept
// or ignore the drop. A drag started here gives one mime object to QDrag and a copy to the
// clipboard, then runs a nested event loop in which this same object's drag handlers can be
// called. dragRange and ownDragActive carry the dragged selection into those handlers and are
// reset after the loop.
const QString RichTextFormat = QStringLiteral("application/x-qrichtext");
const QString HtmlFormat = QStringLiteral("text/html");
const QString PlainFormat = QStringLiteral("text/plain");
// A drag picture larger than this shows only its top-left part.
constexpr int MaxDragPixmapWidth = 640;
constexpr int MaxDragPixmapHeight = 480;

// A stand-alone copy, for the clipboard, of the mime data a drag carries.
QMimeData* copyOf(const QMimeData* source)
{
    auto* copy = new QMimeData;
    // The picture is copied as an image value, so the loop below leaves out the image format that
    // formats() lists for it.
    if (source->hasImage())
        copy->setImageData(source->imageData());
    for (const QString& format : source->formats()) {
        if (format.startsWith(QLatin1String("application/x-qt-image")))
            continue;
        copy->setData(format, source->data(format));
    }
    return copy;
}

} // namespace

// Each path returns a new object that the caller has to hand on or delete; startDrag gives it to
// QDrag.
QMimeData* EditArea::createMimeDataFromSelection() const
{
    const QString text = cursor.selectedText();

    // A selection that is exactly one picture goes out as that picture. A
    // picture at the end of a longer selection travels inside the rich text.
    const QTextCharFormat format = cursor.charFormat();
    if (format.isImageFormat() && cursor.selectionEnd() - cursor.selectionStart() == 1) {
        const QString name = format.toImageFormat().name();
        const QVariant data = document->resource(QTextDocument::ImageResource, QUrl::fromEncoded(name.toUtf8()));
        QImage image;
        // The resource may be held as an image, a pixmap or encoded bytes. If none of these yields
        // a picture, image stays null and the selection goes out as a fragment instead.
        if (data.typeId() == QMetaType::QImage)
            image = data.value<QImage>();
        else if (data.typeId() == QMetaType::QPixmap)
            image = data.value<QPixmap>().toImage();
        else if (data.typeId() == QMetaType::QByteArray)
            image.loadFromData(data.toByteArray());
        if (!image.isNull()) {
            auto* mime = new QMimeData;
            mime->setImageData(image);
            return mime;
        }
    }

    const QTextDocumentFragment fragment(cursor);
    if (fragment.isEmpty()) {
        auto* mime = new QMimeData;
        mime->setText(text.isEmpty() ? QStringLiteral("...Selection...Error...") : text);
        return mime;
    }
    return new QTextEditMimeData(fragment);
}

void EditArea::insertFromMimeData(const QMimeData* source)
{
    insertMimeData(source);
}

// The order of the tests sets the priority when a source offers several formats: a picture
// outranks text, and formatted text outranks plain text.
bool EditArea::insertMimeData(const QMimeData* source)
{
    stopSelectionTimer();
    if (!source) {
        beep();
        return false;
    }

    if (source->hasUrls()) {
        bool inserted = false;
        for (const QUrl& url : source->urls()) {
            // Remote links are skipped because QImage is given a local path here.
            if (url.scheme() != QLatin1String("file"))
                continue;
            const QImage image(url.toLocalFile());
            if (image.isNull())
                continue;
            const int before = document->characterCount();
            insertImage(image);
            inserted = inserted || document->characterCount() != before;
        }
        // Links to anything but local pictures fall through to the text they carry.
        if (inserted) {
            cursor.clearSelection();
            repaintCursor(true);
            return true;
        }
    }

    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        const int before = document->characterCount();
        if (!image.isNull())
            insertImage(image);
        cursor.clearSelection();
        repaintCursor(true);
        return document->characterCount() != before;
    }

    QTextDocumentFragment fragment;
    QString text;
    bool usable = false;
    if (source->hasFormat(RichTextFormat)) {
        const QByteArray data = source->data(RichTextFormat);
        text = QString::fromUtf8(data);
        // The document is passed as resource provider, so resources that the HTML refers to are
        // looked up there.
        fragment = QTextDocumentFragment::fromHtml(text, document);
        usable = true;
    } else if (source->formats().contains(HtmlFormat)) {
        fragment = QTextDocumentFragment::fromHtml(source->html(), document);
        cursor.insertFragment(fragment);
        cursor.clearSelection();
        repaintCursor(true);
        EnsureVisibleCursor();
        return true;
    } else if (source->formats().contains(PlainFormat)) {
        text = QString::fromUtf8(source->data(PlainFormat));
        fragment = QTextDocumentFragment::fromPlainText(text);
        usable = true;
    }

    // An empty text counts as nothing to insert, even when its format was offered. The HTML branch
    // has returned by now, so text belongs to one of the other two.
    if (!usable || text.isEmpty()) {
        beep();
        return false;
    }
    cursor.insertFragment(fragment);
    cursor.clearSelection();
    repaintCursor(true);
    EnsureVisibleCursor();
    return true;
}

// Names are built from seconds and milliseconds. At second 1000, millisecond 7, the first name is
// "1000-007-image"; a second picture in that millisecond gets "1000-007-1-image". The serial is
// not reset, so the next clash anywhere continues with 2.
QString EditArea::newImageName()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString name = QStringLiteral("%1-%2-image").arg(now.toSecsSinceEpoch()).arg(now.toString(QStringLiteral("zzz")));
    // Within one millisecond the time alone repeats: a serial keeps the
    // second picture from replacing the first.
    while (imageNames.contains(name))
        name = QStringLiteral("%1-%2-%3-image")
                   .arg(now.toSecsSinceEpoch())
                   .arg(now.toString(QStringLiteral("zzz")))
                   .arg(++imageSerial);
    imageNames.insert(name);
    return name;
}

// Refuses a null picture and one wider than the page without a message; the height is not checked.
// On a page 595 wide, a picture of 595 goes in and one of 600 does not.
void EditArea::insertImage(const QImage& image)
{
    if (image.isNull() || image.width() > document->pageSize().width())
        return;
    const QString name = newImageName();
    // Registered before the picture is inserted, under the same name the format carries, because
    // the layout finds the pixels through that name.
    document->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat format;
    format.setName(name);
    format.setWidth(image.width());
    format.setHeight(image.height());
    cursor.insertImage(format);
}

void EditArea::insertPixmap(const QPixmap& pixmap)
{
    insertImage(pixmap.toImage());
}

// ---------------------------------------------------------------- drag and drop

void EditArea::startDrag()
{
    if (std::abs(cursor.position() - cursor.anchor()) <= 0)
        return;
    // Kept apart from the cursor, since dragMoveEvent moves the cursor while the drag runs.
    // Position may lie before or after anchor, so readers have to sort the pair.
    dragRange = qMakePair(cursor.position(), cursor.anchor());
    qCDebug(lcPageEditor) << "------ start drag action --------------------------";
    QMimeData* mime = createMimeDataFromSelection();
    // QClipboard and QDrag each take ownership of the mime data they receive, so they cannot share
    // one object.
    if (clipboard)
        clipboard->setMimeData(copyOf(mime), QClipboard::Clipboard);

    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // A negative hot spot places the picture 25 pixels right of and below the pointer, leaving the
    // drop point visible.
    drag->setHotSpot(QPoint(-25, -25));
    const QPixmap picture = dragPixmap(mime);
    if (!picture.isNull())
        drag->setPixmap(picture);
    // Has to be set before execDrag, because dropEvent can run inside that call.
    ownDragActive = true;
    execDrag(drag);
    ownDragActive = false;
    // The drag is over; its range must not block later pastes and drops.
    dragRange = qMakePair(-1, -1);
    stopSelectionTimer();
}

Qt::DropAction EditArea::execDrag(QDrag* drag)
{
    return drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

// Returns a null pixmap when the data has no HTML, as for a single picture; startDrag then sets no
// picture on the drag.
QPixmap EditArea::dragPixmap(const QMimeData* mime) const
{
    if (!mime || !mime->formats().contains(HtmlFormat))
        return QPixmap();
    QTextDocument scratch;
    scratch.setHtml(QString::fromUtf8(mime->data(HtmlFormat)));
    QTextFrameFormat frame = scratch.rootFrame()->frameFormat();
    frame.setMargin(0);
    frame.setPadding(10.0);
    frame.setBorder(1.0);
    frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    frame.setBorderBrush(Qt::black);
    scratch.rootFrame()->setFrameFormat(frame);
    // Comes after the frame format is set, so that the measured size includes the padding and the
    // border.
    scratch.adjustSize();
    const QSizeF size = scratch.documentLayout()->frameBoundingRect(scratch.rootFrame()).size();
    // At least one pixel each way keeps the pixmap paintable. A layout of 900 by 300 gives a
    // pixmap of 640 by 300.
    const QSize pixels(qBound(1, int(size.width()), MaxDragPixmapWidth), qBound(1, int(size.height()), MaxDragPixmapHeight));
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    scratch.drawContents(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return pixmap;
}

bool EditArea::isInsideDraggedRange() const
{
    return positionInsideDraggedRange(cursor.position());
}

bool EditArea::positionInsideDraggedRange(int p) const
{
    // Widened by two on each side, whichever way the selection was made.
    const int s = qMin(dragRange.first, dragRange.second) - 2;
    const int e = qMax(dragRange.first, dragRange.second) + 2;
    // Both widened ends count as inside. For a selection from 10 to 20 the bounds are 8 and 22, so
    // 8 and 22 are inside while 7 and 23 are outside.
    if (p < s && p < e)
        return false;
    if (p > s && p > e)
        return false;
    return true;
}

// Accepts the drag whatever it carries; the data itself is judged on the drop.
void EditArea::dragEnterEvent(QDragEnterEvent* event)
{
    qCDebug(lcPageEditor) << "------dragEnterEvent--------------------------";
    event->acceptProposedAction();
}

void EditArea::dragMoveEvent(QDragMoveEvent* event)
{
    qCDebug(lcPageEditor) << "------dragMoveEvent--------------------------";
    const QPointF point = mapToDocument(event->position());
    if (pageContains(point)) {
        event->acceptProposedAction();
        // The cursor follows the pointer to show where a drop would insert.
        setCursorPosition(point);
        EnsureVisibleCursor();
    }
    update();
}

void EditArea::dropEvent(QDropEvent* event)
{
    const QPointF point = mapToDocument(event->position());
    // Dropping the editor's own selection back into itself changes nothing;
    // the drop point decides.
    if (ownDragActive) {
        // A hit of -1 means no position was found under the pointer, and the cursor's own position
        // is tested instead.
        const int hit = hitTest(point);
        if (positionInsideDraggedRange(hit != -1 ? hit : cursor.position())) {
            event->ignore();
            return;
        }
    }
    qCDebug(lcPageEditor) << "------dropEvent--------------------------";
    if (pageContains(point)) {
        // insertMimeData inserts at the cursor, so the cursor has to be at the drop point first.
        setCursorPosition(point);
        // Accepted only when something went in, so a source that moves its
        // data never deletes what was not inserted here.
        if (event->mimeData() && insertMimeData(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
    } else {
        event->ignore();
    }
    dragRange = qMakePair(-1, -1);
    stopSelectionTimer();
    update();
}
