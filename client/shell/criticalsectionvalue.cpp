/*
 * Keeps the state value and the ring grant consistent under one mutex, so each method sees or
 * changes both as a unit.
 */
#include "client/shell/criticalsectionvalue.h"

int CriticalSectionValue::SetValue(int value)
{
    int previous;
    std::function<void()> onReset;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        previous = m_value;
        m_value = value;
        m_ringGivesWay = false;
        // Copied under the lock and called after its release, so the handler may use this object
        // without deadlocking on the non-recursive mutex.
        onReset = m_onReset;
    }
    if (previous != 0 && value == 0 && onReset)
        onReset();
    return 0;
}

int CriticalSectionValue::GetValue() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_value;
}

void CriticalSectionValue::SetResetHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_onReset = std::move(handler);
}

void CriticalSectionValue::SetRingGivesWay(bool givesWay)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_ringGivesWay = givesWay && m_value == 3;
}

bool CriticalSectionValue::RingGivesWay() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ringGivesWay && m_value == 3;
}

bool CriticalSectionValue::TakeRingGivingWay()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Reading and clearing share one lock, so two callers cannot both win the same grant.
    const bool given = m_ringGivesWay && m_value == 3;
    m_ringGivesWay = false;
    return given;
}
