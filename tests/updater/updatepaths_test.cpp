// Which names and folders of a recipe the updater accepts, and how a
// finished download replaces an installed file.
#include "updater/mainframe.h"
#include "updater/updatepaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(UpdatePaths, AcceptsPlainNamesAndFoldersBelowTheProgramFolderOnly)
{
    struct Case
    {
        QString name;
        QString relativePath;
        bool safe;
    };
    // An empty folder and a doubled slash are accepted, but a dot segment is refused even where
    // the path would stay inside, as in /a/./b/. The recipe names and the __TEMP_ name are refused
    // although their characters are plain, so the check covers reserved names as well as path
    // tricks.
    const Case cases[] = {
        {"Oxu", "/", true},
        {"oxu_EN.qm", "/lang/", true},
        {"x.dll", "", true},
        {"b", "/a//b/", true},
        {"名字.qm", "/语言/", true},
        {"", "/", false},
        {".", "/", false},
        {"..", "/", false},
        {"../x", "/", false},
        {"/etc/x", "/", false},
        {"a\\b", "/", false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), "/", false},
        {"x", "/../", false},
        {"x", "/a/./b/", false},
        {"x", "/a/../../", false},
        {"x", "\\..\\", false},
        {"client_recipe.xml", "/", false},
        {"server_recipe.xml", "/", false},
        {"__TEMP_x", "/", false},
        {QString(250, QLatin1Char('n')), "/", false},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the message names the row that
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(UpdatePaths::IsSafeEntry(c.name, c.relativePath), c.safe)
            << c.name.toStdString() << " in " << c.relativePath.toStdString();
}

TEST(UpdatePaths, TargetsAreJoinedWithSeparatorsAndStopAtLinksAndFiles)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("prog"));
    QDir().mkpath(program + QStringLiteral("/lang"));
    // The root may be given as a slash or as nothing; both must yield prog/Oxu with exactly one
    // separator.
    EXPECT_EQ(UpdatePaths::TargetPath(program, QStringLiteral("/"), QStringLiteral("Oxu")), program + "/Oxu");
    EXPECT_EQ(UpdatePaths::TargetPath(program, QString(), QStringLiteral("Oxu")), program + "/Oxu");
    EXPECT_EQ(UpdatePaths::TargetPath(program, QStringLiteral("/lang/"), QStringLiteral("a.qm")), program + "/lang/a.qm");
    // TargetPath does not create folders: a missing one gives an empty path, and making it is left
    // to PrepareFolder.
    EXPECT_TRUE(UpdatePaths::TargetPath(program, QStringLiteral("/missing/"), QStringLiteral("a")).isEmpty());

    // The folder lies beside prog, so a path through the link leaves the program folder although
    // its text holds no dot segment and would pass a check of the string alone.
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), program + QStringLiteral("/linked")));
    EXPECT_TRUE(UpdatePaths::TargetPath(program, QStringLiteral("/linked/"), QStringLiteral("a")).isEmpty());
    EXPECT_FALSE(UpdatePaths::PrepareFolder(program, QStringLiteral("/linked/deeper/")));
    // PrepareFolder has to refuse before it creates anything; a folder named deeper in here would
    // mean it had followed the link.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("outside"))).isEmpty());

    QFile file(program + QStringLiteral("/plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(UpdatePaths::PrepareFolder(program, QStringLiteral("/plain/sub/")));
    // Both levels are created in one call, and the doubled slash counts as one, giving prog/a/b.
    EXPECT_TRUE(UpdatePaths::PrepareFolder(program, QStringLiteral("/a//b/")));
    EXPECT_TRUE(QFileInfo(program + QStringLiteral("/a/b")).isDir());
}

void Write(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    // Without permissions the file keeps the mode it was created with.
    if (permissions)
        QFile::setPermissions(path, permissions);
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(MoveIntoPlace, ReplacesInOneStepAndKeepsOrGivesTheExecuteBits)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("new"));
    const QString to = dir.filePath(QStringLiteral("old"));
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions rwx = rw | QFile::ExeOwner | QFile::ExeUser;
    // oldPermissions matters only when oldFile is set; executable is the result expected after the
    // move.
    struct Case
    {
        const char* what;
        QByteArray content;
        bool oldFile;
        QFile::Permissions oldPermissions;
        bool executable;
    };
    // An existing target decides the execute bits, so even ELF content stays non-executable over a
    // data file. Only without a target does the content decide, by the ELF mark or a leading #!.
    // The literal is split after \x7f because the E would otherwise be read as a further hex
    // digit, and the lengths count the bytes: 1 + 3 = 4 and 1 + 7 = 8.
    const Case cases[] = {
        {"a program replacing a program keeps its bits", "data", true, rwx, true},
        {"a data file replacing a data file gets none", QByteArray("\x7f" "ELF", 4), true, rw, false},
        {"a new ELF program becomes executable", QByteArray("\x7f" "ELF....", 8), false, {}, true},
        {"a new script becomes executable", "#!/bin/sh\n", false, {}, true},
        {"a new data file does not", "plain", false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file moved in the previous round would otherwise count as the old file in rows that
        // have none.
        QFile::remove(to);
        if (c.oldFile)
            Write(to, "old", c.oldPermissions);
        // The source never has execute bits, so those found on the target come from MoveIntoPlace.
        Write(from, c.content, rw);
        ASSERT_TRUE(MainFrame::MoveIntoPlace(from, to));
        EXPECT_FALSE(QFileInfo::exists(from));
        EXPECT_EQ(Read(to), c.content);
        EXPECT_EQ(QFileInfo(to).isExecutable(), c.executable);
    }
}

TEST(MoveIntoPlace, ALinkIsReplacedNotWrittenThroughAndAFailureKeepsBothFiles)
{
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("outside"));
    const QString link = dir.filePath(QStringLiteral("link"));
    const QString from = dir.filePath(QStringLiteral("new"));
    Write(outside, "theirs");
    ASSERT_TRUE(QFile::link(outside, link));
    Write(from, "ours");
    ASSERT_TRUE(MainFrame::MoveIntoPlace(from, link));
    // Writing through the link would have kept it and put the new content into the outside file,
    // so the link's type and both contents are checked.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Read(link), "ours");
    EXPECT_EQ(Read(outside), "theirs");

    // A missing source moves nothing; a folder in the way stays.
    EXPECT_FALSE(MainFrame::MoveIntoPlace(dir.filePath(QStringLiteral("none")), link));
    EXPECT_EQ(Read(link), "ours");
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder + QStringLiteral("/inside"));
    // The successful move above used up the source, so it is written again.
    Write(from, "ours");
    // The target is a folder with something in it. The move must fail and leave the source as well
    // as the folder's content in place.
    EXPECT_FALSE(MainFrame::MoveIntoPlace(from, folder));
    EXPECT_EQ(Read(from), "ours");
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

} // namespace
