/*
 * Works out the folders the program uses, from environment variables first and then from the
 * system: the executable's link in /proc for the program folder, the user's runtime or temp folder
 * for runtime files.
 */
#include "platform/programdir.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string ExecutablePath()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return std::string(buf, size_t(n));
}

std::string ProgramDir()
{
    if (const char* env = std::getenv("OXU_PROGRAM_DIR"); env && *env) {
        std::string dir(env);
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        return dir;
    }
    std::string exe = ExecutablePath();
    const auto slash = exe.rfind('/');
    if (slash == std::string::npos)
        return exe;
    // "/usr/bin/app" has its last slash at 8 and gives "/usr/bin"; "/app" has it at 0 and gives
    // "/".
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

static bool EnsurePrivateDir(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat does not follow a link, so a link to a folder is refused here, as is a folder of
    // another user.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return false;
    if ((st.st_mode & 0077) != 0)
        chmod(dir.c_str(), 0700);
    return true;
}

std::string RuntimeDir()
{
    if (const char* env = std::getenv("OXU_RUNTIME_DIR"); env && *env) {
        std::string dir(env);
        EnsurePrivateDir(dir);
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        std::string dir = std::string(xdg) + "/oxu";
        if (EnsurePrivateDir(dir))
            return dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    // The user id keeps users apart in a shared temp folder: id 1000 gives "/tmp/oxu-1000" when
    // TMPDIR is unset or empty.
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/oxu-" + std::to_string(getuid());
    EnsurePrivateDir(dir);
    return dir;
}

} // namespace platform
