// Files and folders that hold one user's private records (the chat history,
// the recent contacts, the settings, the remembered users): readable by
// their owner only, whatever the umask. A file is created 0600 before
// anything is written to it, so no moment passes with it open to others; a
// file or folder from an earlier release is narrowed when next opened.
#pragma once

#include <QFileDevice>
#include <QString>

class OwnerOnly
{
public:
    static constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    // Creates the file empty (0600) when it is missing, else narrows it to
    // 0600. False when it cannot be made or narrowed.
    static bool PrepareFile(const QString& path);
    // Narrows an existing file to 0600; true when there is no such file.
    static bool RestrictFile(const QString& path);
    // Creates the folder (and missing parents, with the usual permissions)
    // when it is missing, and makes the folder itself 0700.
    static bool PrepareFolder(const QString& path);
};
