// A small file system of its own for a test: a tmpfs mounted on a folder in
// a mount namespace the test process enters (root only), so that nothing
// mounted reaches the machine; child processes started afterwards share it.
#pragma once

#include <QByteArray>
#include <QFile>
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
