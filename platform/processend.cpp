/*
 * Ends the process that owns a window title in two steps, a posted quit message and then SIGKILL,
 * polling the window bus after each to see whether the title has gone. Success is judged by the
 * title no longer answering, not by the process itself.
 */
#include "platform/processend.h"
#include "platform/windowbus.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kPollMs = 50;

bool WaitUntilGone(const QString& title, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (!FindWindowByTitle(title))
            return true;
        // Checked after the look, so a wait of 0 still looks once.
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
}

} // namespace

EndProcessResult EndWindowProcess(const QString& title, int quitWaitMs, int killWaitMs)
{
    using How = EndProcessResult::How;
    EndProcessResult result;
    if (!FindWindowByTitle(title))
        return result;
    // Asked before the window is told to go: afterwards it may be gone.
    result.pid = WindowProcessId(title);
    PostWindowMessage(title, WM_QUIT_MSG, 0, 0);
    if (WaitUntilGone(title, quitWaitMs)) {
        result.how = How::Quit;
        return result;
    }
    // kill with pid 0 would signal the caller's whole process group, and its own pid would end the
    // caller, so neither gets that far.
    if (result.pid <= 0 || result.pid == qint64(getpid())) {
        result.how = How::Failed;
        result.error = ESRCH;
        return result;
    }
    if (kill(pid_t(result.pid), SIGKILL) != 0) {
        result.error = errno;
        result.how = How::Failed;
        return result;
    }
    // Failed with error still 0 means the signal was sent but the title outlived the wait.
    result.how = WaitUntilGone(title, killWaitMs) ? How::Killed : How::Failed;
    return result;
}

} // namespace platform
