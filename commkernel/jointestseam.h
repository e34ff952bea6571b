// Test-build seam of the server's join handling: a pause right after the
// answer to a member's announcement has been sent, where a slow queue thread
// would stall. Compiled only into test programs, which define
// OXU_KERNEL_JOIN_SEAM; the library never contains it.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace commkernel {

class CJoinTestSeam {
public:
    // 0 turns the pause off.
    static void SetPauseAfterAnswer(int ms) { PauseMs().store(ms); }
    static void AfterAnswer()
    {
        if (const int ms = PauseMs().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

private:
    static std::atomic<int>& PauseMs()
    {
        static std::atomic<int> ms { 0 };
        return ms;
    }
};

} // namespace commkernel
