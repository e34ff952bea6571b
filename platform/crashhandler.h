// The crash handler of the client (in place of the system's unhandled
// exception filter): on SIGSEGV, SIGBUS, SIGFPE, SIGILL or SIGABRT it writes a
// report with the signal and a backtrace into "<program folder>/dump/",
// starts the crash reporter "Fellwick" from the program folder (with the
// report's file name as its one argument) and lets the signal end the process
// as it would have without the handler.
//
// Everything the handler does at crash time is async-signal-safe: paths and
// buffers are prepared by Install, the report is written with write(2) only,
// and the reporter is started with a fork that runs no fork handlers.
#pragma once

#include <string>

namespace platform {

class CrashHandler
{
public:
    // The folder and file names the handler and the reporter share.
    static constexpr const char* kDumpFolder = "dump";
    static constexpr const char* kReporterProgram = "Fellwick";

    // Installs the handler for the process; a later call replaces the program
    // folder. Returns false when a signal action could not be set.
    static bool Install(const std::string& programDir);

    // Puts the default actions back (tests).
    static void Uninstall();
};

} // namespace platform
