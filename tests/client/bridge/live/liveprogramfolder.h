// A private program folder for a client that talks to the running local
// service: the built logic-layer, core-logic and kernel libraries linked in
// from the real program folder, a "debuginfo" folder for the client's log,
// and room for the account folders the sign-in creates. Removed with the
// object.
#pragma once

#include <QString>
#include <QTemporaryDir>

class LiveProgramFolder
{
public:
    LiveProgramFolder();

    // False when the folder could not be made or a library is missing.
    bool IsValid() const { return m_valid; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString& name) const { return m_dir.filePath(name); }

    // Puts an executable in (hard link or copy, never a symbolic link), so
    // that the folder it runs from (and writes its log into) is this one;
    // its path here, or empty.
    QString AddProgram(const QString& source);
    // Every byte the folder's files hold, read as text: for checks that a
    // secret appears nowhere.
    QByteArray AllFileBytes() const;

    // The built program folder (where the libraries and programs are).
    static QString BuiltProgramFolder();

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
