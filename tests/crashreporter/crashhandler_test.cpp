// The client's crash handler, in forked children that really crash: each
// leaves one report with the signal and a backtrace in "<folder>/dump/",
// starts the reporter from the folder (a stand-in that notes its start) and
// still dies of the signal.
#include "platform/crashhandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> ListFolder(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

class CrashHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/oxu-crash.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // The reporter stand-in notes its folder and that no descriptor of the
        // crashed process came with it (only 0, 1 and 2 are open).
        const std::string reporter = m_dir + "/Fellwick";
        std::ofstream(reporter) << "#!/bin/sh\n"
                                   "{ pwd; ls /proc/$$/fd | sort -n | tr '\\n' ' '; echo; echo \"$#:$1\"; } > \"$PWD/reporter.started.tmp\"\n"
                                   "mv \"$PWD/reporter.started.tmp\" \"$PWD/reporter.started\"\n";
        ASSERT_EQ(chmod(reporter.c_str(), 0755), 0);
    }

    void TearDown() override
    {
        const std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Runs `crash` in a child with the handler installed; the child's status.
    int RunCrashing(void (*crash)())
    {
        const pid_t pid = fork();
        if (pid == 0) {
            // An open descriptor without close-on-exec, as a lock file is.
            const int held = open((m_dir + "/held.lock").c_str(), O_CREAT | O_RDWR, 0600);
            (void)held;
            if (!platform::CrashHandler::Install(m_dir))
                _exit(3);
            crash();
            _exit(4);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    std::string WaitForReporter()
    {
        const std::string marker = m_dir + "/reporter.started";
        for (int i = 0; i < 100; ++i) {
            if (access(marker.c_str(), F_OK) == 0)
                return ReadFile(marker);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    std::string m_dir;
};

struct CrashCase
{
    int signal;
    const char* name;
    void (*crash)();
};

void NullWrite()
{
    volatile int* p = nullptr;
    *p = 1;
}

void DivideByZero()
{
    volatile int zero = 0;
    volatile int seven = 7;
    volatile int x = seven / zero;
    (void)x;
}

void Abort() { std::abort(); }
void SendBus() { raise(SIGBUS); }
void SendIll() { raise(SIGILL); }
void SendSegv() { kill(getpid(), SIGSEGV); }

const CrashCase kCases[] = {
    {SIGSEGV, "SIGSEGV", NullWrite},
    {SIGFPE, "SIGFPE", DivideByZero},
    {SIGABRT, "SIGABRT", Abort},
    {SIGBUS, "SIGBUS", SendBus},
    {SIGILL, "SIGILL", SendIll},
    {SIGSEGV, "SIGSEGV", SendSegv},
};

TEST_F(CrashHandlerTest, EachCrashLeavesAReportStartsTheReporterAndStillEndsTheProcess)
{
    for (const CrashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        if (&c != kCases) {
            TearDown();
            SetUp();
        }
        const int status = RunCrashing(c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        const std::vector<std::string> files = ListFolder(m_dir + "/dump");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].rfind("crash-", 0), 0u);
        EXPECT_EQ(files[0].substr(files[0].size() - 4), ".txt");
        const std::string report = ReadFile(m_dir + "/dump/" + files[0]);
        EXPECT_NE(report.find("OXU crash report\n"), std::string::npos);
        EXPECT_NE(report.find(std::string("(") + c.name + ")"), std::string::npos) << report.substr(0, 400);
        // The backtrace names the crashed program's frames; the memory map
        // lets them be turned into source lines.
        const size_t trace = report.find("\nBacktrace:\n");
        ASSERT_NE(trace, std::string::npos);
        const size_t map = report.find("\nMemory map:\n");
        ASSERT_NE(map, std::string::npos);
        const std::string frames = report.substr(trace, map - trace);
        EXPECT_NE(frames.find("crashreporter_crashhandler_test("), std::string::npos) << frames;
        EXPECT_NE(report.find("[stack]", map), std::string::npos);

        struct stat st {};
        ASSERT_EQ(stat((m_dir + "/dump/" + files[0]).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        const std::string started = WaitForReporter();
        ASSERT_FALSE(started.empty()) << "the reporter was not started";
        EXPECT_EQ(started.substr(0, started.find('\n')), m_dir);
        // Only the standard descriptors (and the shell's own reading of its
        // folder listing) reach the reporter.
        EXPECT_EQ(started.find(" 3 "), std::string::npos) << started;
        // Its one argument names the report of this crash.
        EXPECT_NE(started.find("\n1:" + files[0] + "\n"), std::string::npos) << started;
    }
}

TEST_F(CrashHandlerTest, TimeLineIsACalendarDate)
{
    const int status = RunCrashing(SendSegv);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<std::string> files = ListFolder(m_dir + "/dump");
    ASSERT_EQ(files.size(), 1u);
    const std::string report = ReadFile(m_dir + "/dump/" + files[0]);
    const size_t at = report.find("\nTime:       ");
    ASSERT_NE(at, std::string::npos);
    char expected[32];
    const time_t now = time(nullptr);
    tm utc {};
    gmtime_r(&now, &utc);
    strftime(expected, sizeof(expected), "%Y-%m-%d", &utc);
    EXPECT_EQ(report.substr(at + 13, 10), expected);
    // The heading's values start in one column.
    for (const char* label : {"\nProgram:    /", "\nProcess:    ", "\nSignal:     11 (SIGSEGV)"})
        EXPECT_NE(report.find(label), std::string::npos) << label << "\n" << report.substr(0, 300);
    EXPECT_NE(report.find(" UTC\n", at), std::string::npos);
    WaitForReporter();
}

TEST_F(CrashHandlerTest, MissingReporterStillLeavesTheReportAndTheSignal)
{
    ASSERT_EQ(unlink((m_dir + "/Fellwick").c_str()), 0);
    const int status = RunCrashing(NullWrite);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(ListFolder(m_dir + "/dump").size(), 1u);
}

} // namespace
