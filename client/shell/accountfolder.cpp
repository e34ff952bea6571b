#include "client/shell/accountfolder.h"

#include "platform/owneronly.h"
#include "platform/programdir.h"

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
