// A clock the test moves by hand.
#pragma once

#include "commkernel/kernelclock.h"

#include <atomic>

// Gives kernel code a time that moves only through Advance or Set; the atomic lets other threads
// read it meanwhile.
class ManualClock : public commkernel::IKernelClock {
public:
    explicit ManualClock(uint32_t start = 1000000)
        : m_now(start)
    {
    }
    uint32_t NowMs() const override { return m_now.load(); }
    void Advance(uint32_t ms) { m_now += ms; }
    void Set(uint32_t ms) { m_now = ms; }

private:
    std::atomic<uint32_t> m_now;
};
