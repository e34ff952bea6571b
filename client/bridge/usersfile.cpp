/*
 * Keeps the list of remembered users in an INI file, with each operation opening the file itself
 * and keeping nothing but the path and the borrowed cipher between calls. Reading works on plain
 * QSettings; writing works on the settings of an IniFileEdit and reaches the disk only through
 * Commit. Whatever looks at existing entries first asks PresentEntries which ones are there, so
 * the announced array size is not taken on trust. Passwords pass through EncodePassword on the way
 * in and DecodePassword on the way out. Only SetAsideIfOversized checks the file's size, so it has
 * to run before the first parse for that limit to help.
 */
#include "client/bridge/usersfile.h"

#include "client/shell/accountfolder.h"
#include "client/shell/iencryptionmgr.h"
#include "platform/inifileedit.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cerrno>


namespace {
const QString kRecentKey = QStringLiteral("RecentLogin/user_loginid");
const QString kUsers = QStringLiteral("Users");
const QString kLoginId = QStringLiteral("user_loginid");
const QString kPassword = QStringLiteral("user_password");
const QString kNickname = QStringLiteral("user_nickname");
const QString kPicture = QStringLiteral("picture_index");
const QString kState = QStringLiteral("login_state");
const QString kRegPwd = QStringLiteral("isRegPwd");
const QString kAutoLogin = QStringLiteral("isAutoLogin");
// Starts an escaped password; a typed password never holds it.
const char kEscapeMarker = '\x01';

// A users.ini beyond this size is not parsed.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// Entry numbers beyond this are no remembered users of one computer.
constexpr int kMaxEntryNumber = 100000;

// The entries the file really holds, as array indexes in ascending order:
// the numbered groups below "Users" within what "size" announces. A damaged
// "size" (huge, negative, not a number) thus never makes a reader walk
// through entries that are not there.
QList<int> PresentEntries(QSettings& file)
{
    // Text that is no number reads as 0 and hides every entry. With a size of 3 and the groups 1,
    // 2 and 7, the result is the indexes 0 and 1: group 7 lies beyond the announced size, and
    // groups count from 1 where indexes count from 0.
    const int announced = qBound(0, file.value(kUsers + QStringLiteral("/size")).toInt(), kMaxEntryNumber);
    file.beginGroup(kUsers);
    const QStringList groups = file.childGroups();
    file.endGroup();
    QList<int> indexes;
    for (const QString& group : groups) {
        bool ok = false;
        const int number = group.toInt(&ok);
        if (ok && number >= 1 && number <= announced)
            indexes.append(number - 1);
    }
    // Group names are text, where "10" sorts before "2". Callers take last() as the highest index,
    // so the order must be numeric.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

} // namespace

// With a null cipher passwords encode and decode to empty strings, while the other fields work as
// usual.
UsersFile::UsersFile(const QString& path, IEncryptionMgr* cipher)
    : m_path(path)
    , m_cipher(cipher)
{
}

QString UsersFile::DefaultPath()
{
    return AccountFolder::ProgramFolder() + QStringLiteral("/users.ini");
}

bool UsersFile::Exists() const
{
    return QFileInfo(m_path).isFile();
}

// A missing file, or one of exactly the limit, is left alone and gives false; so does a failed
// rename.
bool UsersFile::SetAsideIfOversized()
{
    const QFileInfo info(m_path);
    if (!info.isFile() || info.size() <= kMaxFileBytes)
        return false;
    const QString aside = m_path + QStringLiteral(".damaged");
    // QFile::rename does not overwrite, so an older set-aside file has to go first.
    QFile::remove(aside);
    return QFile::rename(m_path, aside);
}

// Every writing method ends here and passes the result on. On failure errno still holds the value
// the failed commit left.
bool UsersFile::Commit(platform::IniFileEdit& edit) const
{
    QString why;
    if (edit.Commit(&why))
        return true;
    // The caller reads why in errno; the log may change it.
    const int error = errno;
    qWarning().noquote() << "Remembered users not written:" << why;
    errno = error;
    return false;
}

bool UsersFile::Create()
{
    // The file is replaced by an owner-only copy written whole, or stays.
    platform::IniFileEdit edit(m_path);
    QSettings& file = edit.Settings();
    file.clear();
    file.setValue(kRecentKey, QLatin1String(NO_RECENT));
    // Giving the size explicitly writes "Users/size" as 0 although no entry follows.
    file.beginWriteArray(kUsers, 0);
    file.endArray();
    return Commit(edit);
}

// Gaps count too: with groups 1 and 4 inside the announced size the indexes are 0 and 3, and the
// result is 4.
int UsersFile::Size() const
{
    QSettings file(m_path, QSettings::IniFormat);
    const QList<int> present = PresentEntries(file);
    return present.isEmpty() ? 0 : present.last() + 1;
}

// A missing file or key gives an empty string, not "N/A", so callers have to expect both.
QString UsersFile::RecentLogin() const
{
    QSettings file(m_path, QSettings::IniFormat);
    return file.value(kRecentKey).toString();
}

QList<RecentUserInfo> UsersFile::Read(int* skipped) const
{
    QList<RecentUserInfo> users;
    int bad = 0;
    QSettings file(m_path, QSettings::IniFormat);
    // Must come before beginReadArray: PresentEntries names its keys from the root of the file,
    // and inside the array they would be looked up below "Users".
    const QList<int> present = PresentEntries(file);
    file.beginReadArray(kUsers);
    for (int i : present) {
        file.setArrayIndex(i);
        RecentUserInfo user;
        user.loginId = file.value(kLoginId).toString();
        // A hand-edited file must not name folders outside the program
        // folder ("..", "/x", ""): such entries are left out.
        if (!AccountFolder::IsValidName(user.loginId)) {
            ++bad;
            continue;
        }
        user.password = DecodePassword(file.value(kPassword).toString());
        user.nickname = file.value(kNickname).toString();
        // Missing or non-numeric values read as 0 here and in the three fields below; they do not
        // make the entry invalid.
        user.pictureIndex = file.value(kPicture).toInt();
        user.loginState = file.value(kState).toInt();
        user.isAutoLogin = file.value(kAutoLogin).toInt();
        user.isRegPwd = file.value(kRegPwd).toInt();
        users.append(user);
    }
    file.endArray();
    if (skipped)
        *skipped = bad;
    return users;
}

// Writes to whichever array index the caller has set. The login id is left to the caller, because
// Record keeps the one an existing entry has.
void UsersFile::WriteEntry(QSettings& file, const RecentUserInfo& user) const
{
    file.setValue(kPassword, EncodePassword(user.password));
    file.setValue(kNickname, user.nickname);
    file.setValue(kState, user.loginState);
    file.setValue(kRegPwd, user.isRegPwd);
    file.setValue(kAutoLogin, user.isAutoLogin);
    file.setValue(kPicture, user.pictureIndex);
}

bool UsersFile::Record(const RecentUserInfo& user)
{
    if (!Exists() || !AccountFolder::IsValidName(user.loginId))
        return false;
    platform::IniFileEdit edit(m_path);
    QSettings& file = edit.Settings();
    const QList<int> present = PresentEntries(file);
    file.beginReadArray(kUsers);
    int found = -1;
    for (int i : present) {
        file.setArrayIndex(i);
        if (file.value(kLoginId).toString() == user.loginId) {
            found = i;
            break;
        }
    }
    // The read array has to be closed before the write array opens, or the new keys would be
    // nested inside it.
    file.endArray();
    // A new entry follows the last one the file holds.
    const int count = present.isEmpty() ? 0 : present.last() + 1;
    // The size is written anew from what the file holds, which also corrects an inflated one. With
    // indexes 0 to 2 present the count is 3: an update keeps size 3, a new user goes to index 3
    // and makes it 4.
    file.beginWriteArray(kUsers, found >= 0 ? count : count + 1);
    if (found >= 0) {
        file.setArrayIndex(found);
    } else {
        file.setArrayIndex(count);
        file.setValue(kLoginId, user.loginId);
    }
    WriteEntry(file, user);
    file.endArray();
    // Set after endArray, since the key is a path from the root of the file.
    file.setValue(kRecentKey, user.loginId);
    return Commit(edit);
}

// An empty list leaves the same content as Create: "N/A" and a "Users" size of 0.
bool UsersFile::Rewrite(const QList<RecentUserInfo>& users)
{
    platform::IniFileEdit edit(m_path);
    QSettings& file = edit.Settings();
    file.clear();
    file.setValue(kRecentKey, users.isEmpty() ? QString::fromLatin1(NO_RECENT) : users.first().loginId);
    file.beginWriteArray(kUsers, int(users.size()));
    for (int i = 0; i < users.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(kLoginId, users.at(i).loginId);
        WriteEntry(file, users.at(i));
    }
    file.endArray();
    return Commit(edit);
}

// Works in two passes, because the entries are tested in a read array and changed in a write
// array. Both callbacks get the settings already placed on the entry and use the bare key names.
int UsersFile::ChangeEntries(const QString& loginId, const std::function<bool(QSettings&)>& wanted,
                             const std::function<void(QSettings&)>& change)
{
    if (!Exists() || loginId.isEmpty())
        return 0;
    platform::IniFileEdit edit(m_path);
    QSettings& file = edit.Settings();
    const QList<int> present = PresentEntries(file);
    QList<int> matching;
    file.beginReadArray(kUsers);
    for (int i : present) {
        file.setArrayIndex(i);
        if (file.value(kLoginId).toString() == loginId && wanted(file))
            matching.append(i);
    }
    file.endArray();
    // Leaving before Commit drops the edit, so the file stays untouched.
    if (matching.isEmpty())
        return 0;
    file.beginWriteArray(kUsers, present.last() + 1);
    for (int i : matching) {
        file.setArrayIndex(i);
        change(file);
    }
    file.endArray();
    // A failed write also gives 0, so callers cannot tell it from no match.
    return Commit(edit) ? int(matching.size()) : 0;
}

int UsersFile::SetRememberedPassword(const QString& loginId, const QString& password)
{
    if (password.isEmpty())
        return 0;
    const QString stored = EncodePassword(password);
    // Without a cipher the encoded form is empty, and storing it would wipe the remembered
    // password.
    if (stored.isEmpty())
        return 0;
    // The lambda may hold `stored` by reference because ChangeEntries runs it before returning.
    return ChangeEntries(
        loginId, [](QSettings& file) { return file.value(kRegPwd).toInt() == 2; },
        [&stored](QSettings& file) { file.setValue(kPassword, stored); });
}

int UsersFile::SetProfile(const QString& loginId, const QString& nickname, int pictureIndex)
{
    return ChangeEntries(
        loginId, [](QSettings&) { return true; },
        [&](QSettings& file) {
            file.setValue(kPicture, pictureIndex);
            file.setValue(kNickname, nickname);
        });
}

QString UsersFile::EncodePassword(const QString& password) const
{
    if (password.isEmpty() || !m_cipher)
        return QString();
    QByteArray plain = password.toLocal8Bit();
    // These three cases would not survive the plain form: '$' is the padding, a leading marker
    // would be taken for an escape, and Encrypt gets a bare pointer without a length, so a zero
    // byte would end the text. "a$b" becomes the marker followed by "a%24b".
    if (plain.contains('$') || plain.startsWith(kEscapeMarker) || plain.contains('\0'))
        plain = kEscapeMarker + password.toUtf8().toPercentEncoding();
    return QString::fromLatin1(m_cipher->Encrypt(plain.constData()));
}

QString UsersFile::DecodePassword(const QString& stored) const
{
    if (stored.isEmpty() || !m_cipher)
        return QString();
    const QString plain = m_cipher->DecryptString(stored);
    if (!plain.startsWith(QLatin1Char(kEscapeMarker)))
        return plain;
    // Drops the marker and undoes the percent-encoding, so "a%24b" is "a$b" again. The escaped
    // form is pure ASCII, so toLatin1 loses nothing.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(plain.mid(1).toLatin1()));
}
