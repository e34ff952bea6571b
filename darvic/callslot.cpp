/*
 * Wraps a named lock so that a repeated take fails and a repeated release does nothing.
 */
#include "darvic/callslot.h"

namespace darvic {

CallSlot::CallSlot()
    : m_lock(NAME)
{
}

bool CallSlot::Take()
{
    if (m_lock.IsLocked())
        return false;
    return m_lock.TryLock();
}

int CallSlot::Release()
{
    if (!m_lock.IsLocked())
        return 0;
    m_lock.Unlock();
    return 1;
}

} // namespace darvic
