// oxu-web under hostile requests: heads that never end, heads sent a line
// at a time, a Range of many parts, paths that would forge log lines, and a
// stop asked for before the server listens. Normal requests go on being
// answered within a second and the program's memory stays bounded.
#include "service/web/boundedhttpserver.h"
#include "service/web/weblimits.h"
#include "service/web/webstandin.h"
#include "tests/service/servicetestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace servicetest;

namespace {

const char kAddress[] = "127.0.0.137";
// Each test its own port: the suite's tests may run side by side.
constexpr int kAnswerWithinMs = 1000;
constexpr long kMemoryBoundKb = 128 * 1024;
const std::string kNormal = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

int Connect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, kAddress, &peer.sin_addr);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

// What arrives until the peer closes or `ms` pass.
std::string ReadAll(int fd, int ms)
{
    std::string out;
    QElapsedTimer clock;
    clock.start();
    char buffer[4096];
    while (clock.elapsed() < ms) {
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, int(ms - clock.elapsed())) <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        out.append(buffer, size_t(n));
    }
    return out;
}

struct Exchange
{
    std::string answer;
    qint64 ms = -1;
};

// One request on a connection of its own, its whole answer, and how long
// that took.
Exchange Ask(int port, const std::string& request, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    Exchange out;
    const int fd = Connect(port);
    if (fd < 0)
        return out;
    if (SendAll(fd, request))
        out.answer = ReadAll(fd, ms);
    ::close(fd);
    out.ms = clock.elapsed();
    return out;
}

int Status(const std::string& answer)
{
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

class WebProgram
{
public:
    bool Start(int port)
    {
        EnsureApp();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(ProgramDir() + QStringLiteral("/oxu-web"),
            { QStringLiteral("--listen"), QLatin1String(kAddress), QStringLiteral("--port"), QString::number(port) });
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains("listening") && m_process.state() == QProcess::Running && clock.elapsed() < 10000) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAll();
        }
        return m_output.contains("listening");
    }
    // Takes what the program wrote so far: its log lines (one per refusal)
    // must never wait on a full pipe while the test measures it.
    void Pump()
    {
        m_process.waitForReadyRead(0);
        m_output += m_process.readAll();
    }
    long RssKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(m_process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
        return -1;
    }
    // Ends it with SIGTERM; its whole output.
    QByteArray Stop()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(5000);
        m_output += m_process.readAll();
        return m_output;
    }
    bool EndedCleanly() const { return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0; }
    ~WebProgram()
    {
        if (m_process.state() != QProcess::NotRunning)
            Stop();
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Header lines without end on `connections` connections, or one header line
// every two seconds on each: while they go on, normal requests are answered
// within a second, the program's memory stays bounded, and the attackers'
// connections are ended (431 for a head too big, 408 for one too slow).
TEST(WebHostile, FloodsAndSlowSendersLeaveRoomForRequests)
{
    struct Case
    {
        const char* name;
        int port;
        int connections;
        bool slow;
        int windowMs;
        int refusal;
    };
    const Case cases[] = {
        { "endless 8 KB header lines", 18090, 4, false, 3000, weblimits::STATUS_HEAD_TOO_LARGE },
        // More slow connections than the library has workers on any machine
        // this runs on.
        { "a header line every 2 s", 18091, 40, true, weblimits::HEAD_DEADLINE_MS + 1500,
            weblimits::STATUS_REQUEST_TIMEOUT },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebProgram web;
        ASSERT_TRUE(web.Start(c.port));
        std::atomic<bool> stop { false };
        std::atomic<int> refused { 0 }, cut { 0 };
        std::vector<std::thread> attackers;
        for (int i = 0; i < c.connections; ++i) {
            attackers.emplace_back([&, i] {
                const std::string line = "X-Filler-" + std::to_string(i) + ": " + std::string(8000, 'a') + "\r\n";
                // A connection ended by the program is replaced by a new one.
                while (!stop) {
                    const int fd = Connect(c.port);
                    if (fd < 0 || !SendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n")) {
                        if (fd >= 0)
                            ::close(fd);
                        return;
                    }
                    bool ended = false;
                    while (!stop && !ended) {
                        if (c.slow) {
                            ended = !SendAll(fd, "X-Slow: " + std::to_string(i) + "\r\n");
                            for (int k = 0; k < 20 && !stop && !ended; ++k) {
                                pollfd p { fd, POLLIN, 0 };
                                ended = ::poll(&p, 1, 100) > 0;
                            }
                        } else {
                            pollfd p { fd, POLLOUT | POLLIN, 0 };
                            if (::poll(&p, 1, 100) > 0) {
                                if (p.revents & (POLLIN | POLLHUP | POLLERR))
                                    ended = true;
                                else
                                    ended = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                                        && errno != EAGAIN;
                            }
                        }
                    }
                    if (ended) {
                        ++cut;
                        if (Status(ReadAll(fd, 1000)) == c.refusal)
                            ++refused;
                    }
                    ::close(fd);
                }
            });
        }
        QElapsedTimer clock;
        clock.start();
        qint64 slowest = 0;
        long rss = 0;
        int answered = 0, asked = 0;
        while (clock.elapsed() < c.windowMs) {
            const Exchange e = Ask(c.port, kNormal, 5000);
            ++asked;
            if (Status(e.answer) == 200)
                ++answered;
            slowest = std::max(slowest, e.ms);
            rss = std::max(rss, web.RssKb());
            web.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        stop = true;
        for (std::thread& t : attackers)
            t.join();
        EXPECT_EQ(answered, asked);
        EXPECT_LE(slowest, kAnswerWithinMs);
        EXPECT_GT(rss, 0);
        EXPECT_LE(rss, kMemoryBoundKb);
        // Every attacker was ended by the program, and told why.
        EXPECT_GE(cut.load(), c.connections);
        EXPECT_EQ(refused.load(), cut.load());
        web.Stop();
        EXPECT_TRUE(web.EndedCleanly());
    }
}

// A head is held to its lines and bytes; within them it is answered.
TEST(WebHostile, HeadBeyondItsLimitsIsAnswered431)
{
    struct Case
    {
        const char* name;
        int lines;
        int lineBytes;
        int status;
    };
    const Case cases[] = {
        { "many short lines", weblimits::MAX_HEAD_LINES + 20, 20, weblimits::STATUS_HEAD_TOO_LARGE },
        { "few long lines", 3, 7000, weblimits::STATUS_HEAD_TOO_LARGE },
        { "within the limits", weblimits::MAX_HEAD_LINES - 10, 100, 200 },
    };
    WebProgram web;
    ASSERT_TRUE(web.Start(18092));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string request = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < c.lines; ++i)
            request += "X-Line-" + std::to_string(i) + ": " + std::string(size_t(c.lineBytes), 'b') + "\r\n";
        request += "\r\n";
        EXPECT_EQ(Status(Ask(18092, request).answer), c.status);
    }
    web.Stop();
}

// Ranges are not served: any Range, of one part or thousands, gets the
// whole answer, no bigger than without it.
TEST(WebHostile, RangesAreAnsweredWithTheWholeAnswer)
{
    WebProgram web;
    ASSERT_TRUE(web.Start(18093));
    const Exchange plain = Ask(18093, kNormal);
    ASSERT_EQ(Status(plain.answer), 200);
    std::string parts;
    for (int i = 0; i < 1700; ++i)
        parts += (i ? "," : "") + std::to_string(i % 10) + "-" + std::to_string(i % 10);
    for (const std::string& range : { std::string("bytes=0-9"), "bytes=" + parts }) {
        SCOPED_TRACE(range.substr(0, 40));
        for (const char* name : { "Range", "range" }) {
            const Exchange e = Ask(18093,
                "GET /media/default.swf HTTP/1.1\r\nHost: x\r\n" + std::string(name) + ": " + range
                    + "\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(Status(e.answer), 200);
            EXPECT_LE(e.answer.size(), plain.answer.size() + 64);
        }
    }
    web.Stop();
}

// A decoded path cannot start a log line of its own nor put controls into
// the log.
TEST(WebHostile, LogShowsPathsEscaped)
{
    WebProgram web;
    ASSERT_TRUE(web.Start(18094));
    const Exchange e = Ask(18094, "GET /x%0a200%20GET%20/forged%1b[2J%5c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(e.answer), 404);
    const QByteArray log = web.Stop();
    EXPECT_TRUE(log.contains("404 GET /x\\x0a200 GET /forged\\x1b[2J\\\\\n")) << log.toStdString();
    EXPECT_FALSE(log.contains('\x1b'));
    EXPECT_FALSE(log.contains("\n200 GET /forged"));
    EXPECT_EQ(WebStandIn::LogText("a\tb\xc2\x9b\x7f\\"), "a\\x09b\\xc2\\x9b\\x7f\\\\");
}

// A stop asked for after the port is bound and before the server listens
// (a signal that early) ends the serving at once.
TEST(WebHostile, StopBeforeListeningIsKept)
{
    BoundedHttpServer server;
    ASSERT_TRUE(server.Bind(kAddress, 18095));
    server.RequestStop();
    auto served = std::async(std::launch::async, [&] { return server.Serve(); });
    const bool ended = served.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended)
        server.stop(); // listening by now: lets the test end
    EXPECT_TRUE(ended);
    served.get();
}

} // namespace
