/*
 * Creates files and folders, or narrows the permissions of existing ones, so that their owner
 * alone has access. A failure comes back as false, with a reason where the caller passed a string.
 */
#include "service/privatefiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Reason(const QString& what, const QString& path)
{
    return QStringLiteral("cannot %1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

bool PrivateFiles::PrepareFile(const QString& path, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // The mode given here counts for a new file only; one that exists keeps its own until fchmod
    // below.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = Reason(QStringLiteral("open"), path);
        return false;
    }
    const bool ok = ::fchmod(fd, 0600) == 0;
    if (!ok && error)
        *error = Reason(QStringLiteral("make owner-only"), path);
    ::close(fd);
    return ok;
}

bool PrivateFiles::TightenIfPresent(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as not regular and is left alone.
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    return (st.st_mode & 0777) == 0600 || ::chmod(name.constData(), 0600) == 0;
}

bool PrivateFiles::PrepareFolder(const QString& path, QString* error)
{
    if (!QDir().mkpath(path)) {
        if (error)
            *error = QStringLiteral("cannot make %1").arg(path);
        return false;
    }
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
        if (error)
            *error = Reason(QStringLiteral("make owner-only"), path);
        return false;
    }
    return true;
}
