// What the oxu-web tests and benchmark share: requests on connections of
// their own, the program as a process with its log, and attackers that
// send a head's start and then a piece again and again.
#pragma once

#include "tests/service/servicetestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace webtest {

using namespace servicetest;

inline const char kAddress[] = "127.0.0.137";
inline const std::string kNormal = "GET /media/default.swf HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// A connection to the program, from the address `from` when given.
inline int Connect(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && from) {
        sockaddr_in own {};
        own.sin_family = AF_INET;
        inet_pton(AF_INET, from, &own.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
            ::close(fd);
            return -1;
        }
    }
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

inline bool SendAll(int fd, const std::string& bytes)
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
inline std::string ReadAll(int fd, int ms)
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
inline Exchange Ask(int port, const std::string& request, int ms = 10000)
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

inline int Status(const std::string& answer)
{
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// A Range value's parts, 1700 of them in about 8 KB.
inline std::string ManyRangeParts()
{
    std::string parts;
    for (int i = 0; i < 1700; ++i)
        parts += (i ? "," : "") + std::to_string(i % 10) + "-" + std::to_string(i % 10);
    return parts;
}

struct RefusalLog
{
    int lines = 0;
    long long count = 0;
};

// The program's log lines for refusals of `status` ("STATUS - N times"),
// and the refusals they count.
inline RefusalLog RefusalLines(const QByteArray& log, int status)
{
    RefusalLog out;
    const QByteArray start = QByteArray::number(status) + " - ";
    for (const QByteArray& line : log.split('\n')) {
        if (!line.startsWith(start) || !line.endsWith(" times"))
            continue;
        ++out.lines;
        out.count += line.mid(start.size(), line.size() - start.size() - 6).toLongLong();
    }
    return out;
}

class WebProgram
{
public:
    // The oxu-web of `programDir` (the tests' program folder when empty).
    bool Start(int port, const QString& programDir = QString())
    {
        EnsureApp();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start((programDir.isEmpty() ? ProgramDir() : programDir) + QStringLiteral("/oxu-web"),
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
    long RssKb() const { return ProcessRssKb(m_process.processId()); }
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

struct AttackPlan
{
    std::string head;
    std::string piece;
    // The piece as fast as it goes (0), or every this long.
    int everyMs = 0;
    // A pause before an ended attacker comes again.
    int pauseMs = 0;
    // What the program should end the connection with.
    int refusal = 0;
};

struct AttackTally
{
    std::atomic<int> cut { 0 };
    std::atomic<int> refused { 0 };
};

// One attacker until `stop`: counts the connections the program ended and
// those of them it told `plan.refusal`.
inline void Attack(int port, const AttackPlan& plan, const std::atomic<bool>& stop, AttackTally& tally)
{
    // A connection ended by the program is replaced by a new one.
    while (!stop) {
        const int fd = Connect(port);
        if (fd < 0 || !SendAll(fd, plan.head)) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        bool ended = false;
        while (!stop && !ended) {
            if (plan.everyMs > 0) {
                ended = !SendAll(fd, plan.piece);
                for (int k = 0; k < plan.everyMs / 100 && !stop && !ended; ++k) {
                    pollfd p { fd, POLLIN, 0 };
                    ended = ::poll(&p, 1, 100) > 0;
                }
            } else {
                pollfd p { fd, POLLOUT | POLLIN, 0 };
                if (::poll(&p, 1, 100) > 0) {
                    if (p.revents & (POLLIN | POLLHUP | POLLERR))
                        ended = true;
                    else
                        ended = ::send(fd, plan.piece.data(), plan.piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0
                            && errno != EAGAIN;
                }
            }
        }
        if (ended) {
            ++tally.cut;
            if (Status(ReadAll(fd, 1000)) == plan.refusal)
                ++tally.refused;
        }
        ::close(fd);
        for (int k = 0; k < plan.pauseMs / 10 && !stop; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace webtest
