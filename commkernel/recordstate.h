// The life of a record in the kernel's tables (the session group's sessions
// and connections, a session's comm items, a P2P session's members): free,
// reserved while its object is being made, in use, and closing until the
// caller's callback that ended it has returned. The values are the ones the
// tables report to hosts and tests.
#pragma once

namespace commkernel {

enum class RecordState : int {
    FREE = 0,
    RESERVED = 1,
    IN_USE = 4,
    CLOSING = 5,
};

} // namespace commkernel
