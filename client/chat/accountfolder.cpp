/*
 * Builds the path of an account's file, and both path methods pass through isSafeName before a
 * folder is touched.
 */
#include "client/chat/accountfolder.h"

#include "platform/programdir.h"

#include <QDir>
#include <QFileInfo>

bool AccountFolder::isSafeName(const QString& loginId)
{
    if (loginId.isEmpty() || loginId.size() > 98 || loginId == u"." || loginId == u"..")
        return false;
    for (const QChar c : loginId) {
        if (c == u'/' || c == u'\\' || c.unicode() == 0 || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString AccountFolder::filePath(const QString& loginId, const QString& fileName)
{
    if (!isSafeName(loginId))
        return QString();
    // This arg() fills all places in one pass, so a "%3" inside the login id stays as it is.
    return QStringLiteral("%1/%2/%3").arg(QString::fromStdString(platform::ProgramDir()), loginId, fileName);
}

QString AccountFolder::writablePath(const QString& loginId, const QString& fileName)
{
    const QString path = filePath(loginId, fileName);
    // mkpath() also succeeds when the folder already exists.
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return QString();
    return path;
}
