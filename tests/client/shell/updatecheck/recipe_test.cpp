// Reading recipe files and comparing the server's recipe with the client's.
#include "client/shell/boundedxmlreader.h"
#include "client/shell/updatecheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RecipeEntry E(const char* name, const char* version, const char* path = "")
{
    return RecipeEntry{QString::fromUtf8(name), QString::fromUtf8(version), QString::fromUtf8(path)};
}

// Keyed by name, so a second entry with the same name replaces the first, as the reader is
// expected to do with duplicates.
RecipeTable T(std::initializer_list<RecipeEntry> entries)
{
    RecipeTable table;
    for (const RecipeEntry& e : entries)
        table.insert(e.Name, e);
    return table;
}

// `depth` elements, one inside the other.
QByteArray Nested(int depth)
{
    // Nested(2) gives "<a><a></a></a>".
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

// The text in UTF-16 (little-endian) with its byte-order mark.
QByteArray Utf16(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    // Both lengths are given explicitly, because ASCII characters have a zero byte in UTF-16 and a
    // length found by searching for the terminator would stop there.
    return QByteArray("\xff\xfe", 2)
        + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

// Attributes(2) gives ' a0="0" a1="1"'. The names differ because XML does not allow the same
// attribute twice on one element, and the text would then be refused for that instead of for the
// count.
QByteArray Attributes(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    return attributes;
}

struct ReadCase
{
    const char* what;
    QByteArray content; // empty: no file at all
    RecipeTable expected;
};

} // namespace

// Anything that is not a well-formed document with a Recipe root reads as an empty table, even
// when a complete File element came before the error. In a good recipe only the File elements
// directly under the root count.
TEST(RecipeFile, ReadsTheFileElementsOfARecipeRoot)
{
    const ReadCase cases[] = {
        {"missing file", {}, {}},
        {"empty file", "\n", {}},
        {"not well-formed", "<Recipe><File Name=\"a.dll\" Version=\"1\"></Recipe>", {}},
        {"root in another case", "<recipe><File Name=\"a.dll\" Version=\"1\"/></recipe>", {}},
        {"an HTML error page", "<html><body>404 Not Found</body></html>", {}},
        {"truncated", "<Recipe><File Name=\"a.dll\" Vers", {}},
        {"one file",
         "<?xml version=\"1.0\"?><Recipe><File Name=\"a.dll\" Version=\"1.0.1\" RelativePath=\"bin\"/></Recipe>",
         T({E("a.dll", "1.0.1", "bin")})},
        {"absent attributes read empty", "<Recipe><File Name=\"a.dll\"/><File Version=\"2\"/></Recipe>",
         T({E("a.dll", ""), E("", "2")})},
        {"later duplicate wins",
         "<Recipe><File Name=\"a.dll\" Version=\"1\"/><File Name=\"a.dll\" Version=\"2\" RelativePath=\"x\"/></Recipe>",
         T({E("a.dll", "2", "x")})},
        {"other children, nested elements, text and extra attributes ignored",
         "<Recipe>text<Other Name=\"b.dll\"/><!-- c --><File Name=\"a.dll\" Version=\"1\" Size=\"9\">"
         "<File Name=\"inner\"/>t</File><Group><File Name=\"deep\"/></Group></Recipe>",
         T({E("a.dll", "1")})},
        {"names are case-sensitive texts", "<Recipe><File Name=\"A.dll\" Version=\"1\"/><File Name=\"a.dll\" Version=\"1\"/></Recipe>",
         T({E("A.dll", "1"), E("a.dll", "1")})},
        {"UTF-8 names", "<Recipe><File Name=\"语言.qm\" Version=\"1\"/></Recipe>", T({E("语言.qm", "1")})},
        {"UTF-16 with a byte-order mark", Utf16("<Recipe><File Name=\"语言.qm\" Version=\"1\"/></Recipe>"),
         T({E("语言.qm", "1")})},
        {"the encoding its declaration names",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Recipe><File Name=\"caf\xe9.qm\" Version=\"1\"/></Recipe>",
         T({E("café.qm", "1")})},
        {"nesting, comments and processing instructions within the bounds",
         "<?xml version=\"1.0\"?><!-- " + QByteArray(200, '=') + " --><Recipe><?pi " + QByteArray(200, '=')
             + "?><File Name=\"a.dll\" Version=\"1\">" + Nested(BoundedXmlReader::kMaxDepth - 2) + "</File></Recipe>",
         T({E("a.dll", "1")})},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const ReadCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("r%1.xml").arg(n++));
        // Empty content means that no file is written, which is why the "empty file" row holds a
        // single line break.
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        EXPECT_EQ(ReadRecipeFile(path), c.expected) << c.what;
    }
}

// A recipe comes from the update server: what would hold the reader far
// longer than its size warrants is refused before it is parsed, or as soon
// as it goes past a bound, and the reason says which.
TEST(RecipeFile, ARecipePastTheReadingBoundsIsRefusedWithItsReason)
{
    // A good entry stands in front of what breaks the bound in most cases, so an empty result
    // shows that entries already read are dropped as well.
    const QByteArray file = "<File Name=\"a.dll\" Version=\"1\"/>";
    // The entities are small and harmless in themselves; the declaration alone is the reason for
    // the refusal.
    QByteArray entities = "<!DOCTYPE Recipe [";
    for (int i = 0; i < 1000; ++i)
        entities += "<!ENTITY e" + QByteArray::number(i) + " \"x\">";
    entities += "]>";
    QByteArray oversized = "<Recipe>" + file + "<!--";
    // The padding inside the comment is already as long as the largest recipe allowed, so the
    // markup around it takes the file over the limit while it stays well-formed.
    oversized += QByteArray(UpdateCheck::kMaxRecipeBytes, ' ') + "--></Recipe>";
    QByteArray manyFiles = "<Recipe>";
    // The <= makes one File more than the bound, before the root is even counted.
    for (int i = 0; i <= BoundedXmlReader::kMaxElements; ++i)
        manyFiles += "<File/>";
    manyFiles += "</Recipe>";
    const struct
    {
        const char* what;
        QByteArray content;
        // A part of the message, not the whole of it, so the wording around it may change.
        const char* reason;
    } cases[] = {
        {"nested 100,000 deep", "<Recipe>" + file + Nested(100000) + "</Recipe>", "nest more than 64 deep"},
        {"nested 100,000 deep, in UTF-16", Utf16("<Recipe>" + file + Nested(100000) + "</Recipe>"),
         "nest more than 64 deep"},
        {"one past the depth", "<Recipe>" + file + Nested(BoundedXmlReader::kMaxDepth) + "</Recipe>",
         "nest more than 64 deep"},
        {"30,000 attributes on one element", "<Recipe>" + file + "<File" + Attributes(30000) + "/></Recipe>",
         "more than 64 attributes"},
        {"one attribute past the bound", "<Recipe>" + file + "<File" + Attributes(BoundedXmlReader::kMaxAttributes + 1)
             + "/></Recipe>", "more than 64 attributes"},
        {"a document type declaration", entities + "<Recipe>" + file + "&e1;</Recipe>", "document type declaration"},
        {"more elements than the bound", manyFiles, "more than 100000 elements"},
        {"larger than a recipe may be", oversized, "larger than"},
        {"an encoding nobody knows", "<?xml version=\"1.0\" encoding=\"x-none\"?><Recipe>" + file + "</Recipe>",
         "unknown encoding"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("r%1.xml").arg(n++));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // A short write would leave a truncated file, which also reads empty, but for another
        // reason than the one under test.
        ASSERT_EQ(out.write(c.content), c.content.size());
        // Closed before the read, so that the reader sees the whole content and not what has left
        // the buffer so far.
        out.close();
        // A start value that no expected reason matches, so a reader that leaves the text alone
        // fails the check.
        QString why = QStringLiteral("not set");
        EXPECT_TRUE(ReadRecipeFile(path, &why).isEmpty());
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
    // Within the bounds the same recipe reads, and nothing is refused.
    const QString path = dir.filePath(QStringLiteral("good.xml"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Sits exactly on two bounds. Name and 63 more attributes make 64 on one element, and the root
    // with 63 nested elements makes 64 levels. One more of either is refused in the cases above.
    out.write("<Recipe>" + file + "<File Name=\"b\"" + Attributes(BoundedXmlReader::kMaxAttributes - 1) + "/>"
              + Nested(BoundedXmlReader::kMaxDepth - 1) + "</Recipe>");
    out.close();
    QString why = QStringLiteral("not set");
    // The second File has no Version, so its text is empty; the extra attributes and the nested
    // elements leave no trace in the table.
    EXPECT_EQ(ReadRecipeFile(path, &why), T({E("a.dll", "1"), E("b", "")}));
    // Success has to clear the reason, not just leave it, as it held "not set" before the call.
    EXPECT_EQ(why, QString());
}

// A mebibyte of binary data has to end as an empty table like any other unreadable recipe. The
// reason argument is left out here, as callers may do.
TEST(RecipeFile, AHugeOrBinaryFileReadsEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("r.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray junk(1 << 20, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) & 0xff);
    file.write(junk);
    file.close();
    EXPECT_TRUE(ReadRecipeFile(path).isEmpty());
}

// The comparison goes by the server's entries. One that is missing from the client's table, or
// differs in version or relative path, is returned as the server has it; an entry only the client
// has is passed over.
TEST(RecipeCompare, ListsEveryServerEntryThatDiffersInAnyText)
{
    struct Case
    {
        const char* what;
        RecipeTable client;
        RecipeTable server;
        // A list and not a table, so the order of the result is checked too.
        QList<RecipeEntry> expected;
    };
    // In the last row the server's entries are given as c, b, a. The table sorts them by name,
    // b.dll is the same on both sides and drops out, and the result is a.dll "0" followed by c.dll
    // "2".
    const Case cases[] = {
        {"newer version", T({E("a.dll", "1.0.0")}), T({E("a.dll", "1.0.1")}), {E("a.dll", "1.0.1")}},
        {"older version is a change too", T({E("a.dll", "1.0.1")}), T({E("a.dll", "1.0.0")}), {E("a.dll", "1.0.0")}},
        {"versions are texts", T({E("a.dll", "1.0")}), T({E("a.dll", "1.00")}), {E("a.dll", "1.00")}},
        {"other relative path", T({E("a.dll", "1", "x")}), T({E("a.dll", "1", "y")}), {E("a.dll", "1", "y")}},
        {"same", T({E("a.dll", "1", "x")}), T({E("a.dll", "1", "x")}), {}},
        {"only in the client recipe", T({E("a.dll", "1"), E("b.dll", "1")}), T({E("a.dll", "1")}), {}},
        {"missing client recipe", {}, T({E("a.dll", "1"), E("b.dll", "2")}), {E("a.dll", "1"), E("b.dll", "2")}},
        {"empty server recipe", T({E("a.dll", "1")}), {}, {}},
        {"several, in table order", T({E("a.dll", "1"), E("b.dll", "1"), E("c.dll", "1")}),
         T({E("c.dll", "2"), E("b.dll", "1"), E("a.dll", "0")}), {E("a.dll", "0"), E("c.dll", "2")}},
    };
    // The client's table comes first. With the two swapped, the result would hold the client's old
    // versions in place of the server's.
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCheck::CompareRecipes(c.client, c.server), c.expected) << c.what;
}
