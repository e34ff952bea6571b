// Where the updater may write. Names and folders come from the update
// server's recipe, so every one is checked before it becomes a path: a file
// name is one plain name, a RelativePath is a list of folder names below the
// program folder ("/" or "" is the program folder itself, "/lang/" its
// folder lang), and no folder on the way may be a symbolic link. Nothing the
// recipe says can reach outside the program folder.
#pragma once

#include <QString>
#include <QStringList>

class UpdatePaths
{
public:
    // A name that can be a file of the update folder and of the program
    // folder: not empty, not "." or "..", no "/", "\" or NUL, not one of the
    // updater's own recipe or temporary names, and short enough for the file
    // system with the temporary prefix.
    static bool IsSafeName(const QString& name);
    // The folder names of a RelativePath, empty parts dropped; false when a
    // part is "." or "..", or holds "\" or NUL.
    static bool SplitRelativePath(const QString& relativePath, QStringList* parts);
    // Both of the above.
    static bool IsSafeEntry(const QString& name, const QString& relativePath);

    // Creates the entry's folders below the program folder where missing.
    // False when a part is unsafe, is a symbolic link or a file, or cannot
    // be created; then no folder it made is left. The folders it made are
    // added to `created`, outermost first.
    static bool PrepareFolder(const QString& programDir, const QString& relativePath,
                              QStringList* created = nullptr);
    // Removes folders PrepareFolder made, innermost first, each only while
    // it is empty.
    static void RemoveFolders(const QStringList& created);
    // The path a file of that name and RelativePath is installed at; empty
    // when the entry is unsafe or a folder on the way is missing, a file or
    // a symbolic link.
    static QString TargetPath(const QString& programDir, const QString& relativePath, const QString& name);
};
