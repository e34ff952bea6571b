#include "platform/crashhandler.h"

#include "platform/programdir.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxFrames = 64;
// A broken process can have a huge memory map; the report keeps its start.
constexpr size_t kMaxMapBytes = 1 << 20;

// Everything the handler needs, prepared before any crash.
char g_programDir[PATH_MAX];
char g_dumpDir[PATH_MAX];
char g_reporter[PATH_MAX];
char g_executable[PATH_MAX];
// The file name (no folder) of the report just written, given to the
// reporter; empty when none was written.
char g_reportName[PATH_MAX];
std::atomic<int> g_entered{0};
// Room for the handler when the crash is a stack overflow.
alignas(16) char g_altStack[64 * 1024];

bool CopyPath(char (&dst)[PATH_MAX], const std::string& src)
{
    if (src.size() >= PATH_MAX)
        return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

// Appends to a fixed buffer without allocating; cuts at the end.
struct Line
{
    char buf[512];
    size_t len = 0;

    Line& Add(const char* s)
    {
        while (*s && len + 1 < sizeof(buf))
            buf[len++] = *s++;
        return *this;
    }
    Line& Dec(unsigned long long v, int minDigits = 1)
    {
        char tmp[24];
        int n = 0;
        do {
            tmp[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < minDigits && n < 24)
            tmp[n++] = '0';
        while (n > 0 && len + 1 < sizeof(buf))
            buf[len++] = tmp[--n];
        return *this;
    }
    Line& SignedDec(long long v)
    {
        if (v < 0) {
            Add("-");
            return Dec(0ULL - static_cast<unsigned long long>(v));
        }
        return Dec(static_cast<unsigned long long>(v));
    }
    Line& Hex(unsigned long long v)
    {
        static const char digits[] = "0123456789abcdef";
        char tmp[16];
        int n = 0;
        do {
            tmp[n++] = digits[v & 15];
            v >>= 4;
        } while (v && n < 16);
        Add("0x");
        while (n > 0 && len + 1 < sizeof(buf))
            buf[len++] = tmp[--n];
        return *this;
    }
};

void WriteAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        len -= size_t(n);
    }
}

void WriteLine(int fd, Line& line)
{
    line.Add("\n");
    WriteAll(fd, line.buf, line.len);
}

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// "YYYY-MM-DD hh:mm:ss" in UTC from seconds since 1970, without the C
// library's time functions (they may take locks).
void AddUtcTime(Line& line, long long secs)
{
    long long days = secs / 86400;
    long long rest = secs % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to civil date (proleptic Gregorian).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.SignedDec(year).Add("-").Dec(static_cast<unsigned long long>(month), 2).Add("-")
        .Dec(static_cast<unsigned long long>(day), 2).Add(" ")
        .Dec(static_cast<unsigned long long>(rest / 3600), 2).Add(":")
        .Dec(static_cast<unsigned long long>(rest / 60 % 60), 2).Add(":")
        .Dec(static_cast<unsigned long long>(rest % 60), 2).Add(" UTC");
}

void CopyFile(int out, const char* path, size_t limit)
{
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return;
    char buf[4096];
    size_t copied = 0;
    while (copied < limit) {
        const ssize_t n = read(in, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(out, buf, size_t(n));
        copied += size_t(n);
    }
    close(in);
}

void WriteReport(int sig, const siginfo_t* info)
{
    if (mkdir(g_dumpDir, 0700) != 0 && errno != EEXIST)
        return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);

    Line file;
    file.Add("crash-").SignedDec(now.tv_sec).Add("-").Dec(static_cast<unsigned>(getpid())).Add(".txt");
    file.buf[file.len] = 0;
    Line name;
    name.Add(g_dumpDir).Add("/").Add(file.buf);
    name.buf[name.len] = 0;
    // The report may show private data of the user: only the user reads it.
    const int fd = open(name.buf, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::memcpy(g_reportName, file.buf, file.len + 1);

    // Labels padded with blanks to one column (as the reporter pads the
    // user's details), so that the values line up in any viewer.
    Line line;
    WriteLine(fd, line.Add("OXU crash report"));
    WriteLine(fd, (line = Line()).Add("Program:    ").Add(g_executable));
    WriteLine(fd, (line = Line()).Add("Process:    ").Dec(static_cast<unsigned>(getpid())));
    (line = Line()).Add("Time:       ");
    AddUtcTime(line, now.tv_sec);
    WriteLine(fd, line);
    (line = Line()).Add("Signal:     ").Dec(static_cast<unsigned>(sig)).Add(" (").Add(SignalName(sig)).Add(")");
    if (info) {
        line.Add(", code ").SignedDec(info->si_code);
        if (info->si_code > 0 && sig != SIGABRT)
            line.Add(", address ").Hex(reinterpret_cast<unsigned long long>(info->si_addr));
        else
            line.Add(", sent by process ").Dec(static_cast<unsigned>(info->si_pid));
    }
    WriteLine(fd, line);

    WriteAll(fd, "\nBacktrace:\n", 12);
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    backtrace_symbols_fd(frames, count, fd);

    // With the map, addresses inside the program ("Oxu(+0x...)") and its
    // libraries can be turned into source lines later.
    WriteAll(fd, "\nMemory map:\n", 13);
    CopyFile(fd, "/proc/self/maps", kMaxMapBytes);
    close(fd);
}

void StartReporter()
{
    // _Fork runs no fork handlers: nothing of the broken process runs in the child.
    const pid_t pid = _Fork();
    if (pid != 0)
        return;
    // Own session, no blocked signals, and none of the client's descriptors:
    // an inherited lock file would keep the client's single-instance guard
    // held for as long as the reporter runs.
    setsid();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (close_range(3, ~0U, 0) != 0) {
        for (int fd = 3; fd < 4096; ++fd)
            close(fd);
    }
    if (chdir(g_programDir) != 0)
        _exit(127);
    // The report's name tells the reporter which crash the user has just
    // seen when reports of earlier crashes are still kept.
    char* const argv[] = {g_reporter, g_reportName[0] ? g_reportName : nullptr, nullptr};
    execve(g_reporter, argv, environ);
    _exit(127);
}

void Restore(int sig)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
}

void OnCrash(int sig, siginfo_t* info, void*)
{
    // A second crash (in here, or in another thread meanwhile) only ends the
    // process.
    if (g_entered.exchange(1) == 0) {
        const int savedErrno = errno;
        WriteReport(sig, info);
        StartReporter();
        errno = savedErrno;
    }
    // The signal stays blocked until we return; then it ends the process with
    // its default action (and a core file where the system keeps them).
    Restore(sig);
    raise(sig);
}

} // namespace

bool CrashHandler::Install(const std::string& programDir)
{
    const std::string dir = programDir.empty() ? std::string(".") : programDir;
    if (!CopyPath(g_programDir, dir) || !CopyPath(g_dumpDir, dir + "/" + kDumpFolder)
        || !CopyPath(g_reporter, dir + "/" + kReporterProgram)
        || !CopyPath(g_executable, ExecutablePath()))
        return false;

    // The first backtrace loads the unwinder; at crash time it must already
    // be there.
    void* warm[2];
    backtrace(warm, 2);

    stack_t alt {};
    alt.ss_sp = g_altStack;
    alt.ss_size = sizeof(g_altStack);
    sigaltstack(&alt, nullptr);

    g_entered = 0;
    g_reportName[0] = 0;
    bool ok = true;
    for (const int sig : kSignals) {
        struct sigaction action {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ok = sigaction(sig, &action, nullptr) == 0 && ok;
    }
    return ok;
}

void CrashHandler::Uninstall()
{
    for (const int sig : kSignals)
        Restore(sig);
}

} // namespace platform
