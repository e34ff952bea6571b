// A second process for the cross-process tests of the platform layer.
//   platform_peer lock NAME        takes the named mutex, prints "locked", holds it until stdin closes
//   platform_peer window TITLE     registers TITLE, prints "ready", prints each message received, quits on WM_QUIT
//   platform_peer stubborn TITLE   registers TITLE, prints "ready", ignores every message
//   platform_peer post TITLE MSG W  posts (MSG, W, 0) to TITLE; exit code 0 when delivered
#include "platform/namedmutex.h"
#include "platform/windowbus.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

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
                             if (msg == platform::WM_QUIT_MSG)
                                 app.quit();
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
