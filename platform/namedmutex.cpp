/*
 * Makes a mutex between processes from an exclusive flock on a file named after it. TryLock opens
 * and locks the file, Lock repeats that until it succeeds or time runs out, and the open
 * descriptor is the sign of ownership until Unlock.
 */
#include "platform/namedmutex.h"
#include "platform/programdir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace platform {

static std::string LockPath(const std::string& name)
{
    std::string safe;
    safe.reserve(name.size());
    // Separators would lead into another folder: "a/b" becomes "a_b", and so shares its lock with
    // "a_b".
    for (char c : name)
        safe += (c == '/' || c == '\\' || c == 0) ? '_' : c;
    return RuntimeDir() + "/" + safe + ".lock";
}

NamedMutex::NamedMutex(std::string name)
    : m_name(std::move(name))
{
}

NamedMutex::~NamedMutex()
{
    Unlock();
}

bool NamedMutex::TryLock()
{
    // Locks are not counted: after repeated calls a single Unlock releases the mutex.
    if (m_fd >= 0)
        return true;
    const int fd = open(LockPath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool NamedMutex::Lock(int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (TryLock())
            return true;
        // The check follows an attempt, so a timeout of 0 still tries once.
        if (timeoutMs >= 0
            && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void NamedMutex::Unlock()
{
    if (m_fd >= 0) {
        flock(m_fd, LOCK_UN);
        close(m_fd);
        m_fd = -1;
    }
}

bool NamedMutex::IsHeldElsewhere(const std::string& name)
{
    const int fd = open(LockPath(name).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd); // closing drops a lock we may have taken
    return held;
}

} // namespace platform
