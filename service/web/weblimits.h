// Limits of oxu-web's HTTP side: how much of a request head it holds, for
// how long, and how many connections may wait for theirs.
#pragma once

#include <cstddef>

namespace weblimits {

// A request head (request line and header lines) beyond either of these is
// answered 431. The request line alone may take 8 KiB (the library's own URI
// limit, answered 414).
constexpr std::size_t MAX_HEAD_BYTES = 16 * 1024;
constexpr int MAX_HEAD_LINES = 100;
// A head must be whole this long after the connection came; then 408.
constexpr int HEAD_DEADLINE_MS = 5000;
// Reading a body and writing the answer, once the head is whole.
constexpr int ANSWER_DEADLINE_MS = 5000;
// After a refusal, what the peer still sends is read and dropped this long
// (and this much), so that the refusal reaches it instead of a reset.
constexpr int DRAIN_MS = 500;
constexpr std::size_t DRAIN_BYTES = 64 * 1024;
// Connections whose heads are still coming; a new one beyond this ends the
// one that has waited longest.
constexpr std::size_t MAX_WAITING_HEADS = 128;
// Whole heads waiting for a worker; beyond this a connection is answered 503.
constexpr std::size_t MAX_READY_HEADS = 64;
// Connections the system queues for the program to take: a burst of them
// (attackers' included) must not leave a normal request to wait for the
// system's connect retry.
constexpr int LISTEN_BACKLOG = 256;
// Threads that answer whole heads.
constexpr int ANSWER_WORKERS = 4;
// Refusals of one status are logged at most once this long, with their count.
constexpr int REFUSAL_LOG_MS = 1000;
// Status codes the gate answers itself: a head with a line break other than
// CR LF; a method other than GET and HEAD; a head that announces a body (by
// its length) or a transfer coding; a head too slow or too big; no worker
// free soon.
constexpr int STATUS_BAD_REQUEST = 400;
constexpr int STATUS_METHOD_NOT_ALLOWED = 405;
constexpr int STATUS_REQUEST_TIMEOUT = 408;
constexpr int STATUS_BODY_TOO_LARGE = 413;
constexpr int STATUS_HEAD_TOO_LARGE = 431;
constexpr int STATUS_NOT_IMPLEMENTED = 501;
constexpr int STATUS_BUSY = 503;

} // namespace weblimits
