/*
 * Carries SIGTERM and SIGINT out of the signal handler through a non-blocking pipe: OnSignal
 * writes the signal number, the notifier sees the read end become readable, and OnReadable emits
 * the number from the event loop. The pipe is shared by the process, so Install on a second watch
 * fails while the first holds it.
 */
#include "client/shell/terminationwatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
// One watch per process; -1 while none is installed.
int g_pipe[2] = {-1, -1};

void OnSignal(int sig)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    if (g_pipe[1] >= 0)
        (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationWatch::TerminationWatch(QObject* parent)
    : QObject(parent)
{
}

TerminationWatch::~TerminationWatch()
{
    if (!m_notifier)
        return;
    // Done first, so a later signal takes its default action and does not write to a closed pipe.
    for (int sig : kSignals)
        std::signal(sig, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TerminationWatch::Install()
{
    if (m_notifier)
        return true;
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
    m_notifier = new QSocketNotifier(qintptr(g_pipe[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationWatch::OnReadable);
    return true;
}

void TerminationWatch::OnReadable()
{
    unsigned char byte = 0;
    int last = 0;
    // Empties the pipe, so several signals become one request: bytes 15 then 2 emit only 2.
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last)
        emit signal_TerminationRequested(last);
}
