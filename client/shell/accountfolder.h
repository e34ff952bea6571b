// The per-account folder inside the program folder ("<program folder>/<login
// id>/"), where the client keeps each signed-in user's files ("msg",
// "SysBroadcast.xml", "font.ini", "sets.ini", ...). A login id comes from a
// file, the user or the network, so it reaches a path only through here: one
// rule decides which ids are folder names, and anything else names no folder
// at all. Any thread; holds no state.
#pragma once

#include <QString>

class AccountFolder
{
public:
    // Longest login id that names a folder.
    static constexpr int kMaxNameLength = 98;

    // 1 to kMaxNameLength characters of ASCII letters, digits, "_", "-", "@"
    // and ".", not starting with "." (so never "." or ".."). Every account
    // the service hands out (digits) passes.
    static bool IsValidName(const QString& account);
    // "<program folder>/<account>", or empty for an account that is not a
    // valid folder name.
    static QString Path(const QString& account);
    // Creates the folder when missing and makes it owner-only (0700); false
    // for an invalid name or failure.
    static bool Ensure(const QString& account);
    // "<account folder>/<file>", empty when the account is invalid.
    static QString FilePath(const QString& account, const QString& fileName);
    // As FilePath(), creating the account folder first; empty when the
    // account is invalid or the folder cannot be made.
    static QString WritableFilePath(const QString& account, const QString& fileName);
    static QString ProgramFolder();
};
