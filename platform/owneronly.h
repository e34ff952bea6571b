// Files and folders that hold one user's private records (the chat history,
// the settings, the remembered users; the service's database, call logs and
// recordings): readable by their owner only, whatever the umask. A file is
// created 0600 before anything is written to it, so no moment passes with it
// open to others; a file or folder left more open by an earlier release is
// narrowed when next opened. A link planted in a file's place is not
// followed, and a linked folder is left as it is.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

class OwnerOnly
{
public:
    static constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    // Creates the file empty (0600) when it is missing, else narrows it to
    // 0600. False, with the reason in `error` when given, when it cannot be
    // made or narrowed, or is no regular file (a fifo there is never waited
    // on).
    static bool PrepareFile(const QString& path, QString* error = nullptr);
    // Narrows a file that exists (a database's journal, say); true for one
    // that does not.
    static bool RestrictFile(const QString& path);
    // Replaces the file's whole content with `bytes` through a temporary copy
    // beside it and a rename, so that a kill leaves either the old file or
    // the new one. The copy is 0600 from the start, so the file is owner-only
    // afterwards whether it is new or was open to others. A link in the
    // file's place is replaced by the file itself: what it points to is never
    // written. False, with the reason in `error` when given, when nothing was
    // replaced.
    static bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);
    // Makes the folder (and its parents) when missing, and narrows it to
    // 0700. False, with the reason in `error` when given, when it cannot.
    static bool PrepareFolder(const QString& path, QString* error = nullptr);
    // As PrepareFolder, and narrows what is inside as far as it can (files
    // 0600, folders 0700); links are left as they are and not followed.
    // False only when the folder itself cannot be made owner-only.
    static bool PrepareTree(const QString& path, QString* error = nullptr);
};

} // namespace platform
