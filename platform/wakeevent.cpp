/*
 * Wraps an eventfd counter: raising adds one, clearing reads it back to 0, and a wait polls it.
 * The descriptor does not block, so neither raising nor clearing holds its thread.
 */
#include "platform/wakeevent.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

WakeEvent::WakeEvent()
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeEvent::~WakeEvent()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeEvent::Raise()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // A full counter (never in practice) is still raised.
    while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeEvent::Clear()
{
    if (m_fd < 0)
        return;
    uint64_t value = 0;
    // One read takes the whole count, however often it was raised; when not raised it fails with
    // EAGAIN and the loop ends.
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool WakeEvent::Wait(int ms, int otherFd) const
{
    pollfd p[2] = { { m_fd, POLLIN, 0 }, { otherFd, POLLIN, 0 } };
    const int r = ::poll(p, otherFd >= 0 ? 2 : 1, ms);
    // The other descriptor can end the wait too, and the result is then false unless this event is
    // also raised.
    return r > 0 && (p[0].revents & POLLIN) != 0;
}

} // namespace platform
