// Clipboard data, image insertion, drag and drop.
#include "tests/client/chat/pageeditor/pageeditortesting.h"

#include "client/chat/pageeditor/texteditmimedata.h"

#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Feeds an editor with clipboard data, images and synthetic drop events, then checks the
// document's text, the images stored in it, the beep count and the state left behind. The
// clipboard belongs to the whole application, so SetUp clears it to keep one test's data out of
// the next. A ScratchFolder is created before the editor, because the editor loads its first
// content from there during construction. The drop tests inherit this setup and call the editor's
// drag handlers directly, so no real drag loop runs; the range an editor remembers as dragged
// links its mouse handling to its drop handling.
class EditAreaClipboard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        QApplication::clipboard()->clear();
    }
};

// Sets the cursor, or a selection when an anchor is given. The anchor has to be set first and the
// position moved with KeepAnchor; a plain second setPosition would move both ends and select
// nothing. Place(editor, 3, 2) selects the one character between 2 and 3 and leaves the cursor
// behind it.
void Place(EditArea& editor, int position, int anchor = -1)
{
    QTextCursor c(editor.pageDocument());
    c.setPosition(anchor < 0 ? position : anchor);
    if (anchor >= 0)
        c.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
}

// RGB32 pixels are opaque, so a stored pixel can be compared for equality with the colour that was
// filled in.
QImage Solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Names of the images in the document, in text order.
QStringList ImageNames(QTextDocument* doc)
{
    QStringList names;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // A fragment is a run of text with one character format, and the image name is part of
        // that format. Neighbouring images are therefore counted separately as long as their names
        // differ.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                names << f.toImageFormat().name();
        }
    }
    return names;
}

QImage ResourceImage(QTextDocument* doc, const QString& name)
{
    // If the resource holds no image, value() returns a null QImage, whose width of 0 fails the
    // size checks of the caller.
    return doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
}

TEST_F(EditAreaClipboard, SelectionMimeDataRendersLazily)
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p><b>bold</b> words</p>"));
    QTextCursor c(&doc);
    // A new cursor stands at 0, so moving to the end with the anchor kept selects the whole
    // document.
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QTextEditMimeData mime{QTextDocumentFragment(c)};
    // The formats are asked for before any data, so both must be announced without having been
    // rendered. The lists are compared in order: plain text first, then HTML.
    EXPECT_EQ(mime.formats(), (QStringList{QStringLiteral("text/plain"), QStringLiteral("text/html")}));
    EXPECT_EQ(mime.text(), QStringLiteral("bold words"));
    const QString html = QString::fromUtf8(mime.data(QStringLiteral("text/html")));
    // Either spelling of the charset is accepted, with or without quotes.
    EXPECT_TRUE(html.contains(QStringLiteral("charset=\"utf-8\"")) || html.contains(QStringLiteral("charset=utf-8")));
    EXPECT_TRUE(html.contains(QStringLiteral("bold")));
    // Rendered once; the stored data answers from then on.
    EXPECT_TRUE(mime.hasFormat(QStringLiteral("text/html")));
    EXPECT_EQ(mime.text(), QStringLiteral("bold words"));

    // An empty fragment must offer no format at all, or a paste would find a format with nothing
    // behind it.
    QTextEditMimeData empty{QTextDocumentFragment()};
    EXPECT_TRUE(empty.formats().isEmpty());
}

// The text xyz comes from the folder's page, so the pastes work on a document the constructor
// loaded. AB at 0 gives ABxyz, at 1 gives AABBxyz and at 2 gives AAABBBxyz; a paste at a wrong
// position would break the pattern.
TEST_F(EditAreaClipboard, PasteRightAfterConstructionWorks)
{
    ScratchFolder folder("<html><body><p>xyz</p></body></html>");
    TestEditArea editor;
    QApplication::clipboard()->setText(QStringLiteral("AB"));
    for (int pos : {0, 1, 2}) {
        Place(editor, pos);
        editor.paste();
    }
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("AAABBBxyz"));
    EXPECT_EQ(editor.beeps, 0);
}

// Runs one paste per case at the start of abc, so what was inserted shows up in front of it.
// Unusable data is expected to leave the text alone and beep once, whereas HTML with an empty body
// counts as handled and stays silent.
TEST_F(EditAreaClipboard, PasteFormats)
{
    struct Case
    {
        const char* name;
        // A factory rather than an object, because the clipboard takes ownership of the data and
        // needs a fresh heap object for each case.
        std::function<QMimeData*()> make;
        const char* expected;
        int beeps;
    } cases[] = {
        {"plain text", [] { auto* m = new QMimeData; m->setText(QStringLiteral("plain")); return m; }, "plainabc", 0},
        {"html",
         [] { auto* m = new QMimeData; m->setHtml(QStringLiteral("<b>rich</b>")); return m; }, "richabc", 0},
        {"qt rich text",
         [] {
             auto* m = new QMimeData;
             // The expected text is q and not the tags, so the bytes of this format have to be
             // read as rich text.
             m->setData(QStringLiteral("application/x-qrichtext"), QByteArray("<i>q</i>"));
             return m;
         },
         "qabc", 0},
        {"html with an empty body inserts nothing, silently",
         [] { auto* m = new QMimeData; m->setHtml(QStringLiteral("<html><body></body></html>")); return m; }, "abc", 0},
        {"empty plain text beeps", [] { auto* m = new QMimeData; m->setText(QString()); return m; }, "abc", 1},
        {"unknown format beeps",
         [] { auto* m = new QMimeData; m->setData(QStringLiteral("application/x-other"), "zz"); return m; }, "abc", 1},
        {"web link falls back to its text",
         [] {
             auto* m = new QMimeData;
             // The data offers a URL and a text. The URL names no local file, so no image can be
             // loaded from it and the text is what goes in.
             m->setUrls({QUrl(QStringLiteral("https://example.invalid/page"))});
             m->setText(QStringLiteral("link"));
             return m;
         },
         "linkabc", 0},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        // A new editor per case starts the beep count at 0, which lets the table hold absolute
        // numbers.
        TestEditArea editor;
        editor.pageDocument()->setPlainText(QStringLiteral("abc"));
        Place(editor, 0);
        QApplication::clipboard()->setMimeData(c.make());
        editor.paste();
        EXPECT_EQ(editor.pageDocument()->toPlainText(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(editor.beeps, c.beeps) << c.name;
        EXPECT_FALSE(editor.isSelectionTimerActive()) << c.name;
    }
}

TEST_F(EditAreaClipboard, ImagesGetDistinctNamesAndWideOnesAreSkipped)
{
    ScratchFolder folder;
    TestEditArea editor;
    // Back to back, well inside one millisecond most of the time; the names
    // must differ whatever the clock says.
    for (int i = 0; i < 5; ++i)
        editor.insertImage(Solid(10 + i, 10, QColor::fromHsv(i * 60, 255, 255)));
    const QStringList names = ImageNames(editor.pageDocument());
    ASSERT_EQ(names.size(), 5);
    // A set drops duplicates, so its size stays 5 only if no two names are equal.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(names[i].endsWith(QStringLiteral("-image"))) << names[i].toStdString();
        const QImage stored = ResourceImage(editor.pageDocument(), names[i]);
        // Width and hue both depend on i: image 2 is 12 pixels wide with hue 120. A name that led
        // to another image's data would fail here.
        EXPECT_EQ(stored.width(), 10 + i);
        EXPECT_EQ(stored.pixel(0, 0), QColor::fromHsv(i * 60, 255, 255).rgb());
    }
    // Neither a null image nor a 600-pixel one is inserted, and both are dropped without a beep.
    // The 20-pixel pixmap is accepted, which makes 5 + 1 = 6 images.
    editor.insertImage(QImage());
    editor.insertImage(Solid(600, 10, Qt::black)); // wider than the 595-point page
    editor.insertPixmap(QPixmap::fromImage(Solid(20, 20, Qt::blue)));
    EXPECT_EQ(ImageNames(editor.pageDocument()).size(), 6);
    EXPECT_EQ(editor.beeps, 0);
}

TEST_F(EditAreaClipboard, CopyOfASingleImageIsThatImage)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("ab"));
    Place(editor, 2);
    // An image takes up one character position, here the one from 2 to 3 behind ab.
    editor.insertImage(Solid(12, 8, Qt::red));

    // Exactly the picture selected, cursor right after it.
    Place(editor, 3, 2);
    editor.copy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // An assertion, because the lines below need image data to read.
    ASSERT_TRUE(mime->hasImage());
    const QImage copied = qvariant_cast<QImage>(mime->imageData());
    EXPECT_EQ(copied.size(), QSize(12, 8));
    EXPECT_EQ(copied.pixelColor(1, 1), QColor(Qt::red));

    // Text and picture: the text is not lost.
    Place(editor, 3, 0);
    editor.copy();
    // The picture also has a place in the copied text, so just the first two characters are
    // compared.
    EXPECT_EQ(QApplication::clipboard()->text().left(2), QStringLiteral("ab"));
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
    EXPECT_EQ(editor.beeps, 0);
}

TEST_F(EditAreaClipboard, PasteOfImagesAndImageFiles)
{
    ScratchFolder folder;
    const QString picture = folder.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(Solid(9, 9, Qt::green).save(picture));
    const QString text = folder.filePath(QStringLiteral("t.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing flushes the text to disk before the editor looks at the file.
    file.close();

    TestEditArea editor;
    auto* images = new QMimeData;
    // Three files, of which the text file is no image and is skipped silently. The same picture
    // listed twice still gives two images, so the count is 2.
    images->setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(text), QUrl::fromLocalFile(picture)});
    QApplication::clipboard()->setMimeData(images);
    editor.paste();
    EXPECT_EQ(ImageNames(editor.pageDocument()).size(), 2);

    auto* data = new QMimeData;
    // Raw image data takes the other way in, without a file, and brings the count from 2 to 3.
    data->setImageData(Solid(4, 4, Qt::yellow));
    QApplication::clipboard()->setMimeData(data);
    editor.paste();
    EXPECT_EQ(ImageNames(editor.pageDocument()).size(), 3);
    EXPECT_EQ(editor.beeps, 0);
}

TEST_F(EditAreaClipboard, DragPixmapComesFromTheHtml)
{
    ScratchFolder folder;
    TestEditArea editor;
    QMimeData html;
    html.setHtml(QStringLiteral("<p>dragged</p>"));
    const QPixmap picture = editor.dragPixmap(&html);
    ASSERT_FALSE(picture.isNull());
    // A point near the corner shows the background, which must be filled with white rather than
    // left transparent or undefined.
    EXPECT_EQ(picture.toImage().pixelColor(5, 5), QColor(Qt::white));
    QMimeData plain;
    plain.setText(QStringLiteral("x"));
    // Without HTML there is nothing to draw, and the result is a null pixmap.
    EXPECT_TRUE(editor.dragPixmap(&plain).isNull());
}

// Drops from outside the editor.
class DropTest : public EditAreaClipboard
{
protected:
    // Hands a drop straight to the editor's handler, with copy and move both possible and one of
    // them proposed. It reports success if the event was accepted and its final action is not
    // IgnoreAction, since a handler can refuse through either. The pointer may be null when the
    // caller doesn't need the result.
    static void Drop(TestEditArea& editor, QPoint at, const QMimeData* mime, Qt::DropAction proposed, bool* accepted)
    {
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(proposed);
        editor.dropEvent(&drop);
        if (accepted)
            *accepted = drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
    }
};

TEST_F(DropTest, DropOnThePageInsertsAndOffThePageBeeps)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("abcdef"));
    // Viewport size and zoom decide where a character lies, so both are set before viewportPointOf
    // is asked for a point.
    ShowWithViewport(editor, 900, 600);
    editor.setZoom(1.0);

    QMimeData text;
    text.setText(QStringLiteral("XY"));
    QDragMoveEvent move(editor.viewportPointOf(3), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    editor.dragMoveEvent(&move);
    EXPECT_TRUE(move.isAccepted());
    // Moving over the page takes the text cursor along, which shows where the drop would land.
    EXPECT_EQ(editor.textCursor().position(), 3);

    bool accepted = false;
    Drop(editor, editor.viewportPointOf(3), &text, Qt::MoveAction, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("abcXYdef"));
    // The pair -1, -1 means that no range is remembered.
    EXPECT_EQ(editor.draggedRange(), qMakePair(-1, -1));

    // Inside an earlier mouse selection's range: a foreign drop still goes in.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(1));
    QMouseEvent sel(QEvent::MouseMove, editor.viewportPointOf(4), editor.viewport()->mapToGlobal(editor.viewportPointOf(4)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &sel);
    // The range kept for a drag is the selection as it was before the move. The repeated event
    // therefore stores 1 to 4, which the first one had only just selected.
    QCoreApplication::sendEvent(editor.viewport(), &sel);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(4));
    EXPECT_NE(editor.draggedRange(), qMakePair(-1, -1));
    // Position 2 lies within the remembered 1 to 4, a place where the editor's own drag would be
    // ignored. Foreign data goes in: ab, XY, then cXYdef.
    Drop(editor, editor.viewportPointOf(2), &text, Qt::CopyAction, &accepted);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("abXYcXYdef"));

    // Off the page: a beep, nothing inserted, the range reset.
    const int beeps = editor.beeps;
    // With x at 3 the point is in the ruler band left of the sheet.
    Drop(editor, QPoint(3, 300), &text, Qt::MoveAction, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(editor.beeps, beeps + 1);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("abXYcXYdef"));
    EXPECT_EQ(editor.draggedRange(), qMakePair(-1, -1));

    // Nothing usable: the move is refused, so the source keeps its data.
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "zz");
    Drop(editor, editor.viewportPointOf(1), &other, Qt::MoveAction, &accepted);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("abXYcXYdef"));
}

TEST_F(DropTest, OwnDragCopiesIgnoresDropsOnItselfAndEndsClean)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("one two three"));
    ShowWithViewport(editor, 900, 600);
    editor.setZoom(1.0);

    // Select "two" with the mouse; a paint marks the selection as shown.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(4));
    QMouseEvent sel(QEvent::MouseMove, editor.viewportPointOf(7), editor.viewport()->mapToGlobal(editor.viewportPointOf(7)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(editor.viewport(), &sel);
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(7));
    ASSERT_EQ(editor.textCursor().selectedText(), QStringLiteral("two"));
    // A press on the selection starts a drag while this timer is active, so the rest of the test
    // depends on it.
    ASSERT_TRUE(editor.isSelectionTimerActive());
    editor.viewport()->repaint();

    QList<bool> results;
    // Runs in place of the drag loop while the drag is in progress, so these drops meet the editor
    // in the state a real drop on itself would.
    editor.onDrag = [&](QDrag* drag) {
        bool accepted = true;
        // On the dragged text itself (widened by two on each side): ignored.
        Drop(editor, editor.viewportPointOf(5), drag->mimeData(), Qt::MoveAction, &accepted);
        results << accepted;
        // The word covers 4 to 7, which becomes 2 to 9 after widening. Position 2 is the edge of
        // that range and still counts as a drop on itself.
        Drop(editor, editor.viewportPointOf(2), drag->mimeData(), Qt::MoveAction, &accepted);
        results << accepted;
        // Elsewhere: a copy goes in, the source text stays.
        Drop(editor, editor.viewportPointOf(13), drag->mimeData(), Qt::MoveAction, &accepted);
        results << accepted;
        // Reports a move, yet the source word must still be there afterwards: a drag out of the
        // editor does not delete text.
        return Qt::MoveAction;
    };
    // The press lands inside the selected word and is enough to start the drag, without any mouse
    // movement.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(5));
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(5));

    EXPECT_EQ(editor.drags, 1);
    EXPECT_EQ(results, (QList<bool>{false, false, true}));
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("one two threetwo"));
    // Every drag copies too.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("two"));
    EXPECT_FALSE(editor.isSelectionTimerActive());
    // A range left behind would make later drops around the old word look like drops of the drag
    // on itself.
    EXPECT_EQ(editor.draggedRange(), qMakePair(-1, -1));

    // After the drag, pasting where the dragged text was works.
    Place(editor, 5);
    // Position 5 is within the old word, after its t, so the text becomes one t, two, wo threetwo.
    editor.paste();
    EXPECT_EQ(editor.pageDocument()->toPlainText(), QStringLiteral("one ttwowo threetwo"));

    // The next press on the old selection moves the cursor instead of dragging.
    QTest::mousePress(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(1));
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, {}, editor.viewportPointOf(1));
    // The count is still 1 from the drag above, so this press did not start another.
    EXPECT_EQ(editor.drags, 1);
    EXPECT_EQ(editor.textCursor().position(), 1);
}

TEST_F(DropTest, DragEnterIsAcceptedAndStartDragNeedsASelection)
{
    ScratchFolder folder;
    TestEditArea editor;
    editor.pageDocument()->setPlainText(QStringLiteral("abc"));
    QMimeData text;
    text.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    editor.dragEnterEvent(&enter);
    EXPECT_TRUE(enter.isAccepted());
    Place(editor, 1);
    // No selection means nothing to drag, so startDrag has to return before it creates a drag.
    editor.startDrag();
    EXPECT_EQ(editor.drags, 0);
}

} // namespace
