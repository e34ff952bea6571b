// The client state (0 signed out, 1 signing in, 2 signed in, 3 in a voice
// session): one int behind its own lock, read and written from the GUI
// thread and the communication manager's callbacks.
#pragma once

#include <functional>
#include <mutex>

class CriticalSectionValue
{
public:
    CriticalSectionValue() = default;
    CriticalSectionValue(const CriticalSectionValue&) = delete;
    CriticalSectionValue& operator=(const CriticalSectionValue&) = delete;

    int SetValue(int value);
    int GetValue() const;

    // Called, outside the lock, each time the value drops from non-zero to
    // 0 (a logout): the hub empties the signed-out account's contacts there.
    void SetResetHandler(std::function<void()> handler);

private:
    mutable std::mutex m_lock;
    int m_value = 0;
    std::function<void()> m_onReset;
};
