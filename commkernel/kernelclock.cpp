/*
 * Backs the default clock with the platform's tick count, through one object without state that
 * all callers share.
 */
#include "commkernel/kernelclock.h"

#include "platform/tick.h"

namespace commkernel {

namespace {
class SystemKernelClock final : public IKernelClock {
public:
    uint32_t NowMs() const override { return platform::GetTickCount(); }
};
} // namespace

IKernelClock* DefaultKernelClock()
{
    // Built on the first call; the language makes that happen once even when threads race.
    static SystemKernelClock clock;
    return &clock;
}

} // namespace commkernel
