// A small file system of its own for a test: a tmpfs mounted on a folder in
// a mount namespace the test process enters (root only), so that nothing
// mounted reaches the machine; child processes started afterwards share it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk
{
public:
    // Enters the process's own mount namespace once; what stops it, or empty.
    static QString EnterOwnMounts()
    {
        static const QString problem = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("unshare(CLONE_NEWNS): %1 (needs root)")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("private mounts: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }();
        return problem;
    }

    SmallDisk(const QString& folder, int megabytes)
        : m_folder(QFile::encodeName(folder))
    {
        m_problem = EnterOwnMounts();
        const QByteArray options = "size=" + QByteArray::number(megabytes) + "m,mode=0700";
        if (m_problem.isEmpty() && ::mount("oxutest", m_folder.constData(), "tmpfs", 0, options.constData()) != 0)
            m_problem = QStringLiteral("mount tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_mounted = m_problem.isEmpty();
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    QString problem() const { return m_problem; }
    // Writes a file until the disk is full; true when it is.
    bool fill() const
    {
        const int fd = ::open((m_folder + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray chunk(4096, 'x');
        // Bounded: 32 MB at the most.
        bool full = false;
        for (int i = 0; i < 8192 && !full; ++i)
            full = ::write(fd, chunk.constData(), size_t(chunk.size())) < 0 && errno == ENOSPC;
        for (int i = 0; i < 4096 && full && ::write(fd, chunk.constData(), 1) == 1; ++i) {
        }
        ::close(fd);
        return full;
    }

    // Gives back what fill() took.
    bool empty() const { return ::unlink((m_folder + "/filler").constData()) == 0; }

private:
    QByteArray m_folder;
    QString m_problem;
    bool m_mounted = false;
};

// A small ext4 file system of its own, mounted from an image through a loop
// device on a folder, in the mount namespace SmallDisk enters (root only),
// that goes read-only on its first error, as a disk that fails does; the
// test can make it fail (`fail()`).
class Ext4Disk
{
public:
    Ext4Disk(const QString& folder, const QString& image, int megabytes)
        : m_folder(folder)
    {
        m_problem = SmallDisk::EnterOwnMounts();
        if (!m_problem.isEmpty())
            return;
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) << 20)) {
            m_problem = QStringLiteral("image %1: %2").arg(image, file.errorString());
            return;
        }
        file.close();
        if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image})
            || !run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,errors=remount-ro"), image, folder}))
            return;
        m_mounted = true;
        QProcess find;
        find.start(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("SOURCE"), folder});
        find.waitForFinished(10000);
        m_device = QString::fromLocal8Bit(find.readAllStandardOutput()).trimmed().section(QLatin1Char('/'), -1);
        if (m_device.isEmpty())
            m_problem = QStringLiteral("no loop device found for %1").arg(folder);
    }
    ~Ext4Disk()
    {
        // The loop device goes with its last mount.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    Ext4Disk(const Ext4Disk&) = delete;
    Ext4Disk& operator=(const Ext4Disk&) = delete;

    QString problem() const { return m_problem; }
    // The file system meets an error and goes read-only; true when it did.
    bool fail() const
    {
        QFile trigger(QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(m_device));
        if (!trigger.open(QIODevice::WriteOnly) || trigger.write("1\n") < 0)
            return false;
        trigger.close();
        return ::access(QFile::encodeName(m_folder + QStringLiteral("/probe")).constData(), F_OK) != 0
            && !QFile(m_folder + QStringLiteral("/probe")).open(QIODevice::WriteOnly);
    }

private:
    bool run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_problem = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
            if (m_problem.endsWith(QLatin1Char(':')) || p.error() == QProcess::FailedToStart)
                m_problem = QStringLiteral("%1 cannot be run").arg(program);
            return false;
        }
        return true;
    }

    QString m_folder;
    QString m_device;
    QString m_problem;
    bool m_mounted = false;
};
