// The communication kernel that a host loads has worker threads (the queue's,
// a listening socket's). Stopping the host joins them all; a host that was
// never stopped when the process exits keeps the kernel mapped, so that its
// threads never run in unloaded code while the exit goes on.
#include "outside/corelogic/commkernelhost.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

void UseTheBuiltPrograms()
{
    if (const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR"))
        setenv("OXU_PROGRAM_DIR", dir, 1);
}

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "kernelhost_exit_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

int ThreadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// A joined thread can take a moment to leave /proc.
bool ThreadCountFallsTo(int expected)
{
    for (int i = 0; i < 100; ++i) {
        if (ThreadCount() <= expected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool KernelMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libCorvelCommNut.so") != std::string::npos)
            return true;
    return false;
}

// A started host with a listening TCP socket on loopback: the kernel's queue
// and socket threads run.
void StartWithListener(CommKernelHost& host)
{
    QString error;
    ASSERT_TRUE(host.Start(16, &error)) << error.toStdString();
    int index = -1;
    int check = -1;
    ASSERT_EQ(host.Object()->CommFuncCreateNewPureServerConnection(1, u"127.0.0.1", 0, 2, &index, &check), 0);
}

// Registered before the kernel is first loaded, so it runs after the
// destructors that loading registers: the exit then lasts long enough for
// every kernel thread to wake at least once.
void SlowExit()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

TEST(KernelHostExit, StopJoinsEveryKernelThread)
{
    UseTheBuiltPrograms();
    App();
    const int before = ThreadCount();
    for (int round = 0; round < 2; ++round) {
        CommKernelHost host;
        StartWithListener(host);
        EXPECT_GT(ThreadCount(), before) << "round " << round;
        host.Stop();
        EXPECT_TRUE(ThreadCountFallsTo(before)) << "round " << round << ": " << ThreadCount() - before
                                                << " threads left after the stop";
    }
}

TEST(KernelHostExit, ExitWithAHostStillRunningEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(SlowExit);
            UseTheBuiltPrograms();
            App();
            auto* host = new CommKernelHost; // never stopped, as at an abrupt exit
            StartWithListener(*host);
            if (!KernelMapped())
                std::_Exit(3);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
