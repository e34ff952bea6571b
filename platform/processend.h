// TerminateProcess for the process behind a window found by title: it is
// first asked to quit (WM_QUIT on the window bus), and killed only when it
// is still there after a bounded wait. Both waits are bounded, so a process
// that cannot be ended never holds its caller. Blocks the calling thread.
#pragma once

#include <QString>

namespace platform {

struct EndProcessResult
{
    enum class How {
        NotRunning, // no window of that title
        Quit,       // it went away when asked
        Killed,     // it went away after SIGKILL
        Failed,     // it is still there
    };
    How how = How::NotRunning;
    qint64 pid = 0;  // the process found, 0 when unknown
    int error = 0;   // errno of a kill that failed
};

EndProcessResult EndWindowProcess(const QString& title, int quitWaitMs, int killWaitMs);

} // namespace platform
