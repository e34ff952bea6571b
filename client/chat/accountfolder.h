// Files the chat keeps per signed-in user ("font.ini", "sets.ini") lie in
// "<program folder>/<own login id>/". The login id comes from the server, so
// it is accepted only as one plain folder name.
#pragma once

#include <QString>

class AccountFolder
{
public:
    // True for a non-empty name without separators, NUL, "." or "..".
    static bool isSafeName(const QString& loginId);
    // "<program folder>/<loginId>/<fileName>", or empty when the id is unsafe.
    static QString filePath(const QString& loginId, const QString& fileName);
    // As filePath(), creating the folder; empty when that fails.
    static QString writablePath(const QString& loginId, const QString& fileName);
};
