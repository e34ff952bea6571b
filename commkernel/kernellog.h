// The kernel's debug log writer. Lines go to files in the folder "debuginfo"
// of the program folder; the folder is never created, so logging is switched
// on by creating it. Only levels of 600 and more are written, one line per
// call, ending with the calling thread's id.
#pragma once

#include <string>

namespace commkernel {

constexpr int KERNEL_LOG_MIN_LEVEL = 600;

// Log files of the kernel.
constexpr const char* LOGFILE_FINALERROR = "FinalError.log";
constexpr const char* LOGFILE_P2PABOUT = "P2PAbout.log";
constexpr const char* LOGFILE_BLOCKRECVERROR = "BlockRecvError.log";
constexpr const char* LOGFILE_BLOCKRESENDACTION = "BlockResendAction.log";
constexpr const char* LOGFILE_SENDBLOCKDATA = "SendBlockData.txt";

// Null name: "CommonLog.log"; a name holding "/" or "\" is a full path;
// otherwise a file of that name in "debuginfo".
void WriteCommonLog(const char* logName, int level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Folder of the running program, without a trailing separator.
std::string GetModuleDirectory();

} // namespace commkernel
