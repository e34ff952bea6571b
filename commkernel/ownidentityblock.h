// Who this kernel instance is: shared by pointer between the session group,
// its comm items, session entities and sockets. Every frame the kernel sends
// carries the GlobalID in header words 15 to 17.
#pragma once

#include "commkernel/globalid.h"

#include <cstdint>
#include <mutex>

namespace commkernel {

class OwnIdentityBlock {
public:
    GlobalID GetGlobalID() const
    {
        std::lock_guard g(m_lock);
        return m_globalID;
    }
    void SetGlobalID(const GlobalID& id)
    {
        std::lock_guard g(m_lock);
        m_globalID = id;
    }

    // Parameters A to D: B is the host's own address in network order,
    // C its netmask; A and D come from the UDP check.
    uint32_t GetA() const { std::lock_guard g(m_lock); return m_a; }
    uint32_t GetB() const { std::lock_guard g(m_lock); return m_b; }
    uint32_t GetC() const { std::lock_guard g(m_lock); return m_c; }
    uint32_t GetD() const { std::lock_guard g(m_lock); return m_d; }
    void SetA(uint32_t v) { std::lock_guard g(m_lock); m_a = v; }
    void SetBC(uint32_t b, uint32_t c) { std::lock_guard g(m_lock); m_b = b; m_c = c; }
    void SetD(uint32_t v) { std::lock_guard g(m_lock); m_d = v; }

private:
    mutable std::recursive_mutex m_lock;
    GlobalID m_globalID;
    uint32_t m_a = 0;
    uint32_t m_b = 0;
    uint32_t m_c = 0;
    uint32_t m_d = 0;
    uint32_t m_reserved = 0;
};

} // namespace commkernel
