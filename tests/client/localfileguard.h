// Watches, from a thread of its own, what rich text may make this process do
// to local files:
// - a reader that opens the fifo is counted and let go (its open would block
//   until a writer comes);
// - an open of any file in the watched folders, or of the watched files
//   themselves (/dev/zero), is counted through inotify;
// - memory grown past a bound ends the test at once rather than let
//   /dev/zero fill the machine.
// Bounded in time. Header-only, for the tests of every rich-text view.
// LocalFileBait makes the files such text names.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

class LocalFileGuard
{
public:
    static constexpr long kMaxResidentMb = 768;

    // `watched`: folders and files whose opening is counted.
    explicit LocalFileGuard(const QString& fifo, const QStringList& watched = {})
        : m_fifo(QFile::encodeName(fifo))
    {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& path : watched)
            if (m_inotify >= 0)
                ::inotify_add_watch(m_inotify, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
        m_thread = std::thread([this] { Run(); });
    }
    ~LocalFileGuard()
    {
        Stop();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }
    LocalFileGuard(const LocalFileGuard&) = delete;
    LocalFileGuard& operator=(const LocalFileGuard&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int readers() const { return m_readers; }
    bool watching() const { return m_inotify >= 0; }
    // Opens seen in the watched places since the last call.
    int TakeOpens()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        while (m_inotify >= 0) {
            const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++count;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return count;
    }

private:
    void Run()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
        while (!m_stop && std::chrono::steady_clock::now() < end) {
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_readers;
                ::close(fd);
            }
            long pages = 0, resident = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                std::fclose(statm);
            }
            if (resident * pageKb / 1024 > kMaxResidentMb) {
                std::fprintf(stderr, "FAILED: rich text made a view read a local file into %ld MB\n",
                             resident * pageKb / 1024);
                std::_Exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray m_fifo;
    int m_inotify = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};

// A temporary folder holding a fifo ("fifo") and an ordinary picture
// ("pic.png"), and the working folder while it lives, so that relative names
// resolve there. `pattern` as QTemporaryDir takes it (a short one keeps the
// paths within a nickname's length).
class LocalFileBait
{
public:
    explicit LocalFileBait(const QString& pattern = QDir::tempPath() + QStringLiteral("/bait-XXXXXX"))
        : m_dir(pattern), m_cwd(QDir::currentPath())
    {
        if (!m_dir.isValid())
            return;
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        m_valid = ::mkfifo(QFile::encodeName(fifo()).constData(), 0600) == 0 && red.save(picture())
                  && QDir::setCurrent(m_dir.path());
    }
    ~LocalFileBait() { QDir::setCurrent(m_cwd); }
    LocalFileBait(const LocalFileBait&) = delete;
    LocalFileBait& operator=(const LocalFileBait&) = delete;

    bool valid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString fifo() const { return filePath(QStringLiteral("fifo")); }
    QString picture() const { return filePath(QStringLiteral("pic.png")); }

private:
    QTemporaryDir m_dir;
    QString m_cwd;
    bool m_valid = false;
};
