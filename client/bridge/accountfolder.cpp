/*
 * Turns an account name into paths under the program folder. Path checks the name, and Ensure and
 * FilePath build on Path, so an invalid name comes out of them as false or an empty string.
 */
#include "client/bridge/accountfolder.h"

#include "platform/programdir.h"

#include <QDir>

bool AccountFolder::IsValidName(const QString& account)
{
    if (account.isEmpty() || account.size() > 98 || account.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : account) {
        // Compared with ASCII ranges, not by Unicode class, so accented letters are refused; so is
        // "a/b", as the slash is not listed.
        const ushort u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_'
            || u == '-' || u == '@' || u == '.';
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
    // mkpath also succeeds when the folder already exists.
    return QDir().mkpath(path);
}

QString AccountFolder::FilePath(const QString& account, const QString& fileName)
{
    const QString folder = Path(account);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}
