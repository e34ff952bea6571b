#include "platform/owneronly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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
        errno = ENOENT;
        return Fail(error, QStringLiteral("open"), path);
    }
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(error, QStringLiteral("open"), path);
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    if (!narrowed)
        Fail(error, QStringLiteral("make owner-only"), path);
    ::close(fd);
    return narrowed;
}

bool OwnerOnly::RestrictFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink())
        return true;
    return QFile::setPermissions(path, kFile);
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

} // namespace platform
