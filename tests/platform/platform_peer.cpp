// A second process for the cross-process tests of the platform layer.
//   platform_peer lock NAME        takes the named mutex, prints "locked", holds it until stdin closes
//   platform_peer window TITLE [FILE]    registers TITLE, prints "ready", prints each message received, quits on WM_QUIT
//   platform_peer stubborn TITLE [FILE]  registers TITLE, prints "ready", ignores every message
//     With FILE, either prints "FILE changed" as soon as that path no longer
//     names the file it named at the start (looked at every millisecond and
//     before quitting), so a test sees whether the file was replaced while
//     this process still ran.
//   platform_peer post TITLE MSG W  posts (MSG, W, 0) to TITLE; exit code 0 when delivered
#include "platform/namedmutex.h"
#include "platform/windowbus.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reports once when the path stops naming the file it named at the start.
class FileWatch
{
public:
    explicit FileWatch(const QString& path)
        : m_path(path.toLocal8Bit())
        , m_start(Identity())
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Check(); });
        m_timer.start(1);
    }
    void Check()
    {
        if (m_reported || Identity() == m_start)
            return;
        m_reported = true;
        std::printf("%s changed\n", m_path.constData());
        std::fflush(stdout);
    }

private:
    std::pair<dev_t, ino_t> Identity() const
    {
        struct stat st {};
        if (::stat(m_path.constData(), &st) != 0)
            return { 0, 0 };
        return { st.st_dev, st.st_ino };
    }
    QByteArray m_path;
    std::pair<dev_t, ino_t> m_start;
    QTimer m_timer;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args.at(1);
    if (mode == QLatin1String("lock")) {
        platform::NamedMutex mutex(args.at(2).toStdString());
        if (!mutex.TryLock()) {
            std::puts("busy");
            return 1;
        }
        std::puts("locked");
        std::fflush(stdout);
        char c;
        while (read(STDIN_FILENO, &c, 1) > 0) {
        }
        return 0;
    }
    std::unique_ptr<FileWatch> watch;
    if ((mode == QLatin1String("window") || mode == QLatin1String("stubborn")) && args.size() >= 4)
        watch = std::make_unique<FileWatch>(args.at(3));
    if (mode == QLatin1String("window")) {
        platform::WindowBusEndpoint endpoint;
        if (!endpoint.SetTitle(args.at(2))) {
            std::puts("taken");
            return 1;
        }
        QObject::connect(&endpoint, &platform::WindowBusEndpoint::messageReceived, &app,
                         [&](quint32 msg, quintptr w, qintptr l) {
                             std::printf("msg %u %llu %lld\n", msg, (unsigned long long)w, (long long)l);
                             std::fflush(stdout);
                             if (msg == platform::WM_QUIT_MSG) {
                                 if (watch)
                                     watch->Check();
                                 app.quit();
                             }
                         });
        std::puts("ready");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == QLatin1String("stubborn")) {
        platform::WindowBusEndpoint endpoint;
        if (!endpoint.SetTitle(args.at(2)))
            return 1;
        std::puts("ready");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == QLatin1String("post") && args.size() >= 5) {
        return platform::PostWindowMessage(args.at(2), args.at(3).toUInt(), args.at(4).toULongLong(), 0) ? 0 : 1;
    }
    return 2;
}
