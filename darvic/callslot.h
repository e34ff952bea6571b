// The one-call-at-a-time slot, shared by every process of the user: a named
// lock ("DARVICDLL_ClassName") that the system frees when its holder dies.
#pragma once

#include "platform/namedmutex.h"

namespace darvic {

class CallSlot
{
public:
    CallSlot();
    // True when this module now holds the slot; false when it is busy (held
    // here already, or by another process or module).
    bool Take();
    // 0 when the slot was not held; 1 after releasing it.
    int Release();
    bool IsHeld() const { return m_lock.IsLocked(); }

    static constexpr const char* NAME = "DARVICDLL_ClassName";

private:
    platform::NamedMutex m_lock;
};

} // namespace darvic
