// Collects the request heads of many connections on one thread, before any
// worker is given the connection: a head is held to weblimits' bytes and
// lines (431 beyond) and must be whole within its deadline (408 after), so
// neither endless header lines nor slow senders can grow the program or
// hold the threads that answer. A whole head goes to `ready`, with any bytes
// that came after it, Range and If-Range lines taken out (oxu-web serves
// whole answers only).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HeadGate
{
public:
    // Called on the gate's thread; it owns `fd` from then on.
    using Ready = std::function<void(int fd, std::string head)>;
    // A connection the gate answered itself (status), on its thread.
    using Refused = std::function<void(int status)>;

    HeadGate(Ready ready, Refused refused);
    ~HeadGate();
    HeadGate(const HeadGate&) = delete;
    HeadGate& operator=(const HeadGate&) = delete;

    // Takes a connected socket (any thread); the gate owns it from now on.
    void Admit(int fd);
    // Closes every connection still waiting and ends the thread.
    void Stop();

    // The head without the lines that ask for part of an answer.
    static std::string WithoutRanges(const std::string& head);
    // An answer without content, as the gate sends its refusals.
    static std::string EmptyAnswer(int status);

private:
    using Clock = std::chrono::steady_clock;
    struct Connection
    {
        int fd = -1;
        std::string head;
        Clock::time_point deadline;
        bool draining = false;
        std::size_t drained = 0;
    };

    void Run();
    // Reads what has come; false when the connection is done with (handed
    // on, refused or closed).
    bool ReadHead(Connection& c);
    void Drain(Connection& c);
    void Refuse(Connection& c, int status);
    void Wake();

    Ready m_ready;
    Refused m_refused;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<int> m_incoming;
    std::list<Connection> m_waiting; // oldest first; the gate's thread only
    bool m_stopping = false;
    std::thread m_thread;
};
