#include "updater/updatepaths.h"

#include <QDir>
#include <QFileInfo>

namespace {

// NAME_MAX of the usual Linux file systems, in bytes.
constexpr int kMaxNameBytes = 255;
const QLatin1String kTempPrefix("__temp_");

bool IsPlainPart(const QString& part)
{
    return part != QLatin1String(".") && part != QLatin1String("..") && !part.contains(QLatin1Char('\\'))
        && !part.contains(QChar(0)) && part.toUtf8().size() <= kMaxNameBytes;
}

// Walks the folders of the path from the program folder; creates the
// missing ones when asked, noting them in `created`. Empty when a folder is
// a link, not a folder, or cannot be made.
QString WalkFolders(const QString& programDir, const QStringList& parts, bool create, QStringList* created)
{
    QString current = programDir;
    for (const QString& part : parts) {
        const QString next = current + QLatin1Char('/') + part;
        const QFileInfo info(next);
        if (info.isSymLink())
            return {};
        if (!info.exists()) {
            if (!create || !QDir(current).mkdir(part))
                return {};
            if (created)
                created->append(next);
        } else if (!info.isDir()) {
            return {};
        }
        current = next;
    }
    return current;
}

} // namespace

bool UpdatePaths::IsSafeName(const QString& name)
{
    if (name.isEmpty() || !IsPlainPart(name) || name.contains(QLatin1Char('/')))
        return false;
    if (name == QLatin1String("client_recipe.xml") || name == QLatin1String("server_recipe.xml"))
        return false;
    // Temporary files are found by this mark; a download named with it
    // would be cleaned away before it is installed.
    if (name.contains(kTempPrefix, Qt::CaseInsensitive))
        return false;
    return (kTempPrefix + name).toUtf8().size() <= kMaxNameBytes;
}

bool UpdatePaths::SplitRelativePath(const QString& relativePath, QStringList* parts)
{
    QStringList result;
    for (const QString& part : relativePath.split(QLatin1Char('/'))) {
        if (part.isEmpty())
            continue;
        if (!IsPlainPart(part))
            return false;
        result.append(part);
    }
    if (parts)
        *parts = result;
    return true;
}

bool UpdatePaths::IsSafeEntry(const QString& name, const QString& relativePath)
{
    return IsSafeName(name) && SplitRelativePath(relativePath, nullptr);
}

bool UpdatePaths::PrepareFolder(const QString& programDir, const QString& relativePath, QStringList* created)
{
    QStringList parts;
    if (!SplitRelativePath(relativePath, &parts))
        return false;
    QStringList made;
    if (WalkFolders(programDir, parts, true, &made).isEmpty()) {
        RemoveFolders(made);
        return false;
    }
    if (created)
        created->append(made);
    return true;
}

void UpdatePaths::RemoveFolders(const QStringList& created)
{
    for (auto it = created.crbegin(); it != created.crend(); ++it)
        QDir().rmdir(*it);
}

QString UpdatePaths::TargetPath(const QString& programDir, const QString& relativePath, const QString& name)
{
    QStringList parts;
    if (!IsSafeName(name) || !SplitRelativePath(relativePath, &parts))
        return {};
    const QString folder = WalkFolders(programDir, parts, false, nullptr);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}
