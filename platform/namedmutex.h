// A named mutex across processes of one user (CreateMutex with a name):
// an exclusive flock on "<runtime dir>/<name>.lock". The OS releases it when
// the holding process dies, as Windows does with a mutex handle.
#pragma once

#include <string>

namespace platform {

class NamedMutex
{
public:
    explicit NamedMutex(std::string name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Takes the mutex without waiting. False when another process holds it
    // or the lock file cannot be made (both mean "already exists").
    bool TryLock();
    // Waits up to timeoutMs (negative: forever).
    bool Lock(int timeoutMs = -1);
    void Unlock();
    bool IsLocked() const { return m_fd >= 0; }

    // True when some process holds the mutex (checked without keeping it).
    static bool IsHeldElsewhere(const std::string& name);

    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace platform
