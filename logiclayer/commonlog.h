// The logic layer's own debug-line writer. A line goes to
// "debuginfo/CommonLog.log" in the program folder (or to the named file
// there, or to a name holding a slash as it stands) when the level is 100 or
// more and the folder "debuginfo" exists; the writer never creates it.
// Lines read "time:HH:MM:SS.mmm,msg:<text>(<thread id>)".
#pragma once

#include "platform/wintypes.h"

#include <string>

namespace logiclayer {

// printf-style format; "%s" takes UTF-8 text (see Utf8 below).
void WriteCommonLog(LPCTSTR lpszLogName, int nLevel, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// UTF-8 form of a wide text for a "%s" placeholder; null gives "".
std::string Utf8(LPCTSTR lpszText);

} // namespace logiclayer
