// A waitable "work is waiting" flag that other threads raise and an event
// loop can watch as a descriptor (an eventfd; a Windows event handle in
// spirit). Raising it twice before it is cleared is raising it once.
#pragma once

namespace platform {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    // Readable while raised; -1 when the event could not be made.
    int Handle() const { return m_fd; }
    // Any thread.
    void Raise();
    // The watcher, before it looks at the work.
    void Clear();
    // Waits until raised, at most `ms` (negative: no limit), together with
    // another descriptor when `otherFd` >= 0. True when this event is raised.
    bool Wait(int ms, int otherFd = -1) const;

private:
    int m_fd;
};

} // namespace platform
