#include "platform/inifileedit.h"

#include "platform/owneronly.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Why a write into the folder failed when the writer could not say: the
// file system is read-only, full, or the folder is not ours to write.
int FolderErrno(const QByteArray& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    struct statvfs fs {};
    if (::statvfs(folder.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return EROFS;
        // Less than a few pages free: nothing more goes in.
        if (quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
            return ENOSPC;
    }
    if (::access(folder.constData(), W_OK) != 0)
        return errno;
    return EIO;
}

QString Reason(const QString& path, int error)
{
    return QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

qint64 MilliTime(const struct timespec& t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Sets the copy's modification time a millisecond past the file's when the
// two fall within the same millisecond.
void KeepTimeAhead(const QByteArray& copy, const QByteArray& file)
{
    struct stat old {};
    struct stat now {};
    if (::stat(file.constData(), &old) != 0 || ::stat(copy.constData(), &now) != 0)
        return;
    const qint64 oldMs = MilliTime(old.st_mtim);
    if (MilliTime(now.st_mtim) > oldMs)
        return;
    const qint64 ahead = oldMs + 1;
    const struct timespec times[2] = { { 0, UTIME_OMIT }, { time_t(ahead / 1000), long(ahead % 1000) * 1000000 } };
    ::utimensat(AT_FDCWD, copy.constData(), times, 0);
}

// Gives the file a name beside it that no file had; false when it cannot.
bool MoveToNewName(QByteArray& file)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray name = file + ".XXXXXX";
        // Only the random name is wanted: the file made for it is replaced.
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        if (::rename(file.constData(), name.constData()) == 0) {
            file = name;
            return true;
        }
        ::unlink(name.constData());
    }
    return false;
}

// Whether the file reads back as exactly these values.
bool Holds(const QByteArray& file, const QMap<QString, QVariant>& expected)
{
    const QSettings back(QFile::decodeName(file), QSettings::IniFormat);
    if (back.status() != QSettings::NoError)
        return false;
    const QStringList keys = back.allKeys();
    if (keys.size() != expected.size())
        return false;
    for (const QString& key : keys) {
        const auto it = expected.constFind(key);
        if (it == expected.constEnd())
            return false;
        const QVariant value = back.value(key);
        // Values come back as text (a number written is read as its digits).
        const bool same = it->typeId() == QMetaType::QStringList ? value.toStringList() == it->toStringList()
                                                                  : value.toString() == it->toString();
        if (!same)
            return false;
    }
    return true;
}

} // namespace

IniFileEdit::IniFileEdit(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    // Only a regular file is read: a fifo in its place would never answer.
    // One that cannot be read is never replaced by what could be made
    // without it.
    struct stat st {};
    const bool present = ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
    if (present) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            m_error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
    }
    m_copy = name + ".XXXXXX";
    const int fd = ::mkostemp(m_copy.data(), O_CLOEXEC);
    m_lock = m_copy + ".lock";
    if (fd < 0) {
        const int error = errno;
        // No copy, so no name was made either: the settings below live in
        // memory under a name no file has, and Commit refuses.
        static std::atomic<int> serial{0};
        m_copy = name + ".unwritten-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
        if (m_error.isEmpty())
            m_error = Reason(path, error);
        errno = error;
    } else {
        const bool narrowed = ::fchmod(fd, 0600) == 0;
        const int error = errno;
        ::close(fd);
        if (!narrowed && m_error.isEmpty())
            m_error = Reason(path, error);
    }
    // The copy starts empty and takes every value the file holds, key by
    // key: its writer then reports the copy's own write, never a flaw of
    // the file it was read from (a damaged line there would hide it).
    m_settings = std::make_unique<QSettings>(QFile::decodeName(m_copy), QSettings::IniFormat);
    if (present && m_error.isEmpty()) {
        // Read under a name of its own (a second link to it), so the file's
        // text is parsed now: QSettings keeps what it parsed before by name,
        // and would not say again that lines could not be read.
        QByteArray alias = name + ".XXXXXX";
        const int aliasFd = ::mkostemp(alias.data(), O_CLOEXEC);
        bool linked = false;
        if (aliasFd >= 0) {
            ::close(aliasFd);
            ::unlink(alias.constData());
            linked = ::link(name.constData(), alias.constData()) == 0;
        }
        const QSettings original(linked ? QFile::decodeName(alias) : path, QSettings::IniFormat);
        for (const QString& key : original.allKeys())
            m_settings->setValue(key, original.value(key));
        // Lines that could not be read are lost to the copy: the file as it
        // was is kept beside it.
        m_damaged = original.status() == QSettings::FormatError;
        if (linked)
            ::unlink(alias.constData());
    }
}

IniFileEdit::~IniFileEdit()
{
    Discard();
}

QSettings& IniFileEdit::Settings()
{
    return *m_settings;
}

void IniFileEdit::Discard()
{
    // The settings go first: should they write the copy when they end, it
    // is removed all the same.
    m_settings.reset();
    if (!m_lock.isEmpty())
        ::unlink(m_lock.constData());
    m_lock.clear();
    if (m_copy.isEmpty())
        return;
    ::unlink(m_copy.constData());
    m_copy.clear();
}

bool IniFileEdit::Commit(QString* error)
{
    const auto fail = [&](const QString& why, int code) {
        if (error)
            *error = why;
        Discard();
        errno = code;
        return false;
    };
    if (m_copy.isEmpty())
        return fail(QStringLiteral("cannot write %1: already ended").arg(m_path), EINVAL);
    if (!m_error.isEmpty())
        return fail(m_error, FolderErrno(m_copy));
    QMap<QString, QVariant> expected;
    for (const QString& key : m_settings->allKeys())
        expected.insert(key, m_settings->value(key));
    m_settings->sync();
    const bool synced = m_settings->status() == QSettings::NoError;
    m_settings.reset();
    // The writer's word is not enough: on a full disk it may put a short
    // file in the copy's place and still say it wrote. The copy is read back
    // under a name it never had, so that nothing kept from before is read
    // instead, and must hold every value.
    if (!synced || !MoveToNewName(m_copy) || !Holds(m_copy, expected)) {
        const int code = FolderErrno(m_copy);
        return fail(Reason(m_path, code), code);
    }
    if (m_damaged) {
        QFile damaged(m_path);
        if (damaged.open(QIODevice::ReadOnly))
            OwnerOnly::WriteWhole(m_path + QStringLiteral(".damaged"), damaged.readAll());
    }
    // Readers that keep a file's text while its size and time stay the
    // same (QSettings does) must see a new time.
    KeepTimeAhead(m_copy, QFile::encodeName(m_path));
    if (::chmod(m_copy.constData(), 0600) != 0 || ::rename(m_copy.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int code = errno;
        return fail(Reason(m_path, code), code);
    }
    m_copy.clear();
    Discard();
    return true;
}

} // namespace platform
