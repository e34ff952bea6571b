/*
 * Reads the heads of HTTP requests on one thread of its own, so that a connection takes up a
 * worker only once its head is whole and acceptable. Admit queues a descriptor under the mutex and
 * wakes Run, which moves it to the waiting list, polls it together with the others and collects
 * its head. A good head goes to the ready callback along with ownership of the descriptor; a bad
 * or late one gets an empty answer, and its connection is then drained before it is closed. Only
 * the gate's thread touches the waiting list, so that list needs no lock. Refusals are tallied by
 * status and reported at intervals.
 */
#include "service/web/headgate.h"

#include "service/web/weblimits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

namespace {

constexpr std::size_t READ_CHUNK = 4096;
const std::string HEAD_END = "\r\n\r\n";
const std::string LINE_END = "\r\n";

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative char
    // values, which bytes above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

const char* Reason(int status)
{
    switch (status) {
    case weblimits::STATUS_BAD_REQUEST: return "Bad Request";
    case weblimits::STATUS_METHOD_NOT_ALLOWED: return "Method Not Allowed";
    case weblimits::STATUS_REQUEST_TIMEOUT: return "Request Timeout";
    case weblimits::STATUS_BODY_TOO_LARGE: return "Payload Too Large";
    case weblimits::STATUS_HEAD_TOO_LARGE: return "Request Header Fields Too Large";
    case weblimits::STATUS_NOT_IMPLEMENTED: return "Not Implemented";
    case weblimits::STATUS_BUSY: return "Service Unavailable";
    default: return "Error";
    }
}

// Calls `line` with the name (lower case, without blanks around it) and the
// value of each header line of a whole head whose lines end in CR LF; a
// line without a colon has an empty value.
template <typename Line>
void ForEachHeaderLine(const std::string& head, Line line)
{
    const std::size_t end = head.find(HEAD_END);
    const std::size_t firstEnd = head.find(LINE_END);
    // When the first line end is also the start of the blank line, the request line stands alone
    // and there is nothing to call `line` for.
    if (end == std::string::npos || firstEnd == end)
        return;
    std::size_t at = firstEnd + LINE_END.size();
    // The last header line's own CR LF starts at `end`, so the loop stops at two bytes past it.
    // For "GET / HTTP/1.1", "A: b" and the blank line, firstEnd is 14, `at` starts at 16 and `end`
    // is 20; after that one line `at` is 22 and the loop ends.
    while (at < end + LINE_END.size()) {
        const std::size_t lineEnd = head.find(LINE_END, at);
        const std::string text = head.substr(at, lineEnd - at);
        const std::size_t colon = text.find(':');
        line(text, Lower(Trimmed(text.substr(0, colon))),
            colon == std::string::npos ? std::string() : Trimmed(text.substr(colon + 1)));
        at = lineEnd + LINE_END.size();
    }
}

// Gives an empty text when the peer cannot be read or is neither IPv4 nor IPv6; Evict then counts
// all such connections as one address.
std::string PeerAddress(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    char text[INET6_ADDRSTRLEN] = {};
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        if (address.ss_family == AF_INET)
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
        else if (address.ss_family == AF_INET6)
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    }
    return text;
}

} // namespace

HeadGate::HeadGate(Ready ready, Refused refused)
    : m_ready(std::move(ready))
    , m_refused(std::move(refused))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Started in the body, when every member is constructed, since Run uses them at once.
    m_thread = std::thread([this] { Run(); });
}

HeadGate::~HeadGate()
{
    Stop();
    if (m_wake >= 0)
        ::close(m_wake);
}

// Takes ownership of the descriptor in every case: it is queued for the thread, or closed here
// once a stop has begun.
void HeadGate::Admit(int fd)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping) {
            m_incoming.push_back(fd);
            fd = -1;
        }
    }
    if (fd >= 0)
        ::close(fd);
    else
        Wake();
}

// The first answer of a status gets a line, and so does the next one at least REFUSAL_LOG_MS after
// it. Those between are only counted and do not push the next turn back. The wake lets Run move
// the count to the tallies and set its timeout for reporting it.
bool HeadGate::TakeLogTurn(int status)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = Clock::now();
        const auto turn = m_logTurns.find(status);
        if (turn == m_logTurns.end() || now >= turn->second + std::chrono::milliseconds(weblimits::REFUSAL_LOG_MS)) {
            m_logTurns[status] = now;
            return true;
        }
        ++m_counted[status];
    }
    Wake();
    return false;
}

// The caller holds m_mutex for m_counted. The tallies have no lock: the gate's thread uses them,
// and Stop only after joining it.
void HeadGate::TakeCounted()
{
    for (const auto& [status, count] : m_counted)
        m_tallies[status].unreported += count;
    m_counted.clear();
}

void HeadGate::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the wake, so that the thread finds it when it comes round. From here on Admit
        // closes what it is given, so nothing can join m_incoming after it is emptied below.
        m_stopping = true;
    }
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_incoming)
            ::close(fd);
        m_incoming.clear();
        // What was counted since the thread ended (a second Stop after the
        // answers in hand are done takes theirs).
        TakeCounted();
    }
    ReportRefusals(true);
}

void HeadGate::Wake()
{
    // The eventfd adds up what is written, so several wakes before one read count as one. A write
    // that fails because the counter is full loses nothing, as the descriptor is readable already.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
}

void HeadGate::Run()
{
    std::vector<pollfd> polled;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                break;
            // Set once, when the connection is taken in; bytes that arrive do not extend it, so a
            // head sent slowly has no more time than any other.
            const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(weblimits::HEAD_DEADLINE_MS);
            for (int fd : m_incoming)
                m_waiting.push_back(Connection { fd, PeerAddress(fd), {}, deadline, false, 0 });
            m_incoming.clear();
            while (m_waiting.size() > weblimits::MAX_WAITING_HEADS)
                Evict();
            TakeCounted();
        }

        ReportRefusals(false);
        // Slot 0 is the wake descriptor and the waiting connections follow in list order. The loop
        // after the poll relies on this, so nothing may be added to or removed from m_waiting in
        // between.
        polled.assign(1, pollfd { m_wake, POLLIN, 0 });
        Clock::time_point next = Clock::now() + std::chrono::milliseconds(weblimits::HEAD_DEADLINE_MS);
        for (const Connection& c : m_waiting) {
            polled.push_back(pollfd { c.fd, POLLIN, 0 });
            next = std::min(next, c.deadline);
        }
        // A count not yet reported also shortens the sleep, so it is reported when its interval
        // ends even if no connection stirs.
        for (const auto& [status, tally] : m_tallies) {
            if (tally.unreported)
                next = std::min(next, tally.reported + std::chrono::milliseconds(weblimits::REFUSAL_LOG_MS));
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // The cast cuts off part milliseconds, so one is added: with 0.4 ms left the wait is 1,
        // not 0, which would spin until the deadline.
        if (::poll(polled.data(), polled.size(), int(std::max<long long>(wait, 0) + 1)) < 0 && errno != EINTR)
            break;
        if (polled[0].revents) {
            // Reading sets the counter back to zero; otherwise every later poll would return at
            // once. An Admit after this read makes it readable again, so its connection is not
            // missed.
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof count);
        }

        const Clock::time_point now = Clock::now();
        std::size_t i = 1;
        // `i` moves on for each connection, erased or kept, because `polled` still has the order
        // from before the erasures.
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++i) {
            Connection& c = *it;
            bool keep = true;
            if (polled[i].revents) {
                if (c.draining)
                    Drain(c);
                else
                    keep = ReadHead(c);
            }
            // Looked at after reading, so a head completed in this same round is still accepted at
            // its deadline.
            if (keep && c.fd >= 0 && now >= c.deadline) {
                if (c.draining) {
                    ::close(c.fd);
                    c.fd = -1;
                } else {
                    Refuse(c, weblimits::STATUS_REQUEST_TIMEOUT);
                }
            }
            if (!keep || c.fd < 0)
                it = m_waiting.erase(it);
            else
                ++it;
        }
    }
    for (const Connection& c : m_waiting)
        ::close(c.fd);
    m_waiting.clear();
    ReportRefusals(true);
}

// Makes room by closing the oldest connection of the address that holds the most, without an
// answer or a tally. On a tie the address that reached the count first loses: with A, B, B, A
// waiting, B gets to two first and its older connection goes. Connections being drained count too.
void HeadGate::Evict()
{
    std::map<std::string, std::size_t> held;
    std::size_t most = 0;
    const std::string* greediest = nullptr;
    for (const Connection& c : m_waiting) {
        const std::size_t n = ++held[c.address];
        if (n > most) {
            most = n;
            greediest = &c.address;
        }
    }
    if (!greediest)
        return;
    const std::string address = *greediest;
    const auto oldest = std::find_if(
        m_waiting.begin(), m_waiting.end(), [&address](const Connection& c) { return c.address == address; });
    ::close(oldest->fd);
    m_waiting.erase(oldest);
}

// Returns false when the connection has left the gate, closed or handed over. A refused one
// returns true, since it stays in the list to be drained.
bool HeadGate::ReadHead(Connection& c)
{
    char buffer[READ_CHUNK];
    // One byte beyond the limit tells a head that is too long.
    const std::size_t room = weblimits::MAX_HEAD_BYTES + 1 - c.head.size();
    // A head still being collected is never over the limit, so `room` is at least 1 and a result
    // of 0 can only mean that the peer closed.
    const ssize_t n = ::recv(c.fd, buffer, std::min(room, sizeof buffer), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (n <= 0) {
        ::close(c.fd);
        c.fd = -1;
        return false;
    }
    // Goes back three bytes to find an end split between two reads: with 50 bytes held, the last
    // three being CR LF CR, the search starts at 47 and a single LF completes it.
    const std::size_t from = c.head.size() < HEAD_END.size() ? 0 : c.head.size() - (HEAD_END.size() - 1);
    // A CR last in what came before is decided by what comes now.
    const std::size_t unchecked = c.head.empty() ? 0 : c.head.size() - 1;
    c.head.append(buffer, std::size_t(n));
    const std::size_t end = c.head.find(HEAD_END, from);
    const std::size_t headBytes = end == std::string::npos ? c.head.size() : end + HEAD_END.size();
    // Lines of the head; the empty line that ends it does not count.
    const auto lines = std::count(c.head.begin(), c.head.begin() + std::ptrdiff_t(headBytes), '\n')
        - (end == std::string::npos ? 0 : 1);
    // Checked on unfinished heads too, so one that is too long is refused without waiting for its
    // end.
    if (headBytes > weblimits::MAX_HEAD_BYTES || lines > weblimits::MAX_HEAD_LINES) {
        Refuse(c, weblimits::STATUS_HEAD_TOO_LARGE);
        return true;
    }
    // Must come before the header lines are looked at: they are split at CR LF only, so a lone LF
    // would hide a second line inside the text of the first.
    if (HasBareLineBreak(c.head, unchecked, headBytes)) {
        Refuse(c, weblimits::STATUS_BAD_REQUEST);
        return true;
    }
    if (end == std::string::npos)
        return true;
    // Whatever came after the head (a body) is neither read on nor passed.
    c.head.resize(headBytes);
    const int verdict = Verdict(c.head);
    if (verdict != 0) {
        Refuse(c, verdict);
        return true;
    }
    // On true the descriptor belongs to the receiver, which may have closed it already, so it must
    // not be touched here again. On false it is still ours to answer.
    if (!m_ready(c.fd, WithoutRanges(c.head))) {
        Refuse(c, weblimits::STATUS_BUSY);
        return true;
    }
    c.fd = -1;
    return false;
}

// Reads and drops what a refused peer still sends, because closing a TCP socket with unread data
// can reset the connection and lose the answer. It ends when the peer closes, on an error, past
// DRAIN_BYTES, or at the deadline Run checks.
void HeadGate::Drain(Connection& c)
{
    char buffer[READ_CHUNK];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    c.drained += n > 0 ? std::size_t(n) : 0;
    if (n <= 0 || c.drained > weblimits::DRAIN_BYTES) {
        ::close(c.fd);
        c.fd = -1;
    }
}

void HeadGate::Refuse(Connection& c, int status)
{
    const std::string answer = EmptyAnswer(status);
    [[maybe_unused]] const ssize_t n = ::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c.fd, SHUT_WR);
    // Swapping with an empty string gives the memory back while the connection drains; clear()
    // would usually keep it.
    std::string().swap(c.head);
    c.draining = true;
    c.deadline = Clock::now() + std::chrono::milliseconds(weblimits::DRAIN_MS);
    ++m_tallies[status].unreported;
    ReportRefusals(false);
}

// Calls the callback once per status with the count since its last report, leaving out those
// reported less than REFUSAL_LOG_MS ago unless `all` is set. The callback runs without m_mutex
// held, on the gate's thread or on the one that calls Stop.
void HeadGate::ReportRefusals(bool all)
{
    const Clock::time_point now = Clock::now();
    for (auto& [status, tally] : m_tallies) {
        if (!tally.unreported
            || (!all && now < tally.reported + std::chrono::milliseconds(weblimits::REFUSAL_LOG_MS)))
            continue;
        if (m_refused)
            m_refused(status, tally.unreported);
        tally.unreported = 0;
        tally.reported = now;
    }
}

std::string HeadGate::WithoutRanges(const std::string& head)
{
    const std::size_t end = head.find(HEAD_END);
    const std::size_t firstEnd = head.find(LINE_END);
    if (end == std::string::npos || firstEnd == end)
        return head;
    std::string out = head.substr(0, firstEnd + LINE_END.size());
    ForEachHeaderLine(head, [&out](const std::string& line, const std::string& name, const std::string&) {
        if (name != "range" && name != "if-range")
            out += line + LINE_END;
    });
    // Every kept line brought its own CR LF, so only the blank line, which starts two bytes after
    // `end`, is still to be added.
    return out + head.substr(end + LINE_END.size());
}

// Returns 0 for a head that may pass, else the status to refuse it with. Of several faults the
// highest status wins, so the order of the header lines does not matter.
int HeadGate::Verdict(const std::string& head)
{
    const std::string method = head.substr(0, std::min(head.find(' '), head.find(LINE_END)));
    if (method != "GET" && method != "HEAD")
        return weblimits::STATUS_METHOD_NOT_ALLOWED;
    int verdict = 0;
    ForEachHeaderLine(head, [&verdict](const std::string&, const std::string& name, const std::string& value) {
        if (name == "transfer-encoding") {
            verdict = std::max(verdict, weblimits::STATUS_NOT_IMPLEMENTED);
        } else if (name == "content-length") {
            // Only a length of nothing is a request without a body.
            const bool number = !value.empty()
                && std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
            // Judged by its digits without converting, so no length can overflow: "000" passes,
            // "5" is a body, and "+0" or an empty value is a bad request.
            const bool zero = number && value.find_first_not_of('0') == std::string::npos;
            if (!number)
                verdict = std::max(verdict, weblimits::STATUS_BAD_REQUEST);
            else if (!zero)
                verdict = std::max(verdict, weblimits::STATUS_BODY_TOO_LARGE);
        }
    });
    return verdict;
}

// A CR that is the last byte so far is not judged, since its LF may come with the next read;
// ReadHead therefore starts the next check at that byte.
bool HeadGate::HasBareLineBreak(const std::string& text, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < std::min(to, text.size()); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] != '\n')
            return true;
    }
    return false;
}

std::string HeadGate::EmptyAnswer(int status)
{
    // HTTP requires an Allow line in an answer that refuses the method.
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status)
        + (status == weblimits::STATUS_METHOD_NOT_ALLOWED ? "\r\nAllow: GET, HEAD" : "")
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}
