/*
 * Builds one log line from the time, the formatted message and the thread id, and appends it to a
 * file opened and closed within the same call. No descriptor or buffer is shared between calls, so
 * no lock is taken. Failures are silent: the caller is not told that a line was dropped.
 */
#include "commkernel/kernellog.h"

#include "platform/programdir.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace commkernel {

std::string GetModuleDirectory()
{
    return platform::ProgramDir();
}

void WriteCommonLog(const char* logName, int level, const char* format, ...)
{
    if (level < KERNEL_LOG_MIN_LEVEL || !format)
        return;

    std::string path;
    if (!logName) {
        path = GetModuleDirectory() + "/debuginfo/CommonLog.log";
    } else if (std::strchr(logName, '/') || std::strchr(logName, '\\')) {
        path = logName;
    } else {
        path = GetModuleDirectory() + "/debuginfo/" + logName;
    }

    // Without the folder open() fails and nothing is written or created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local {};
    localtime_r(&ts.tv_sec, &local);

    std::string line;
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "time:%02d:%02d:%02d.%03d,msg:", local.tm_hour, local.tm_min,
        local.tm_sec, int(ts.tv_nsec / 1000000));
    line += prefix;

    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // This pass only measures. It uses up the list it is given, so it gets the copy and args stays
    // fresh for the second pass.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        // One byte more than n for the terminating null, which the resize then drops.
        std::string msg(size_t(n) + 1, '\0');
        std::vsnprintf(msg.data(), msg.size(), format, args);
        msg.resize(size_t(n));
        line += msg;
    }
    va_end(args);

    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "(TID:%d)\n", int(::syscall(SYS_gettid)));
    line += suffix;

    // One write per line keeps lines of different threads whole.
    const char* p = line.data();
    size_t left = line.size();
    // A short write goes on with the rest; an error ends the loop and loses the remainder.
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w <= 0)
            break;
        p += w;
        left -= size_t(w);
    }
    ::close(fd);
}

} // namespace commkernel
