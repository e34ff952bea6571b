/*
 * Builds one complete log line in memory, with time, escaped text and thread id, and then opens
 * the file, appends the line and closes it again. No descriptor or lock is kept between calls, and
 * a failure is not reported to the caller.
 */
#include "platform/programlog.h"

#include "platform/programdir.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

void AppendProgramLog(const std::string& text, const std::string& path)
{
    const std::string file = path.empty() ? ProgramDir() + "/debuginfo/CommonLog.log" : path;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part below a full second: 1700000000123 ms since the epoch gives 123.
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local {};
    // localtime_r fills the caller's own buffer, where localtime would share one between threads.
    localtime_r(&seconds, &local);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "time:%02d:%02d:%02d.%03d,msg:", local.tm_hour, local.tm_min, local.tm_sec, ms);
    std::string line = stamp;
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    line += "(" + std::to_string(int(gettid())) + ")\n";

    // O_APPEND and one write: lines of several threads and processes never
    // interleave.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Gives up on an error such as a full disk; a write of 0 bytes also ends the loop, which
        // could otherwise spin.
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
}

} // namespace platform
