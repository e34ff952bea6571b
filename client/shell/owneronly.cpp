#include "client/shell/owneronly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OwnerOnly::PrepareFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW: a link planted in the file's place is not followed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool narrowed = ::fchmod(fd, 0600) == 0;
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

bool OwnerOnly::PrepareFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    // A link is left as it is: what it points at is not ours to change.
    if (QFileInfo(path).isSymLink())
        return true;
    return QFile::setPermissions(path, kFolder);
}
