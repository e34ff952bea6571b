#include "client/shell/accountfolder.h"

#include "platform/owneronly.h"
#include "platform/programdir.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AccountFolder::IsValidName(const QString& account)
{
    if (account.isEmpty() || account.size() > kMaxNameLength || account.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : account) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || u == u'_' || u == u'-' || u == u'@' || u == u'.';
        if (!ok)
            return false;
    }
    return true;
}

QString AccountFolder::ProgramFolder()
{
    return QString::fromStdString(platform::ProgramDir());
}

QString AccountFolder::Path(const QString& account)
{
    if (!IsValidName(account))
        return {};
    return ProgramFolder() + QLatin1Char('/') + account;
}

bool AccountFolder::Ensure(const QString& account)
{
    const QString path = Path(account);
    if (path.isEmpty())
        return false;
    // The account's chat history and records: for its owner's eyes only,
    // files an earlier release left open to others included.
    return platform::OwnerOnly::PrepareTree(path);
}

QString AccountFolder::FilePath(const QString& account, const QString& fileName)
{
    const QString folder = Path(account);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

QString AccountFolder::WritableFilePath(const QString& account, const QString& fileName)
{
    if (!Ensure(account))
        return {};
    const QString path = FilePath(account, fileName);
    // A settings file keeps the mode its file has when it is rewritten, and
    // a new one would get the umask's: made owner-only before any writing.
    return platform::OwnerOnly::PrepareFile(path) ? path : QString();
}

QString AccountFolder::ReadableFilePath(const QString& account, const QString& fileName)
{
    const QString path = FilePath(account, fileName);
    if (path.isEmpty())
        return {};
    // Looked at through a descriptor opened without waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? path : QString();
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        qWarning().noquote() << QStringLiteral("%1 is not a regular file, not read").arg(path);
        return {};
    }
    return path;
}
