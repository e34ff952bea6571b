// The kernel's log lines: level threshold, line format, files and folder.
#include "commkernel/kernellog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/syscall.h>
#include <unistd.h>

using namespace commkernel;
namespace fs = std::filesystem;

namespace {

// Checks what WriteCommonLog leaves on disk. SetUp makes a fresh directory and publishes it
// through OXU_PROGRAM_DIR, and Read fetches a file from the debuginfo folder below it. SetUp
// doesn't create that folder, so a test that expects output there must do so before it logs.
class KernelLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/oxu-kernellog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("OXU_PROGRAM_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("OXU_PROGRAM_DIR");
        fs::remove_all(m_dir);
    }
    std::string Read(const std::string& name)
    {
        // A file that doesn't exist reads as an empty string, so cases that expect no output need
        // no separate check.
        std::ifstream in(m_dir + "/debuginfo/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_dir;
};

} // namespace

TEST_F(KernelLogTest, NothingWithoutTheFolder)
{
    WriteCommonLog(nullptr, 10000, "lost %d", 1);
    WriteCommonLog(LOGFILE_FINALERROR, 10000, "lost");
    EXPECT_FALSE(fs::exists(m_dir + "/debuginfo"));
}

TEST_F(KernelLogTest, LevelThresholdAndLineFormat)
{
    fs::create_directory(m_dir + "/debuginfo");
    struct Case {
        const char* file;
        int level;
        bool written;
    };
    // 599 and 600 sit on either side of the common log's threshold.
    const Case cases[] = {
        { nullptr, 599, false },
        { nullptr, 600, true },
        { nullptr, 888, true },
        { LOGFILE_FINALERROR, 10000, true },
        { LOGFILE_P2PABOUT, 3569, true },
        { LOGFILE_SENDBLOCKDATA, 10, false },
        { LOGFILE_BLOCKRECVERROR, 100, false },
    };
    for (const auto& c : cases)
        WriteCommonLog(c.file, c.level, "level %d in %s", c.level, c.file ? c.file : "common");

    const int tid = int(::syscall(SYS_gettid));
    const std::regex line("time:\\d{2}:\\d{2}:\\d{2}\\.\\d{3},msg:level (\\d+) in [A-Za-z.0-9]+\\(TID:(\\d+)\\)\n");
    for (const auto& c : cases) {
        const std::string name = c.file ? c.file : "CommonLog.log";
        const std::string text = Read(name);
        // The trailing space stops "level 10 " from matching inside "level 10000 ".
        const std::string needle = "level " + std::to_string(c.level) + " ";
        EXPECT_EQ(text.find(needle) != std::string::npos, c.written) << name << " " << c.level;
    }
    const std::string common = Read("CommonLog.log");
    std::smatch m;
    // The search stops at the first matching line, so capturing 600 also shows that 599 left none
    // before it.
    ASSERT_TRUE(std::regex_search(common, m, line)) << common;
    EXPECT_EQ(m[1].str(), "600");
    EXPECT_EQ(m[2].str(), std::to_string(tid));
    EXPECT_TRUE(common.ends_with("(TID:" + std::to_string(tid) + ")\n"));
    EXPECT_FALSE(fs::exists(m_dir + "/debuginfo/SendBlockData.txt"));
}

TEST_F(KernelLogTest, NameWithSeparatorIsAFullPath)
{
    // No debuginfo folder exists here, yet the line must still be written.
    const std::string path = m_dir + "/elsewhere.log";
    WriteCommonLog(path.c_str(), 600, "here");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(",msg:here(TID:"), std::string::npos);
}
