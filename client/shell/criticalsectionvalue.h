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

    // The one place that says when a call holding the line (value 3) gives
    // it up to a friend's call. Granted by the session manager alone, when
    // a call from someone who is not a friend starts ringing unanswered;
    // ended by every change of the value (SetValue: a session's end, a new
    // session, a sign-out), by the user answering (SetRingGivesWay(false))
    // and by the friend's call that takes the line (TakeRingGivingWay).
    void SetRingGivesWay(bool givesWay);
    bool RingGivesWay() const;
    // True once per grant: the caller takes the line over.
    bool TakeRingGivingWay();

    // Called, outside the lock, each time the value drops from non-zero to
    // 0 (a logout): the hub empties the signed-out account's contacts there.
    void SetResetHandler(std::function<void()> handler);

private:
    mutable std::mutex m_lock;
    int m_value = 0;
    bool m_ringGivesWay = false;
    std::function<void()> m_onReset;
};
