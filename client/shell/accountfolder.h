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
    // Creates the folder when missing and makes it and everything in it
    // owner-only (folders 0700, files 0600); false for an invalid name or
    // failure.
    static bool Ensure(const QString& account);
    // "<account folder>/<file>", empty when the account is invalid.
    static QString FilePath(const QString& account, const QString& fileName);
    // As FilePath(), for a file about to be written in place (a settings
    // file): the account folder made first, the file created empty (0600)
    // when missing or narrowed to 0600 when open to others. Empty when the
    // account is invalid or the folder or file cannot be made so. A file
    // written whole goes through platform::OwnerOnly::WriteWhole instead.
    static QString WritableFilePath(const QString& account, const QString& fileName);
    // As FilePath(), for a file about to be read by name (a settings file):
    // empty when something other than a regular file is in its place (a
    // fifo or a device would hold the reader, or feed it without end). A
    // missing file gives its path.
    static QString ReadableFilePath(const QString& account, const QString& fileName);
    static QString ProgramFolder();
};
