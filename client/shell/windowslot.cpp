/*
 * Claims a window place by trying lock files numbered from 0 upwards in a per-user folder and
 * keeping the first one flock grants. The open descriptor is the claim, so it stays open until the
 * destructor. CurrentDisplay makes the text that the constructor puts into the file names; a
 * failure on the way leaves number 0 with no lock.
 */
#include "client/shell/windowslot.h"

#include <QDir>
#include <QGuiApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user only; false when it cannot be had (someone else's,
// or a link).
bool PrivateFolder(const QByteArray& path)
{
    // EEXIST is normal once an earlier client has made the folder; the checks below then decide
    // whether it is usable.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat, unlike stat, looks at a link itself, so a link to a folder fails S_ISDIR.
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 0077) == 0;
}

QString FileNameSafe(const QString& text)
{
    QString safe;
    // For example "xcb-:0" becomes "xcb-_0"; a slash would otherwise split the path.
    for (QChar c : text)
        safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('.') || c == QLatin1Char('-')
            ? c
            : QLatin1Char('_');
    return safe;
}

} // namespace

WindowSlot::WindowSlot(const QString& display)
{
    if (display.isEmpty())
        return;
    const QByteArray folder =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/oxu-windows-%1").arg(::getuid()));
    if (!PrivateFolder(folder))
        return;
    for (int n = 0; n < kSlots; ++n) {
        const QByteArray path = folder + '/' + QFile::encodeName(FileNameSafe(display)) + '-' + QByteArray::number(n);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return;
        // LOCK_NB makes a held place fail at once instead of waiting for its client to end.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            m_number = n;
            return;
        }
        ::close(fd);
    }
}

WindowSlot::~WindowSlot()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString WindowSlot::CurrentDisplay()
{
    const QString platform = QGuiApplication::platformName();
    QByteArray display;
    if (platform == QLatin1String("xcb"))
        display = qgetenv("DISPLAY");
    else if (platform.startsWith(QLatin1String("wayland")))
        display = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty())
        return QString();
    return platform + QLatin1Char('-') + QString::fromLocal8Bit(display);
}
