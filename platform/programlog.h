// The program's debug log, for code without Qt: one line
// "time:HH:MM:SS.mmm,msg:<text>(<thread id>)" appended to
// "<program folder>/debuginfo/CommonLog.log" (or another file of that
// folder). As for the client's own log, the folder is never created: logging
// is switched on by creating it, and a line is dropped without it.
#pragma once

#include <string>

namespace platform {

// `path`: the log file; empty for "<program folder>/debuginfo/CommonLog.log".
// Line breaks in `text` are written as "\n" so that one call stays one line.
// Safe from any thread; the line goes out in one write.
void AppendProgramLog(const std::string& text, const std::string& path = std::string());

} // namespace platform
