// Collects the request heads of many connections on one thread, before any
// worker is given the connection: a head is held to weblimits' bytes and
// lines (431 beyond) and must be whole within its deadline (408 after), so
// neither endless header lines nor slow senders can grow the program or
// hold the threads that answer. The site has no use for a request body: a
// head that announces one, or a method that takes one, is refused here
// before any of it is read, and so is a head whose lines do not all end in
// CR LF (the library would split them otherwise than the gate). A whole
// head goes to `ready` alone, Range and If-Range lines taken out (oxu-web
// serves whole answers only).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HeadGate
{
public:
    // Called on the gate's thread; when it takes the head (true) it owns
    // `fd` from then on, else the gate answers it 503.
    using Ready = std::function<bool(int fd, std::string head)>;
    // Connections the gate answered itself with `status`, `count` of them
    // since the last call for that status: at most one call a status in
    // weblimits::REFUSAL_LOG_MS (the rest when the gate stops), on its
    // thread.
    using Refused = std::function<void(int status, std::size_t count)>;

    HeadGate(Ready ready, Refused refused);
    ~HeadGate();
    HeadGate(const HeadGate&) = delete;
    HeadGate& operator=(const HeadGate&) = delete;

    // Takes a connected socket (any thread); the gate owns it from now on.
    void Admit(int fd);
    // For answers of `status` made past the gate (any thread): true for the
    // first in each weblimits::REFUSAL_LOG_MS, which may have a log line of
    // its own; the others are counted with the gate's refusals of that
    // status and reach `Refused` with them.
    bool TakeLogTurn(int status);
    // Closes every connection still waiting and ends the thread.
    void Stop();

    // The head without the lines that ask for part of an answer.
    static std::string WithoutRanges(const std::string& head);
    // The status a whole head is refused with, 0 when it may be answered.
    static int Verdict(const std::string& head);
    // Whether text[from, to) has a CR not followed by LF or an LF not after
    // a CR; a CR last in `text` is not decided yet.
    static bool HasBareLineBreak(const std::string& text, std::size_t from, std::size_t to);
    // An answer without content, as the gate sends its refusals.
    static std::string EmptyAnswer(int status);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection
    {
        int fd = -1;
        std::string address; // the peer's
        std::string head;
        Clock::time_point deadline;
        bool draining = false;
        std::size_t drained = 0;
    };

    void Run();
    // Makes room for one: closes the connection that has waited longest of
    // the address that has the most waiting, so that one address's flood
    // ends its own connections, not others'.
    void Evict();
    // Takes the counts of TakeLogTurn into the tallies; under m_mutex.
    void TakeCounted();
    // Reads what has come; false when the connection is done with (handed
    // on, refused or closed).
    bool ReadHead(Connection& c);
    void Drain(Connection& c);
    void Refuse(Connection& c, int status);
    // Logs the refusals counted whose second is over; all with `all`.
    void ReportRefusals(bool all);
    void Wake();

    struct Tally
    {
        std::size_t unreported = 0;
        Clock::time_point reported;
    };

    Ready m_ready;
    Refused m_refused;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<int> m_incoming;
    std::map<int, std::size_t> m_counted;            // by status, from TakeLogTurn
    std::map<int, Clock::time_point> m_logTurns;     // by status, TakeLogTurn's last true
    std::list<Connection> m_waiting; // oldest first; the gate's thread only
    std::map<int, Tally> m_tallies;  // by status; the gate's thread only (or once it ended)
    bool m_stopping = false;
    std::thread m_thread;
};
