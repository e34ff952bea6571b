// "users.ini" in the program folder: the account shown first at start
// ([RecentLogin] user_loginid, "N/A" for none) and the remembered users (the
// settings array "Users"). Every operation opens, writes and closes the file,
// which is replaced atomically and readable by its owner only.
//
// Remembered passwords are enciphered with the client's text cipher. The
// cipher pads with '$' and readers cut at the first '$', so a password that
// holds '$' (or starts with the marker byte) is stored as the marker byte
// followed by its percent-encoded UTF-8 form; every other password is stored
// as it always was, so older files and other writers stay readable.
#pragma once

#include "client/bridge/recentuserinfo.h"

#include <QList>
#include <QString>

#include <functional>

class IEncryptionMgr;
class QSettings;
namespace platform {
class IniFileEdit;
}

class UsersFile
{
public:
    static constexpr const char* NO_RECENT = "N/A";

    // The cipher is borrowed.
    UsersFile(const QString& path, IEncryptionMgr* cipher);

    // "<program folder>/users.ini".
    static QString DefaultPath();
    QString Path() const { return m_path; }

    bool Exists() const;
    // A file far larger than any list of remembered users is damaged: it is
    // renamed to "users.ini.damaged" (replacing an older one) so that it is
    // neither parsed nor lost. True when it was set aside.
    bool SetAsideIfOversized();
    // RecentLogin "N/A" and an empty "Users" array.
    bool Create();
    // One more than the last entry the file really holds within what it
    // announces ("Users/size"); 0 when it holds none. A damaged "size"
    // never counts entries that are not there.
    int Size() const;
    QString RecentLogin() const;
    // Every entry the file holds whose login id is a valid account name, in
    // file order;
    // `skipped` counts the others.
    QList<RecentUserInfo> Read(int* skipped = nullptr) const;

    // Updates the first entry with the user's login id (its login id stays)
    // or appends a new one, then names the user in RecentLogin. False when
    // the file does not exist, the login id is not a valid account name or
    // the write fails.
    bool Record(const RecentUserInfo& user);
    // Writes the whole file anew: RecentLogin the first user ("N/A" when
    // none) and the users in order.
    bool Rewrite(const QList<RecentUserInfo>& users);

    // Rewrites the remembered password of every entry whose login id is
    // `loginId` (exact comparison) and whose password is remembered
    // (isRegPwd 2); other entries and the other values stay as they are.
    // Returns how many entries were rewritten; nothing is written (and the
    // file is not created) when none matches.
    int SetRememberedPassword(const QString& loginId, const QString& password);
    // Sets the nickname and picture of every entry with that login id, the
    // same way.
    int SetProfile(const QString& loginId, const QString& nickname, int pictureIndex);

    // Stored form of a password (empty stays empty).
    QString EncodePassword(const QString& password) const;
    // Plain password of a stored value; empty for an empty or damaged one.
    QString DecodePassword(const QString& stored) const;

private:
    bool Commit(platform::IniFileEdit& edit) const;
    // Runs `change` on every entry with the login id for which `wanted`
    // holds, then writes the file once; returns the count of such entries.
    int ChangeEntries(const QString& loginId, const std::function<bool(QSettings&)>& wanted,
                      const std::function<void(QSettings&)>& change);
    void WriteEntry(QSettings& file, const RecentUserInfo& user) const;

    QString m_path;
    IEncryptionMgr* m_cipher;
};
