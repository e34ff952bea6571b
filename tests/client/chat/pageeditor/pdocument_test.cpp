/*
 * Checks the page geometry and default settings of a PDocument, and what loading an HTML file does
 * to its margins, title, text and pictures. The loading tests write exact bytes into a
 * ScratchFolder, load them through openFile() or DocumentBuffer::load(), and read the result back
 * from the document or buffer. The folder is the current one while its object lives, so relative
 * names resolve there. The refusal cases matter as much as the successes: a load that is turned
 * down must leave the existing state untouched.
 */
#include "tests/client/chat/pageeditor/pageeditortesting.h"

#include "client/chat/pageeditor/documentbuffer.h"

#include <QAbstractTextDocumentLayout>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextImageFormat>

#include <gtest/gtest.h>

namespace {

class PDocumentTest : public ::testing::Test
{
protected:
    // The application must exist before a test builds a PDocument, because Qt's fonts need it.
    // TestApp() creates it on the first call and returns the same one afterwards.
    void SetUp() override { TestApp(); }
};

// Returns the full path, so callers can load the file whatever the current folder is. The QFile
// closes on return, which flushes the bytes before anyone reads them.
QString WriteFile(const ScratchFolder& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST_F(PDocumentTest, FreshDocumentIsAnEmptyPortraitA4WithTitle)
{
    PDocument doc;
    EXPECT_EQ(doc.format(), PDocument::Portrait);
    EXPECT_DOUBLE_EQ(doc.pageSize().width(), 595.2766218);
    EXPECT_DOUBLE_EQ(doc.pageSize().height(), 841.89122226);
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_TRUE(doc.metaInformation(QTextDocument::DocumentTitle).startsWith(QStringLiteral("Document from ")));
    EXPECT_EQ(doc.defaultFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(doc.defaultFont().pointSize(), 10);
    EXPECT_TRUE(doc.defaultTextOption().useDesignMetrics());
    EXPECT_DOUBLE_EQ(doc.defaultTextOption().tabStopDistance(), 8.0);
    EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    // Pages stack downwards without a gap and are counted from zero, so page 2 starts two page
    // heights down, at about 1683.78.
    EXPECT_EQ(doc.pageOrigin(2), QPointF(0.0, 2 * 841.89122226));
}

TEST_F(PDocumentTest, FormatSwapsSidesAndSignalsEachTime)
{
    PDocument doc;
    // The spy has to be connected before the first setFormat(), since its count covers the
    // emissions from here on.
    QSignalSpy spy(&doc, &PDocument::formatChance);
    doc.setFormat(PDocument::Landscape);
    EXPECT_NEAR(doc.pageSize().width(), 841.89122226, 1e-6);
    EXPECT_NEAR(doc.pageSize().height(), 595.2766218, 1e-6);
    EXPECT_EQ(spy.count(), 1);
    doc.setFormat(PDocument::Portrait);
    EXPECT_NEAR(doc.pageSize().width(), 595.2766218, 1e-6);
    EXPECT_NEAR(doc.pageSize().height(), 841.89122226, 1e-6);
    EXPECT_EQ(spy.count(), 2);
    // The ratio is height over width, about 1.414 in portrait.
    EXPECT_NEAR(doc.pageRatio(), 841.89122226 / 595.2766218, 1e-9);

    // Any code but the portrait one is landscape, and is stored as given.
    doc.setFormat(7);
    EXPECT_EQ(doc.format(), 7);
    EXPECT_GT(doc.pageSize().width(), doc.pageSize().height());
    // Repeating the same code must not turn the page back: the sides follow from the code, they
    // are not swapped on every call.
    doc.setFormat(7);
    EXPECT_NEAR(doc.pageSize().width(), 841.89122226, 1e-6);
}

struct MarginCase
{
    const char* body;
    qreal left, right, top, bottom;
};

TEST_F(PDocumentTest, LoadedMarginsBelowTenAreReplaced)
{
    // Replacement is not decided side by side. With 3, 4, 5 and 7 all four margins give way to the
    // defaults, but in the third case a left margin of 12 lets 7, 3 and 4 stand as well.
    const MarginCase cases[] = {
        {"<body><table style=\"-qt-table-type: root; margin-top:3px; margin-bottom:4px; margin-left:5px; "
         "margin-right:7px;\"><tr><td><p>x</p></td></tr></table></body>",
         42.5197587, 42.5197587, 70.8662645, 70.8662645},
        {"<body><p>no margins at all</p></body>", 42.5197587, 42.5197587, 70.8662645, 70.8662645},
        {"<body><table style=\"-qt-table-type: root; margin-top:3px; margin-bottom:4px; margin-left:12px; "
         "margin-right:7px;\"><tr><td><p>x</p></td></tr></table></body>",
         12, 7, 3, 4},
    };
    for (const MarginCase& c : cases) {
        // A new folder and document for each case keep the margins of one case out of the next.
        ScratchFolder folder;
        const QString path = WriteFile(folder, QStringLiteral("page.html"), QByteArray("<html>") + c.body + "</html>");
        PDocument doc;
        doc.openFile(path);
        const QTextFrameFormat root = doc.rootFrame()->frameFormat();
        EXPECT_NEAR(root.leftMargin(), c.left, 1e-6) << c.body;
        EXPECT_NEAR(root.rightMargin(), c.right, 1e-6) << c.body;
        EXPECT_NEAR(root.topMargin(), c.top, 1e-6) << c.body;
        EXPECT_NEAR(root.bottomMargin(), c.bottom, 1e-6) << c.body;
    }
}

TEST_F(PDocumentTest, MissingOrEmptyFileChangesNothing)
{
    ScratchFolder folder;
    const QString empty = WriteFile(folder, QStringLiteral("empty.html"), QByteArray());
    PDocument doc;
    doc.setPlainText(QStringLiteral("before"));
    doc.setMetaInformation(QTextDocument::DocumentTitle, QStringLiteral("kept"));
    doc.openFile(empty);
    doc.openFile(folder.filePath(QStringLiteral("missing.html")));
    doc.openFile(folder.path()); // a folder is no file
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("before"));
    EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle), QStringLiteral("kept"));
    // A refused load must not leave the document's URL pointing at the file it could not use.
    EXPECT_TRUE(doc.metaInformation(QTextDocument::DocumentUrl).isEmpty());
}

TEST_F(PDocumentTest, LoadResetsToPortraitAndResolvesPicturesInItsFolder)
{
    ScratchFolder folder;
    // Unequal sides make the size check below specific to this picture.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("pic.png"))));
    // C3 A9 is the UTF-8 form of é, so the text check also proves that the two bytes are decoded
    // as one character.
    const QString path = WriteFile(folder, QStringLiteral("page.html"),
                                   "<html><body><p>caf\xc3\xa9 <img src=\"pic.png\"></p></body></html>");
    PDocument doc;
    // Starting from landscape makes the portrait check after the load meaningful, as a new
    // document is portrait anyway.
    doc.setFormat(PDocument::Landscape);
    // Relative to the working folder, as the editor names its file.
    const QString previous = QDir::currentPath();
    doc.openFile(QStringLiteral("page.html"));
    QDir::setCurrent(previous);

    EXPECT_LT(doc.pageSize().width(), doc.pageSize().height());
    EXPECT_TRUE(doc.toPlainText().startsWith(QStringLiteral("caf\u00e9")));
    // The page has no title element, so the load supplies the default one.
    EXPECT_TRUE(doc.metaInformation(QTextDocument::DocumentTitle).startsWith(QStringLiteral("Document from ")));
    const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pic.png")));
    QImage loaded;
    // An image resource may be held as raw file bytes or as a decoded image; both are accepted
    // here.
    if (resource.typeId() == QMetaType::QByteArray)
        loaded.loadFromData(resource.toByteArray());
    else
        loaded = resource.value<QImage>();
    EXPECT_EQ(loaded.size(), QSize(7, 5));
    Q_UNUSED(path);
}

TEST_F(PDocumentTest, InvalidUtf8LoadsWithReplacementCharacters)
{
    ScratchFolder folder;
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. FF and FE never occur in valid UTF-8, so they must turn into replacement characters
    // while the letters around them survive.
    const QString path = WriteFile(folder, QStringLiteral("bad.html"), QByteArray("<p>a\xff\xfe" "b</p>"));
    PDocument doc;
    doc.openFile(path);
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(text.endsWith(QLatin1Char('b')));
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
}

TEST_F(PDocumentTest, BufferRefusesASecondLoadAndOversizedFiles)
{
    ScratchFolder folder;
    const QString path = WriteFile(folder, QStringLiteral("a.html"), QByteArray("<p>one</p>"));
    DocumentBuffer buffer;
    ASSERT_TRUE(buffer.load(path));
    EXPECT_EQ(buffer.data(), QByteArray("<p>one</p>"));
    EXPECT_EQ(buffer.pos(), 0);
    EXPECT_FALSE(buffer.load(path)); // unread bytes are still waiting

    QFile big(folder.filePath(QStringLiteral("big.html")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sets the length to one byte over the limit without writing any content.
    ASSERT_TRUE(big.resize(DocumentBuffer::MaxFileSize + 1));
    big.close();
    // An unused buffer is needed, so that the refusal comes from the size and not from bytes still
    // waiting, as it would with the first one.
    DocumentBuffer fresh;
    EXPECT_FALSE(fresh.load(big.fileName()));
    EXPECT_TRUE(fresh.data().isEmpty());
}

TEST_F(PDocumentTest, LoadKeepsTheFileTitle)
{
    ScratchFolder folder;
    const QString path = WriteFile(folder, QStringLiteral("t.html"),
                                   QByteArray("<html><head><title>Minutes</title></head><body>x</body></html>"));
    PDocument doc;
    doc.openFile(path);
    EXPECT_EQ(doc.metaInformation(QTextDocument::DocumentTitle), QStringLiteral("Minutes"));
}

} // namespace
