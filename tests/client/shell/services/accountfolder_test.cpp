// The per-account folder: which login ids name a folder, and the paths made
// from them inside the program folder.
#include "client/shell/accountfolder.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct NameCase
{
    QString name;
    bool valid;
};

// Runs one table through the name check and both read-only path helpers, so the three cannot drift
// apart. A refused name gives an empty path.
TEST(AccountFolderTest, OneRuleForFolderNames)
{
    const NameCase cases[] = {
        // Every account form the system hands out: digits, of any length the
        // service allows, leading zeros included.
        {QStringLiteral("1"), true},
        {QStringLiteral("10001"), true},
        {QStringLiteral("123456789"), true},
        {QStringLiteral("00000"), true},
        {QStringLiteral("user_1"), true},
        {QStringLiteral("a.b@c-d"), true},
        {QStringLiteral("Z9"), true},
        {QString(AccountFolder::kMaxNameLength, u'7'), true},
        // Never a folder: empty, dot names, separators, controls, spaces and
        // anything outside the plain ASCII set.
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral(".hidden"), false},
        {QStringLiteral("../x"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("x y"), false},
        {QStringLiteral("a\tb"), false},
        {QString::fromUtf16(u"a\0b", 3), false},
        {QStringLiteral("a:b"), false},
        {QStringLiteral("~user"), false},
        {QStringLiteral("*"), false},
        {QString::fromUtf16(u"\u7528\u6237"), false},
        {QString::fromUtf16(u"caf\u00e9"), false},
        {QString(AccountFolder::kMaxNameLength + 1, u'7'), false},
    };
    for (const NameCase& c : cases) {
        // Adds the name to failure messages, since the checks in this loop share the same lines.
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(AccountFolder::IsValidName(c.name), c.valid);
        // Every path helper follows the same rule.
        EXPECT_EQ(AccountFolder::Path(c.name).isEmpty(), !c.valid);
        EXPECT_EQ(AccountFolder::FilePath(c.name, QStringLiteral("sets.ini")).isEmpty(), !c.valid);
    }
}

// Points OXU_PROGRAM_DIR at a fresh temporary folder for each test and puts the earlier value back
// afterwards.
class AccountFolderPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The value is copied because the setenv call below may invalidate the pointer from
        // getenv. A variable that is set but empty becomes an empty, non-null array, so it stays
        // distinct from an absent one.
        if (const char* old = std::getenv("OXU_PROGRAM_DIR"))
            m_saved = old;
        setenv("OXU_PROGRAM_DIR", m_dir.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override
    {
        // Null means the variable did not exist before, so it is removed again instead of being
        // set to an empty text.
        if (m_saved.isNull())
            unsetenv("OXU_PROGRAM_DIR");
        else
            setenv("OXU_PROGRAM_DIR", m_saved.constData(), 1);
    }
    QString Folder() const { return m_dir.path(); }

private:
    // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
    // deleted with the fixture.
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

TEST_F(AccountFolderPathTest, PathsLieInsideTheProgramFolder)
{
    EXPECT_EQ(AccountFolder::ProgramFolder(), Folder());
    EXPECT_EQ(AccountFolder::Path(QStringLiteral("42")), Folder() + QStringLiteral("/42"));
    EXPECT_EQ(AccountFolder::FilePath(QStringLiteral("42"), QStringLiteral("msg")), Folder() + QStringLiteral("/42/msg"));
    // Reading never makes the folder.
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/42")));
}

TEST_F(AccountFolderPathTest, WritablePathsMakeTheFolderOnlyForValidNames)
{
    // Only the account folder is expected on disk; the returned file path is for the caller to
    // open.
    EXPECT_EQ(AccountFolder::WritableFilePath(QStringLiteral("10001"), QStringLiteral("font.ini")),
              Folder() + QStringLiteral("/10001/font.ini"));
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/10001")).isDir());
    EXPECT_TRUE(AccountFolder::Ensure(QStringLiteral("10002")));
    EXPECT_TRUE(QFileInfo(Folder() + QStringLiteral("/10002")).isDir());

    // Both calls that create folders must refuse these names: the first gives an empty path, the
    // second false.
    for (const QString& bad : {QStringLiteral("../escape"), QStringLiteral(".."), QStringLiteral("a/b")}) {
        EXPECT_TRUE(AccountFolder::WritableFilePath(bad, QStringLiteral("font.ini")).isEmpty()) << bad.toStdString();
        EXPECT_FALSE(AccountFolder::Ensure(bad)) << bad.toStdString();
    }
    // This path would lie beside the temporary folder, where the listing below could not see it.
    EXPECT_FALSE(QFileInfo::exists(Folder() + QStringLiteral("/../escape")));
    // The exact list also catches a stray "a" left by "a/b". entryList sorts by name by default,
    // so the expected order is fixed.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("10001"), QStringLiteral("10002")}));
}

} // namespace
