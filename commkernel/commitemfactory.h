// Builds comm items for the session group and the session entities: the
// item is initialised (queue thread running) and its socket opened; null
// when the socket cannot be opened.
#pragma once

#include "commkernel/ibasecommiteminterface.h"

#include <memory>

namespace commkernel {

// A comm item is stopped (threads, socket, sessions) before it is freed.
struct CommItemDeleter {
    void operator()(IBaseCommItemInterface* item) const;
};
using CommItemPtr = std::unique_ptr<IBaseCommItemInterface, CommItemDeleter>;

class CCommItemFactory {
public:
    explicit CCommItemFactory(IKernelClock* clock = nullptr)
        : m_clock(clock)
    {
    }
    void SetClock(IKernelClock* clock) { m_clock = clock; }
    // The session group's pump reads the UDP sockets of the items made from
    // now on (null: their workers alone).
    void SetPumpSocketSet(std::shared_ptr<CPumpSocketSet> set) { m_pumpSet = std::move(set); }

    CommItemPtr CreateNewServerCommItem(OwnIdentityBlock* identity, int socketType,
        const char* localAddress, uint16_t localPort, int itemIndex, int sessionSlots, int reportFlag, int standAlone);
    CommItemPtr CreateNewClientCommItem(OwnIdentityBlock* identity, int socketType,
        const char* localAddress, uint16_t localPort, const char* remoteAddress, uint16_t remotePort, int itemIndex,
        int announce, int standAlone);
    // Stops the item (threads, socket, sessions) and frees it.
    static void DestroyCommItem(IBaseCommItemInterface* item);

private:
    IKernelClock* m_clock;
    std::shared_ptr<CPumpSocketSet> m_pumpSet;
};

} // namespace commkernel
