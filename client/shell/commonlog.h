// The client's debug log: one time-stamped line per call, appended to a file
// in the folder "debuginfo" beside the executable. The folder is never
// created, so logging is switched on by creating it.
#pragma once

#include "platform/wintypes.h"

#include <QString>

// Lines below this level are dropped.
constexpr int COMMON_LOG_MIN_LEVEL = 100;

// Writes "time:HH:MM:SS.mmm,msg:<formatted text>(<thread id>)" and a line end.
//
// logName: null for "debuginfo/CommonLog.log"; a name with "/" or "\" is a
// full path (backslashes read as "/"); any other name is a file in
// "debuginfo". A path of OXU_MAX_PATH characters or more is not written.
//
// format: wide printf syntax. %s takes a wide (char16_t) text, %S a narrow
// UTF-8 text, %c a wide character, %C a narrow one; %d %i %u %x %X %o take
// int/unsigned; the size prefixes h, l (this platform's long), ll and I64 are
// read as in C. Flags - + space 0 #, width, precision and * are honoured;
// %f %e %g take double, %p a pointer, %% writes "%". An unknown conversion is
// written as it stands and consumes no argument. Pass only literal formats:
// outside text belongs in a %s argument. Line breaks inside the message are
// written as "\n" / "\r" so one call stays one line.
void WriteCommonLog(LPCTSTR logName, int level, LPCTSTR format, ...);

// Sends Qt's messages (qDebug, qInfo, qWarning and Qt's own) to the debug
// log instead of the terminal, which only gets what the user must see:
// critical and fatal messages, which go to both. logPath: a full path for
// the log, empty for "debuginfo/CommonLog.log" (written only when that
// folder exists).
void InstallCommonLogMessageHandler(const QString& logPath = QString());

// Writes the executable's folder, without a trailing separator, into the
// caller's buffer (size in bytes; zero-filled first) and returns the buffer.
// A folder that does not fit with its terminating zero leaves the buffer
// empty rather than naming another folder.
LPTSTR GetModuleDirectory(LPTSTR buffer, DWORD sizeInBytes);
