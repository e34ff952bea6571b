// The per-account folder inside the program folder. The account text reaches
// paths only through here, so a login id from a file or the network can
// never name a folder outside the program folder.
#pragma once

#include <QString>

class AccountFolder
{
public:
    // 1 to 98 characters of letters, digits, "_", "-", "@" and ".", not
    // starting with "." (so never "." or "..").
    static bool IsValidName(const QString& account);
    // "<program folder>/<account>", or empty for an account that is not a
    // valid folder name.
    static QString Path(const QString& account);
    // Creates the folder when missing; false for an invalid name or failure.
    static bool Ensure(const QString& account);
    // "<account folder>/<file>", empty when the account is invalid.
    static QString FilePath(const QString& account, const QString& fileName);
    static QString ProgramFolder();
};
