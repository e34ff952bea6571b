// Files written whole for their owner: a link planted in the file's place is
// replaced, never followed.
#include "platform/owneronly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failed open gives a marker rather than an empty array, so a missing file is not mistaken for
// an empty one.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// lstat looks at a link itself, so a link left at the path would not pass with its target's mode.
// A path that cannot be examined gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

} // namespace

TEST(OwnerOnly, WritingWholeReplacesALinkAndLeavesWhatItPointsTo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath(QStringLiteral("other"));
    const QString path = dir.filePath(QStringLiteral("store"));
    const struct
    {
        const char* name;
        bool linked;
        bool target;
    } cases[] = {
        {"no file", false, false},
        {"a file open to others", false, true},
        {"a link to another file", true, true},
        {"a link to nothing", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link leaves its target, so both names are cleared to keep one case's files
        // out of the next.
        QFile::remove(path);
        QFile::remove(other);
        const QString existing = c.linked ? other : path;
        if (c.target) {
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone else's");
            f.close();
            // This is mode 0644, unlike the 0600 expected later, so a write that kept the old
            // file's mode would be noticed.
            ASSERT_TRUE(QFile::setPermissions(existing, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        if (c.linked) {
            ASSERT_TRUE(QFile::link(other, path));
        }

        QString error;
        ASSERT_TRUE(platform::OwnerOnly::WriteWhole(path, "new content", &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(contentOf(path), QByteArray("new content"));
        EXPECT_EQ(modeOf(path), mode_t(0600));
        if (c.linked) {
            // With a dangling link, other must still be absent: a write that followed the link
            // would have created it.
            EXPECT_EQ(QFileInfo::exists(other), c.target);
            if (c.target) {
                EXPECT_EQ(contentOf(other), QByteArray("someone else's"));
                EXPECT_EQ(modeOf(other), mode_t(0644));
            }
        }
        // Nothing is left beside it.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
        // Two entries remain only when a link had a target: the new store and the untouched other.
        // Hidden and System widen the listing to dot files and dangling links, so leftovers of
        // those kinds count too.
        EXPECT_EQ(left.size(), c.linked && c.target ? 2 : 1) << left.join(u',').toStdString();
    }
}
