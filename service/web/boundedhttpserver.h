// cpp-httplib's server with a bounded front: every accepted connection goes
// to a HeadGate first and reaches the library's request handling only with a
// whole head of bounded size, on one of a few workers of our own and against
// a deadline; one request per connection, without a body. The library's own
// head reading keeps every header line and waits on each line for the read
// timeout, its body reading holds a worker and memory as long as the peer
// sends, and it serves multipart ranges; none of that is reached. A stop
// asked for at any time, before the server listens included, ends it.
#pragma once

#include "service/web/headgate.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class BoundedHttpServer : public httplib::Server
{
public:
    BoundedHttpServer();
    ~BoundedHttpServer() override;

    // Binds the listening socket (IPv4 text address) with a backlog of
    // weblimits' size; false when the port cannot be had.
    bool Bind(const std::string& address, int port);
    // Serves until RequestStop; false when it could not serve.
    bool Serve();
    // Ends Serve, also when it has not started yet (any thread).
    void RequestStop();
    // Called with the status of the connections the front answered itself
    // and how many, as HeadGate::Refused.
    void SetRefusalLogger(HeadGate::Refused log) { m_refusalLog = std::move(log); }
    // For the request logger: whether an answer of `status` may have a line
    // of its own now (see HeadGate::TakeLogTurn); when not, it is counted
    // in the refusal log.
    bool TakeLogTurn(int status) { return m_gate.TakeLogTurn(status); }

private:
    bool process_and_close_socket(socket_t sock) override;
    bool OnHead(int fd, std::string head);
    void Work();
    void Answer(int fd, std::string head);
    void StopFront();

    HeadGate::Refused m_refusalLog;
    HeadGate m_gate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<int, std::string>> m_ready;
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
