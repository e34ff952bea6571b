/*
 * Formats one debug message from Windows-style wide printf arguments and appends it to a log file
 * as a single UTF-8 line. WriteCommonLog checks the level, builds the path and opens the file
 * before it formats anything; FormatWide then walks the format and hands each field to one of the
 * Append helpers. Qt's messages reach the same function through a message handler, so they get the
 * same line layout. The handler's log path is the only mutable state kept between calls, and a
 * mutex guards it. A path that is too long or a file that cannot be opened drops the line without
 * a report.
 */
#include "client/shell/commonlog.h"

#include "platform/programdir.h"

#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The length is explicit because FormatWide passes slices of its format, which have no terminating
// zero where they end.
void AppendWide(std::string& out, const char16_t* text, size_t units)
{
    out += QString::fromUtf16(text, qsizetype(units)).toStdString();
}

// Pads a converted text to the field width; width and precision count
// characters as the wide runtime does (UTF-16 units for wide texts).
void AppendPadded(std::string& out, const std::string& text, size_t units, int width, bool left)
{
    // Comparing before subtracting keeps the unsigned difference from wrapping: width 6 with 2
    // units gives 4 spaces, width 2 with 6 units gives none. The width -1, which stands for "not
    // given", pads nothing either.
    const size_t pad = width > 0 && size_t(width) > units ? size_t(width) - units : 0;
    if (!left)
        out.append(pad, ' ');
    out += text;
    if (left)
        out.append(pad, ' ');
}

// Measures the text in UTF-16 units, cut at the precision, and converts only that part. The unit
// count travels on to AppendPadded because the UTF-8 length would give the wrong padding for
// non-ASCII text. A null text becomes "(null)" and obeys the precision too, so "%.3s" writes
// "(nu".
void AppendWideField(std::string& out, const char16_t* text, int precision, int width, bool left)
{
    static const char16_t nullText[] = u"(null)";
    if (!text)
        text = nullText;
    size_t n = 0;
    while (text[n] && (precision < 0 || n < size_t(precision)))
        ++n;
    std::string utf8;
    AppendWide(utf8, text, n);
    AppendPadded(out, utf8, n, width, left);
}

// Here the precision limits UTF-8 bytes of the input, while the width is compared with the UTF-16
// length after decoding. A two-byte "é" in a field of width 3 therefore gets two spaces, not one.
void AppendNarrowField(std::string& out, const char* text, int precision, int width, bool left)
{
    if (!text)
        text = "(null)";
    size_t n = 0;
    while (text[n] && (precision < 0 || n < size_t(precision)))
        ++n;
    // Width counts characters, not UTF-8 bytes.
    const QString s = QString::fromUtf8(text, qsizetype(n));
    AppendPadded(out, s.toStdString(), size_t(s.size()), width, left);
}

// T must be exactly the type that the length prefix and letter in the conversion name, since
// snprintf reads its argument by them alone. FormatWide keeps the two in step by choosing suffix
// and va_arg type in the same case.
template <typename T>
void AppendNumber(std::string& out, const std::string& conversion, T value)
{
    char buf[512];
    const int n = std::snprintf(buf, sizeof(buf), conversion.c_str(), value);
    // snprintf returns the length it wanted, not the length it wrote, so the count is capped at
    // the 511 characters that fit: "%600d" returns 600 and 511 are appended. A negative result is
    // an error and adds nothing.
    if (n > 0)
        out.append(buf, std::min(size_t(n), sizeof(buf) - 1));
}

// The length prefix of a conversion, which decides the type taken from the argument list. Default
// covers both no prefix and "I32", as an int already has 32 bits here.
enum class Size { Default, Char, Short, Long, LongLong, LongDouble, SizeT, IntMax, PtrDiff, Wide };

// A small wide-printf interpreter: Windows callers pass wide texts to %s,
// which glibc's vswprintf would read as narrow ones.
std::string FormatWide(const char16_t* format, va_list args)
{
    std::string out;
    if (!format)
        return out;
    const char16_t* p = format;
    // Start of the plain text not yet copied. It is flushed when a '%' is met and moved past each
    // finished conversion, so ordinary characters are copied in runs. For u"id=%05d" and 42, "id="
    // is flushed first, then flag "0" and width 5 rebuild "%05d", which yields "00042".
    const char16_t* literal = p;
    while (*p) {
        if (*p != u'%') {
            ++p;
            continue;
        }
        AppendWide(out, literal, size_t(p - literal));
        const char16_t* specStart = p;
        ++p;
        if (*p == u'%') {
            out += '%';
            // Both pointers move past the second '%', otherwise it would be read as the start of a
            // new conversion.
            literal = ++p;
            continue;
        }
        std::string flags;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'0' || *p == u'#') {
            // Each flag is kept once, so a long run of repeated flags cannot lengthen the
            // conversion string.
            if (flags.find(char(*p)) == std::string::npos)
                flags += char(*p);
            ++p;
        }
        int width = -1;
        if (*p == u'*') {
            // The '*' arguments must be taken here, before the value itself, because va_arg can
            // only follow the caller's argument order. As in C, a negative width means left
            // alignment with the positive width.
            width = va_arg(args, int);
            if (width < 0) {
                flags += '-';
                width = -width;
            }
            ++p;
        } else if (*p >= u'0' && *p <= u'9') {
            width = 0;
            while (*p >= u'0' && *p <= u'9') {
                // Clamping at each digit keeps the product in range: the largest step is 4096 * 10
                // + 9. Extra digits are still consumed, so they do not end up as text.
                width = std::min(width * 10 + int(*p - u'0'), 4096);
                ++p;
            }
        }
        int precision = -1;
        if (*p == u'.') {
            ++p;
            // A '.' without digits means precision 0, which for a text field writes no characters,
            // unlike -1, which sets no limit.
            precision = 0;
            if (*p == u'*') {
                precision = va_arg(args, int);
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    precision = std::min(precision * 10 + int(*p - u'0'), 4096);
                    ++p;
                }
            }
        }
        // Widths and precisions that came through '*' have not been limited yet; this brings them
        // under the same bound as the digits.
        width = std::min(width, 4096);
        precision = std::min(precision, 4096);
        Size size = Size::Default;
        // The two-letter prefixes are tested before their one-letter forms, or "hh" would be taken
        // as "h" followed by an unknown conversion. Looking ahead stays within the text, since
        // p[1] is read only when p[0] is not the terminator.
        if (p[0] == u'h' && p[1] == u'h') {
            size = Size::Char;
            p += 2;
        } else if (*p == u'h') {
            size = Size::Short;
            ++p;
        } else if (p[0] == u'l' && p[1] == u'l') {
            size = Size::LongLong;
            p += 2;
        } else if (*p == u'l') {
            size = Size::Long;
            ++p;
        } else if (*p == u'w') {
            size = Size::Wide;
            ++p;
        } else if (*p == u'L') {
            size = Size::LongDouble;
            ++p;
        } else if (*p == u'z') {
            size = Size::SizeT;
            ++p;
        } else if (*p == u'j') {
            size = Size::IntMax;
            ++p;
        } else if (*p == u't') {
            size = Size::PtrDiff;
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            size = Size::LongLong;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            // Only the prefix is skipped; the size stays Default and an int is read.
            p += 3;
        }
        const char16_t conv = *p;
        if (!conv) {
            // A lone trailing '%': write what is there.
            literal = specStart;
            break;
        }
        ++p;
        const bool left = flags.find('-') != std::string::npos;
        // Rebuilds a narrow conversion from the parsed parts, with the '*' values now written as
        // digits. The numeric cases append their own length prefix, which turns "I64" into "ll".
        std::string conversion = "%" + flags;
        if (width >= 0)
            conversion += std::to_string(width);
        // A negative precision from '*' counts as not given, as in C, so it is left out.
        if (precision >= 0)
            conversion += "." + std::to_string(precision);

        switch (conv) {
        case u'd':
        case u'i':
            switch (size) {
            case Size::Long: AppendNumber(out, conversion + "ld", va_arg(args, long)); break;
            case Size::LongLong: AppendNumber(out, conversion + "lld", va_arg(args, long long)); break;
            case Size::SizeT: AppendNumber(out, conversion + "zd", va_arg(args, ssize_t)); break;
            case Size::IntMax: AppendNumber(out, conversion + "jd", va_arg(args, intmax_t)); break;
            case Size::PtrDiff: AppendNumber(out, conversion + "td", va_arg(args, ptrdiff_t)); break;
            // Variadic calls promote a short to int, so an int is fetched and then cut down: 70000
            // under "%hd" prints 4464. The char and unsigned cases work the same way.
            case Size::Short: AppendNumber(out, conversion + "d", int(short(va_arg(args, int)))); break;
            case Size::Char: AppendNumber(out, conversion + "d", int(static_cast<signed char>(va_arg(args, int)))); break;
            default: AppendNumber(out, conversion + "d", va_arg(args, int)); break;
            }
            break;
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const char c = char(conv);
            switch (size) {
            case Size::Long: AppendNumber(out, conversion + "l" + c, va_arg(args, unsigned long)); break;
            case Size::LongLong: AppendNumber(out, conversion + "ll" + c, va_arg(args, unsigned long long)); break;
            case Size::SizeT: AppendNumber(out, conversion + "z" + c, va_arg(args, size_t)); break;
            case Size::IntMax: AppendNumber(out, conversion + "j" + c, va_arg(args, uintmax_t)); break;
            case Size::PtrDiff: AppendNumber(out, conversion + "t" + c, va_arg(args, ptrdiff_t)); break;
            case Size::Short: AppendNumber(out, conversion + c, unsigned(static_cast<unsigned short>(va_arg(args, unsigned)))); break;
            case Size::Char: AppendNumber(out, conversion + c, unsigned(static_cast<unsigned char>(va_arg(args, unsigned)))); break;
            default: AppendNumber(out, conversion + c, va_arg(args, unsigned)); break;
            }
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            // A float argument arrives promoted to double, so only the 'L' prefix needs a type of
            // its own.
            if (size == Size::LongDouble)
                AppendNumber(out, conversion + "L" + char(conv), va_arg(args, long double));
            else
                AppendNumber(out, conversion + char(conv), va_arg(args, double));
            break;
        case u'p':
            AppendNumber(out, conversion + "p", va_arg(args, void*));
            break;
        case u'c':
        case u'C': {
            const int value = va_arg(args, int);
            // Capital 'C' is narrow unless "l" or "w" makes it wide; small 'c' is wide unless "h"
            // makes it narrow. The 's' and 'S' case follows the same rule. A narrow character
            // keeps its byte value as the UTF-16 unit, so 0xE9 becomes U+00E9.
            const bool narrow = conv == u'C' ? size != Size::Long && size != Size::Wide : size == Size::Short;
            const char16_t ch = narrow ? char16_t(static_cast<unsigned char>(value)) : char16_t(value);
            std::string text;
            AppendWide(text, &ch, 1);
            AppendPadded(out, text, 1, width, left);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = conv == u'S' ? size != Size::Long && size != Size::Wide : size == Size::Short;
            if (narrow)
                AppendNarrowField(out, va_arg(args, const char*), precision, width, left);
            else
                AppendWideField(out, va_arg(args, const char16_t*), precision, width, left);
            break;
        }
        case u'n':
            // Never store through a caller's pointer; just keep the arguments aligned.
            (void)va_arg(args, void*);
            break;
        default:
            // Unknown conversion: keep its text, consume nothing.
            AppendWide(out, specStart, size_t(p - specStart));
            break;
        }
        literal = p;
    }
    // Writes the text after the last conversion, or the unfinished conversion that ended the loop
    // early.
    AppendWide(out, literal, platform::WideLength(literal));
    return out;
}

// One call, one line: a break inside the message would let outside text
// forge a line of its own.
void EscapeLineBreaks(std::string& text)
{
    // A break grows from one character to two, so the result is built in a second string and
    // swapped in.
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    text.swap(escaped);
}

std::string ExecutableFolder()
{
    const std::string exe = platform::ExecutablePath();
    const auto slash = exe.rfind('/');
    // Cuts at the last slash, so "/opt/app/client" gives "/opt/app". A path without a slash comes
    // back whole.
    return slash == std::string::npos ? exe : exe.substr(0, slash);
}

// Empty when the path would not fit the platform's path limit.
std::string LogPath(LPCTSTR logName)
{
    QString path;
    if (!logName || !*logName) {
        path = QString::fromStdString(ExecutableFolder()) + QStringLiteral("/debuginfo/CommonLog.log");
    } else {
        const QString name = QString::fromUtf16(logName, qsizetype(platform::WideLength(logName)));
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
            path = name;
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        } else {
            path = QString::fromStdString(ExecutableFolder()) + QStringLiteral("/debuginfo/") + name;
        }
    }
    // The length is counted in UTF-16 units, before the conversion to UTF-8. The empty result
    // tells WriteCommonLog to give up.
    if (path.size() >= OXU_MAX_PATH)
        return {};
    return path.toStdString();
}

// Repeats the write until all bytes are out, since one call may accept only a part. An interrupted
// call is tried again; on another error, or when nothing is accepted, the rest is dropped.
void WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

} // namespace

namespace {

// Guards g_handlerLogPath, which one thread may replace while another is logging.
QMutex g_handlerMutex;
QString g_handlerLogPath;

const char* MessageKind(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

// Can run on whichever thread emits the message. It copies the path under the lock and writes
// after releasing it, so file access never holds up the other threads on this mutex.
void CommonLogMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QString line = QStringLiteral("%1: %2").arg(QLatin1String(MessageKind(type)), message);
    QString path;
    {
        QMutexLocker lock(&g_handlerMutex);
        path = g_handlerLogPath;
    }
    // The message goes in as a "%s" argument, so percent signs in it are not read as conversions.
    // Level 1000 is above the minimum of 100, and an empty path becomes null to select the default
    // file. Both strings must outlive the call, as only pointers into them are passed.
    WriteCommonLog(path.isEmpty() ? nullptr : reinterpret_cast<LPCTSTR>(path.utf16()), 1000, u"%s",
                   reinterpret_cast<const char16_t*>(line.utf16()));
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        const QByteArray text = line.toLocal8Bit() + '\n';
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        // Qt ends the process after a fatal message, so the text is flushed before returning.
        std::fflush(stderr);
    }
}

} // namespace

void InstallCommonLogMessageHandler(const QString& logPath)
{
    {
        QMutexLocker lock(&g_handlerMutex);
        g_handlerLogPath = logPath;
    }
    // Installed after the path is stored, so the first message handled already finds it.
    qInstallMessageHandler(CommonLogMessageHandler);
}

void WriteCommonLog(LPCTSTR logName, int level, LPCTSTR format, ...)
{
    if (level < COMMON_LOG_MIN_LEVEL)
        return;
    const std::string path = LogPath(logName);
    if (path.empty())
        return;
    // O_CREAT makes the file, never its folder: without "debuginfo" nothing is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local {};
    localtime_r(&now.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "time:%02d:%02d:%02d.%03d,msg:", local.tm_hour, local.tm_min, local.tm_sec,
                  int(now.tv_nsec / 1000000));

    // Formatting waits until the file is open, so a log that is switched off costs no conversion
    // work.
    va_list args;
    va_start(args, format);
    std::string message = FormatWide(format, args);
    va_end(args);
    // Done on the finished text, so breaks from the format and from the arguments are both
    // covered; the real line end is added afterwards.
    EscapeLineBreaks(message);

    // The whole line in one append, so lines of different threads never interleave.
    std::string line = stamp;
    line += message;
    line += "(" + std::to_string(int(gettid())) + ")\n";
    WriteAll(fd, line);
    ::close(fd);
}

LPTSTR GetModuleDirectory(LPTSTR buffer, DWORD sizeInBytes)
{
    if (!buffer)
        return buffer;
    // The zero fill supplies both the empty result and the terminator behind the copied folder,
    // which memcpy below does not write.
    std::memset(buffer, 0, sizeInBytes);
    const size_t capacity = sizeInBytes / sizeof(WCHAR);
    const QString folder = QString::fromStdString(ExecutableFolder());
    // The extra unit is the terminator: "/opt/app" has 8 units and needs room for 9, which is 18
    // bytes with two-byte characters.
    if (size_t(folder.size()) + 1 > capacity)
        return buffer;
    std::memcpy(buffer, folder.utf16(), size_t(folder.size()) * sizeof(WCHAR));
    return buffer;
}
