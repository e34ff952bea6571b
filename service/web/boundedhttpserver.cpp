#include "service/web/boundedhttpserver.h"

#include "service/web/weblimits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// The connection as the library's request handling reads and writes it:
// the head the gate collected first, then the socket, all against one
// deadline.
class GatedStream : public httplib::Stream
{
public:
    GatedStream(int fd, std::string head)
        : m_fd(fd)
        , m_head(std::move(head))
        , m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(weblimits::ANSWER_DEADLINE_MS))
    {
    }

    bool is_readable() const override { return m_at < m_head.size() || Ready(POLLIN); }
    bool is_writable() const override { return Ready(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_at < m_head.size()) {
            const size_t n = std::min(size, m_head.size() - m_at);
            m_head.copy(ptr, n, m_at);
            m_at += n;
            return ssize_t(n);
        }
        if (!Ready(POLLIN))
            return -1;
        return ::recv(m_fd, ptr, size, MSG_DONTWAIT);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!Ready(POLLOUT))
            return -1;
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    bool Ready(short events) const
    {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                m_deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p { m_fd, events, 0 };
            const int n = ::poll(&p, 1, int(left));
            if (n > 0)
                return (p.revents & (events | POLLHUP)) != 0;
            if (n == 0 || errno != EINTR)
                return false;
        }
    }

    void Address(bool peer, std::string& ip, int& port) const
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        const int got = peer ? ::getpeername(m_fd, raw, &length) : ::getsockname(m_fd, raw, &length);
        char text[INET6_ADDRSTRLEN] = {};
        if (got == 0 && address.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
            ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        }
        ip = text;
    }

    int m_fd;
    std::string m_head;
    size_t m_at = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace

BoundedHttpServer::BoundedHttpServer()
    : m_gate([this](int fd, std::string head) { return OnHead(fd, std::move(head)); },
          [this](int status, std::size_t count) {
              if (m_refusalLog)
                  m_refusalLog(status, count);
          })
{
    for (int i = 0; i < weblimits::ANSWER_WORKERS; ++i)
        m_workers.emplace_back([this] { Work(); });
    // The library offers ranges in every HEAD answer; none is served, and a
    // HEAD answer has the GET answer's header lines.
    set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        response.headers.erase("Accept-Ranges");
    });
}

BoundedHttpServer::~BoundedHttpServer() { StopFront(); }

bool BoundedHttpServer::Bind(const std::string& address, int port)
{
    // The library listens with a backlog of its own, far too short for a
    // burst; listening again only sets the new one.
    return bind_to_port(address, port) && ::listen(svr_sock_, weblimits::LISTEN_BACKLOG) == 0;
}

bool BoundedHttpServer::Serve()
{
    const bool served = listen_after_bind();
    StopFront();
    return served;
}

void BoundedHttpServer::RequestStop()
{
    // The library's stop does nothing before it listens; without a listening
    // socket its listen returns at once, so closing it here is never lost.
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock)
{
    m_gate.Admit(sock);
    return true;
}

bool BoundedHttpServer::OnHead(int fd, std::string head)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_ready.size() >= weblimits::MAX_READY_HEADS)
        return false;
    m_ready.emplace_back(fd, std::move(head));
    m_wake.notify_one();
    return true;
}

void BoundedHttpServer::Work()
{
    for (;;) {
        std::pair<int, std::string> next;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_ready.empty(); });
            if (m_ready.empty())
                return;
            next = std::move(m_ready.front());
            m_ready.pop_front();
        }
        Answer(next.first, std::move(next.second));
    }
}

void BoundedHttpServer::Answer(int fd, std::string head)
{
    GatedStream stream(fd, std::move(head));
    bool closed = true;
    // The gate took the Range lines out already; whatever the library made
    // of the head, no part of an answer is served.
    process_request(stream, true, closed, [](httplib::Request& request) {
        request.ranges.clear();
        request.headers.erase("Range");
        request.headers.erase("If-Range");
    });
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

void BoundedHttpServer::StopFront()
{
    m_gate.Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The workers answer what is ready first, each against its deadline.
    for (std::thread& t : m_workers) {
        if (t.joinable())
            t.join();
    }
    // The answers' own counts, now that none is left.
    m_gate.Stop();
}
