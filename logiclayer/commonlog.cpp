/*
 * Appends one formatted line to a log file per call, opening and closing the file each time, so no
 * handle is kept between calls.
 */
#include "logiclayer/commonlog.h"

#include "platform/programdir.h"

#include <QString>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace logiclayer {

std::string Utf8(LPCTSTR lpszText)
{
    if (!lpszText)
        return {};
    return QString::fromUtf16(lpszText, qsizetype(platform::WideLength(lpszText))).toUtf8().toStdString();
}

void WriteCommonLog(LPCTSTR lpszLogName, int nLevel, const char* format, ...)
{
    if (nLevel < 100 || !format)
        return;
    std::string path;
    // A null name becomes "" here and so selects the default file.
    const std::string name = Utf8(lpszLogName);
    if (name.empty())
        path = platform::ProgramDir() + "/debuginfo/CommonLog.log";
    else if (name.find_first_of("/\\") != std::string::npos)
        path = name;
    else
        path = platform::ProgramDir() + "/debuginfo/" + name;

    // Append mode creates a missing file but not a missing folder, so without "debuginfo" the open
    // fails and the line is silently dropped.
    FILE* file = std::fopen(path.c_str(), "a");
    if (!file)
        return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two agree: 1234567 ms leaves 567.
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local {};
    localtime_r(&seconds, &local);
    std::fprintf(file, "time:%02d:%02d:%02d.%03d,msg:", local.tm_hour, local.tm_min, local.tm_sec, ms);
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fprintf(file, "(%d)\n", int(gettid()));
    std::fflush(file);
    std::fclose(file);
}

} // namespace logiclayer
