/*
 * Sets the application font, the plugin search path and the translations from places under the
 * program folder; it installs no language, which is left to Application::setLanguage. Separately,
 * it deletes files left over from saves, going by fixed file names in the program folder and its
 * direct subfolders, and by the settings file's own name in that file's folder.
 */
#include "client/shell/clientstartup.h"

#include "client/shell/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The leftovers of saves of the named files in one folder.
int RemoveLeftoversIn(const QString& dir, const QStringList& names)
{
    // Both tests are needed: an empty dir would make QDir list the current directory, and an empty
    // name list would give a pattern that matches hidden files such as ".abcdef".
    if (dir.isEmpty() || names.isEmpty())
        return 0;
    QStringList escaped;
    for (const QString& name : names)
        escaped << QRegularExpression::escape(name);
    // "users.ini.aB3xY9" matches, while "users.ini" itself and "users.ini.bak" do not. Escaping
    // makes the dots in the names match only dots.
    const QRegularExpression leftover(QStringLiteral("^(?:%1)\\.[A-Za-z0-9]{6}$").arg(escaped.join(u'|')));
    int removed = 0;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (leftover.match(entry.fileName()).hasMatch() && QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace

QFont ClientStartup::ApplicationFont(const QString& programDir)
{
    QFont font;
    const QString path = programDir + QStringLiteral("/settings.ini");
    // The fallback is for a missing file only; a file without a readable font text leaves the
    // toolkit's default font.
    if (QFileInfo::exists(path)) {
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Font"));
        const QString text = settings.value(QStringLiteral("ClearText"), QString()).toString();
        settings.endGroup();
        // fromString leaves the font as it was when it cannot read the text.
        QFont read = font;
        if (!text.isEmpty() && read.fromString(text))
            font = read;
    } else {
        font.setFamily(QString::fromUtf8(kFallbackFamily));
        font.setPointSize(kFallbackPointSize);
    }
    return font;
}

void ClientStartup::Prepare(const QString& programDir)
{
    QApplication::setFont(ApplicationFont(programDir));
    QCoreApplication::addLibraryPath(programDir + QStringLiteral("/plugins"));
    Application::loadTranslations(programDir + QStringLiteral("/lang"));
}

QStringList ClientStartup::ProgramFolderFiles()
{
    return {QStringLiteral("users.ini"), QStringLiteral("server_recipe.xml")};
}

QStringList ClientStartup::AccountFolderFiles()
{
    return {QStringLiteral("RecentContact.xml"), QStringLiteral("EventLog.xml"), QStringLiteral("SysBroadcast.xml")};
}

int ClientStartup::RemoveSaveLeftovers(const QString& programDir, const QString& settingsFile)
{
    int removed = 0;
    if (!programDir.isEmpty()) {
        removed += RemoveLeftoversIn(programDir, ProgramFolderFiles());
        // Account folders are not told from others such as "lang" or "plugins"; the file names
        // alone decide what is removed. Linked folders are left out, so the sweep does not follow
        // them elsewhere.
        const QFileInfoList folders =
            QDir(programDir).entryInfoList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot);
        for (const QFileInfo& folder : folders)
            removed += RemoveLeftoversIn(folder.filePath(), AccountFolderFiles());
    }
    if (!settingsFile.isEmpty()) {
        // For "/a/b/sets.ini" this sweeps "/a/b" for names like "sets.ini.Xy12ab"; the settings
        // file itself does not match.
        const QFileInfo settings(settingsFile);
        removed += RemoveLeftoversIn(settings.path(), {settings.fileName()});
    }
    return removed;
}
