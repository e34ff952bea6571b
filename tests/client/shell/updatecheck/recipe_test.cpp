// Reading recipe files and comparing the server's recipe with the client's.
#include "client/shell/updatecheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RecipeEntry E(const char* name, const char* version, const char* path = "")
{
    return RecipeEntry{QString::fromUtf8(name), QString::fromUtf8(version), QString::fromUtf8(path)};
}

RecipeTable T(std::initializer_list<RecipeEntry> entries)
{
    RecipeTable table;
    for (const RecipeEntry& e : entries)
        table.insert(e.Name, e);
    return table;
}

struct ReadCase
{
    const char* what;
    QByteArray content; // empty: no file at all
    RecipeTable expected;
};

} // namespace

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
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const ReadCase& c : cases) {
        const QString path = dir.filePath(QStringLiteral("r%1.xml").arg(n++));
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        EXPECT_EQ(ReadRecipeFile(path), c.expected) << c.what;
    }
}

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

TEST(RecipeCompare, ListsEveryServerEntryThatDiffersInAnyText)
{
    struct Case
    {
        const char* what;
        RecipeTable client;
        RecipeTable server;
        QList<RecipeEntry> expected;
    };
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
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCheck::CompareRecipes(c.client, c.server), c.expected) << c.what;
}
