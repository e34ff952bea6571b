// One QCoreApplication for the tests that need an event loop.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <functional>

inline QCoreApplication* TestApp()
{
    static int argc = 1;
    static char name[] = "platform_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return app;
}

// A private runtime folder for locks and window endpoints, shared with children.
inline void UsePrivateRuntimeDir()
{
    static QTemporaryDir dir;
    qputenv("OXU_RUNTIME_DIR", dir.path().toUtf8());
}

// Runs the event loop until `done` or the time-out; true when done.
inline bool SpinUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
