/*
 * Makes files and folders readable and writable by their owner alone, through paths that each
 * treat links with care. PrepareFile and WriteWhole work on an open descriptor, so the mode is set
 * on the very file that was opened, while the folder methods and RestrictFile set it by path after
 * looking for a link. PrepareTree builds on PrepareFolder and then walks what lies inside.
 * Failures of the system calls go through Fail, which reads errno, so it has to run before another
 * call can change that value.
 */
#include "platform/owneronly.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Returns false in each case, so a caller can report and leave in one statement.
bool Fail(QString* error, const QString& what, const QString& path)
{
    if (error)
        *error = QStringLiteral("cannot %1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

bool OwnerOnly::PrepareFile(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        // No system call has failed here, so errno is set by hand for Fail to put into words.
        errno = ENOENT;
        return Fail(error, QStringLiteral("open"), path);
    }
    const QByteArray name = QFile::encodeName(path);
    // Never waits: a fifo in the file's place would hold the caller until a
    // reader came. Only a regular file is a record file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    // A link in the last part of the path ends here with ELOOP, and a fifo without a reader with
    // ENXIO. A fifo that has a reader does open, and is turned away by the type check below.
    if (fd < 0)
        return Fail(error, QStringLiteral("open"), path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        if (error)
            *error = QStringLiteral("cannot open %1: not a regular file").arg(path);
        return false;
    }
    // The mode given to open counts only for a file it creates, so one that was there before, say
    // with 0644, is brought to 0600 here.
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    if (!narrowed)
        Fail(error, QStringLiteral("make owner-only"), path);
    ::close(fd);
    return narrowed;
}

bool OwnerOnly::RestrictFile(const QString& path)
{
    const QFileInfo info(path);
    // A link is left alone, as setPermissions would change what it points to. Nothing to narrow
    // counts as success.
    if (!info.exists() || info.isSymLink())
        return true;
    return QFile::setPermissions(path, kFile);
}

bool OwnerOnly::WriteWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    if (path.isEmpty()) {
        errno = ENOENT;
        return Fail(error, QStringLiteral("open"), path);
    }
    // The copy is made new (never opened through a link) beside the file and
    // renamed over it: a link in the file's place is replaced itself, what it
    // points to is never written or narrowed.
    QByteArray copy = QFile::encodeName(path) + ".XXXXXX";
    // mkostemp writes the name it chose into copy, which the later unlink and rename rely on.
    // Being in the same folder keeps the rename within one file system.
    const int fd = ::mkostemp(copy.data(), O_CLOEXEC);
    if (fd < 0)
        return Fail(error, QStringLiteral("open"), path);
    const auto failed = [&](const QString& what) {
        // The message is built first, while errno still belongs to the call that failed; close and
        // unlink may change it.
        Fail(error, what, path);
        const int saved = errno;
        ::close(fd);
        ::unlink(copy.constData());
        errno = saved;
        return false;
    };
    if (::fchmod(fd, 0600) != 0)
        return failed(QStringLiteral("make owner-only"));
    // One write may take less than asked: of 10000 bytes with 4096 taken, the next round starts at
    // 4096 with 5904 left. Empty input skips the loop and leaves an empty file.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(QStringLiteral("write"));
        done += n;
    }
    // The content must reach the disk before the rename, or a power cut could leave the new name
    // on a file without its data.
    if (::fsync(fd) != 0)
        return failed(QStringLiteral("write"));
    if (::close(fd) != 0) {
        // Not through failed(), which would close the descriptor a second time; Linux has released
        // it even when close reports an error.
        Fail(error, QStringLiteral("write"), path);
        ::unlink(copy.constData());
        return false;
    }
    if (::rename(copy.constData(), QFile::encodeName(path).constData()) != 0) {
        Fail(error, QStringLiteral("save"), path);
        ::unlink(copy.constData());
        return false;
    }
    return true;
}

bool OwnerOnly::PrepareFolder(const QString& path, QString* error)
{
    if (path.isEmpty() || !QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(path);
        return false;
    }
    if (QFileInfo(path).isSymLink())
        return true;
    if (!QFile::setPermissions(path, kFolder)) {
        if (error)
            *error = QStringLiteral("cannot make %1 owner-only").arg(path);
        return false;
    }
    return true;
}

bool OwnerOnly::PrepareTree(const QString& path, QString* error)
{
    if (!PrepareFolder(path, error))
        return false;
    // PrepareFolder also returns true for a link, so it is looked for again; otherwise the walk
    // would go through the linked folder.
    if (QFileInfo(path).isSymLink())
        return true;
    QDirIterator inside(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) {
        const QFileInfo entry(inside.next());
        if (entry.isSymLink())
            continue;
        // One entry that cannot be narrowed (another user's) never keeps
        // the owner from his folder.
        QFile::setPermissions(entry.filePath(), entry.isDir() ? kFolder : kFile);
    }
    return true;
}

} // namespace platform
