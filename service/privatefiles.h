// Files and folders that hold secrets (password hashes, stored messages,
// call logs and recordings) are the owner's alone: files 0600, folders 0700,
// whether they are made here or were left more open by an earlier run.
#pragma once

#include <QString>

class PrivateFiles
{
public:
    // Makes the file when it is missing, then leaves it readable and
    // writable by its owner only. False with a reason when it cannot be
    // made or its permissions cannot be set.
    static bool PrepareFile(const QString& path, QString* error = nullptr);
    // Tightens a file that exists (a database's journal, say); nothing for
    // one that does not.
    static bool TightenIfPresent(const QString& path);
    // Makes the folder (and its parents) when missing; the folder itself
    // ends owner-only.
    static bool PrepareFolder(const QString& path, QString* error = nullptr);
};
