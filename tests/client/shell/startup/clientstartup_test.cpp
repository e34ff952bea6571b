// The application font the client starts with, and the leftovers of saves
// stopped before their rename.
#include "client/shell/clientstartup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Each row gets its own temporary folder, so that a settings.ini written for one row cannot reach
// the next. A missing file and a file without a usable ClearText are different cases: the first
// gives the fixed 9-point fallback, the second the toolkit's default font.
TEST(ClientStartup, TheApplicationFontComesFromSettingsOrTheFallback)
{
    struct Case
    {
        const char* what;
        const char* settings; // null: no "settings.ini"
        QString family;       // empty: the toolkit's default font
        // Compared only when family is not empty, so the 0 in the default-font rows is never
        // checked.
        int pointSize;
    };
    QFont arial(QStringLiteral("Arial"), 10);
    // The cases keep a bare pointer into these bytes, so the array has to outlive them. The quotes
    // matter too: QFont::toString() separates its fields with commas, and QSettings reads an
    // unquoted value with commas as a list.
    const QByteArray arialText = "[Font]\nClearText=\"" + arial.toString().toUtf8() + "\"\n";
    const Case cases[] = {
        {"no settings.ini", nullptr, QString::fromUtf8("微软雅黑"), 9},
        {"no ClearText", "[Font]\nOther=1\n", {}, 0},
        {"empty ClearText", "[Font]\nClearText=\n", {}, 0},
        {"unreadable ClearText", "[Font]\nClearText=\"a,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\"\n", {}, 0},
        {"Arial at 10 points", arialText.constData(), QStringLiteral("Arial"), 10},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (c.settings) {
            // The inner scope closes the file, which writes out its buffer before ApplicationFont
            // reads the folder.
            QFile file(dir.filePath(QStringLiteral("settings.ini")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.settings);
        }
        const QFont font = ClientStartup::ApplicationFont(dir.path());
        if (c.family.isEmpty()) {
            EXPECT_EQ(font, QFont()) << c.what;
        } else {
            EXPECT_EQ(font.family(), c.family) << c.what;
            EXPECT_EQ(font.pointSize(), c.pointSize) << c.what;
        }
    }
}

TEST(ClientStartup, PrepareSetsTheFontAndThePluginFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made before Prepare runs, because Qt does not add a library path that does not exist. No
    // settings.ini is written here, so the font expected below is the fallback.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("plugins")));
    ClientStartup::Prepare(dir.path());
    EXPECT_EQ(QApplication::font().family(), QString::fromUtf8("微软雅黑"));
    EXPECT_TRUE(QCoreApplication::libraryPaths().contains(dir.path() + QStringLiteral("/plugins")));
}

namespace {

// A process that starts a whole-file save of the path and is killed before
// the rename: what it leaves beside the file.
QStringList KilledSaveLeftovers(const QString& path)
{
    // The folder is listed before and after the killed save; a name found only in the second list
    // is the leftover.
    const QStringList before = QDir(QFileInfo(path).path()).entryList(QDir::Files);
    const pid_t child = fork();
    if (child == 0) {
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly)) {
            out.write("half of a new copy");
            // Moves the bytes out of Qt's buffer into the temporary file. Without commit() the
            // rename to the real name never happens.
            out.flush();
        }
        // SIGKILL cannot be caught, so the QSaveFile destructor, which would remove the temporary
        // file, does not run.
        kill(getpid(), SIGKILL);
        // Reached only if the signal did not end the process; a normal exit then fails the
        // WIFSIGNALED check in the parent.
        _exit(3);
    }
    int status = 0;
    // The child must have ended before the folder is listed again, or the list could be taken in
    // the middle of its save.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QStringList left;
    for (const QString& name : QDir(QFileInfo(path).path()).entryList(QDir::Files)) {
        if (!before.contains(name))
            left << name;
    }
    if (left.isEmpty()) {
        // This file system gave the save an unnamed temporary file, which
        // the kill took with it; where it cannot, the copy has a name of
        // this form and stays.
        QTemporaryFile named(path + QStringLiteral(".XXXXXX"));
        // The file has to outlive this object, as a real leftover outlives its process.
        named.setAutoRemove(false);
        EXPECT_TRUE(named.open());
        named.write("half of a new copy");
        left << QFileInfo(named.fileName()).fileName();
    }
    // Names without their folder; the caller puts the folder back in front.
    return left;
}

// Creates the missing parent folders and replaces what the file held. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Six saved files each get one leftover, among ten look-alikes. The clean-up has to remove just
// the six and leave the saved files with their content.
TEST(ClientStartup, LeftoversOfKilledSavesGoAndNothingElse)
{
    QTemporaryDir program;
    QTemporaryDir config;
    ASSERT_TRUE(program.isValid() && config.isValid());
    const QString p = program.path();
    const QString settingsFile = config.path() + QStringLiteral("/OXU/GlobalSettings.conf");
    const QStringList saved = {p + QStringLiteral("/users.ini"), p + QStringLiteral("/server_recipe.xml"),
                               p + QStringLiteral("/alice/RecentContact.xml"), p + QStringLiteral("/alice/EventLog.xml"),
                               p + QStringLiteral("/bob@x.org/SysBroadcast.xml"), settingsFile};
    QStringList leftovers;
    for (const QString& path : saved) {
        Write(path, "the saved copy");
        const QStringList left = KilledSaveLeftovers(path);
        ASSERT_EQ(left.size(), 1) << path.toStdString();
        // The form looked for is the full file name, a dot and a suffix, such as
        // "users.ini.abc123".
        EXPECT_TRUE(left.first().startsWith(QFileInfo(path).fileName() + u'.'));
        leftovers << QFileInfo(path).path() + u'/' + left.first();
    }
    // Look-alikes that are not leftovers of these saves, or not in these
    // folders, stay.
    const QStringList kept = {
        p + QStringLiteral("/users.ini.bak"),
        p + QStringLiteral("/users.ini.abc12"),
        p + QStringLiteral("/users.ini.abc1234"),
        p + QStringLiteral("/users.ini.ab-123"),
        p + QStringLiteral("/notes.txt.abc123"),
        p + QStringLiteral("/RecentContact.xml.abc123"),
        p + QStringLiteral("/alice/users.ini.abc123"),
        p + QStringLiteral("/alice/deep/RecentContact.xml.abc123"),
        config.path() + QStringLiteral("/OXU/other.conf.abc123"),
        config.path() + QStringLiteral("/GlobalSettings.conf.abc123"),
    };
    // Each of these breaks one part of the pattern. The suffixes "abc12" and "abc1234" have five
    // and seven characters instead of six, and "ab-123" has a character other than a letter or
    // digit. The rest have a good suffix on a wrong file name or in a wrong folder.
    for (const QString& path : kept)
        Write(path, "someone else's");

    // The return value is the number of files removed, here 6.
    EXPECT_EQ(ClientStartup::RemoveSaveLeftovers(p, settingsFile), leftovers.size());
    for (const QString& path : leftovers)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    for (const QString& path : saved) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("the saved copy"));
    }
    // Nothing more the second time; no folders, nothing at all.
    EXPECT_EQ(ClientStartup::RemoveSaveLeftovers(p, settingsFile), 0);
    // Empty paths must not be taken as the working folder or the root; the count stays 0.
    EXPECT_EQ(ClientStartup::RemoveSaveLeftovers(QString(), QString()), 0);
}
