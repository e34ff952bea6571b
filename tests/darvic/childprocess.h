// A child program for the IP-call module's tests, started with posix_spawn
// and read line by line from its standard output; its standard input stays
// open (a pipe) until CloseInput or the end of the object.
//
// Not QProcess: Qt starts children with a vfork-style clone whose child runs
// on the caller's ThreadSanitizer state and leaves that thread ignoring its
// own locks from then on, so a ThreadSanitizer run of the tests would report
// every lock the main thread takes as missing. posix_spawn leaves it intact.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace darvictest {

class ChildProcess
{
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (Running()) {
            Signal(SIGTERM);
            if (!WaitForFinished(10000)) {
                Signal(SIGKILL);
                WaitForFinished(5000);
            }
        }
        if (m_out >= 0)
            ::close(m_out);
        CloseInput();
    }
    // The child's standard input is a pipe open until this (or the end of
    // this object): a child that waits for its input to close ends then.
    void CloseInput()
    {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    // Starts the program; its standard output comes to ReadLine, its
    // standard error goes where the test's goes.
    bool Start(const QString& program, const QStringList& args)
    {
        if (m_pid > 0)
            return false;
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        int inputFds[2];
        if (::pipe2(inputFds, O_CLOEXEC) != 0) {
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, inputFds[0], STDIN_FILENO);
        std::vector<std::string> words { program.toStdString() };
        for (const QString& a : args)
            words.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        ::close(inputFds[0]);
        if (rc != 0) {
            m_pid = -1;
            ::close(pipeFds[0]);
            ::close(inputFds[1]);
            return false;
        }
        m_out = pipeFds[0];
        m_in = inputFds[1];
        return true;
    }

    // One line of the child's output without its line end; empty when none
    // came within the time or the child closed its output first.
    QByteArray ReadLine(int limitMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const int end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (m_out < 0 || left <= 0)
                return {};
            // The caller's events go on while it waits, as in any wait of the tests.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            pollfd p { m_out, POLLIN, 0 };
            const int ready = ::poll(&p, 1, int(std::min<long long>(left, 20)));
            if ((ready < 0 && errno == EINTR) || ready == 0)
                continue;
            if (ready < 0)
                return {};
            char chunk[512];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ::close(m_out);
                m_out = -1;
                continue;
            }
            m_buffer.append(chunk, int(n));
        }
    }

    bool Running()
    {
        if (m_pid <= 0)
            return false;
        Reap(WNOHANG);
        return m_pid > 0;
    }
    void Signal(int sig)
    {
        if (m_pid > 0)
            ::kill(m_pid, sig);
    }
    void Kill() { Signal(SIGKILL); }
    // True once the child has ended (within the time).
    bool WaitForFinished(int limitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (Running()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            ::usleep(10000);
        }
        return true;
    }
    // The exit code once ended; -1 while running or after a signal.
    int ExitCode() const { return m_exitCode; }

    // Runs the program to its end: its exit code, -1 when it could not be
    // started, ended by a signal or outlasted the time.
    static int Execute(const QString& program, const QStringList& args, int limitMs = 30000)
    {
        ChildProcess p;
        if (!p.Start(program, args))
            return -1;
        // Its output is read and dropped, so that it never blocks on a full pipe.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (p.Running() && std::chrono::steady_clock::now() < deadline)
            p.ReadLine(50);
        if (!p.WaitForFinished(0))
            return -1;
        return p.ExitCode();
    }

private:
    void Reap(int options)
    {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, options);
        if (r == m_pid || (r < 0 && errno == ECHILD)) {
            m_exitCode = (r == m_pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_in = -1;
    int m_exitCode = -1;
    QByteArray m_buffer;
};

} // namespace darvictest
