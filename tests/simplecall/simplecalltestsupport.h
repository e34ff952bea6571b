// For tests of code that runs on the simple-call library: a Qt event loop
// for the thread, turned until a condition holds (bounded in time), and the
// library loaded from a folder.
#pragma once

#include "interfaces/icommfuncobjectcall.h"
#include "interfaces/iwendmarksimplecall.h"
#include "platform/libraryloader.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

inline QCoreApplication* TestApp()
{
    static int argc = 1;
    static char name[] = "oxu_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? app : QCoreApplication::instance();
}

inline std::string TestProgramDir()
{
    const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
    return dir ? dir : "";
}

// Runs the thread's event loop (and any raw kernel objects' pumps) until
// `done` holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 10000,
    const std::vector<ICommFuncObjectCall*>& raw = {})
{
    TestApp();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (auto* o : raw)
            o->CommFuncObjectTimerPump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Lets the event loop run for a while (to see that nothing more comes).
inline void Settle(int ms)
{
    WaitUntil([] { return false; }, ms);
}

struct SimpleCallLibrary {
    platform::Library lib;
    PFN_CreateSimpleCallMainObject create = nullptr;
    PFN_DestroySimpleCallMainObject destroy = nullptr;

    bool Load(const std::string& folder)
    {
        if (!lib.Load("WendmarkSimpleLogicCall", folder))
            return false;
        create = reinterpret_cast<PFN_CreateSimpleCallMainObject>(lib.Symbol("CreateSimpleCallMainObject"));
        destroy = reinterpret_cast<PFN_DestroySimpleCallMainObject>(lib.Symbol("DestroySimpleCallMainObject"));
        return create && destroy && lib.Symbol("SimpleCallInitialize") && lib.Symbol("SimpleCallUninitialize");
    }
};
