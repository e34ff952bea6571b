#include "platform/filereplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;

bool Fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
    return false;
}

} // namespace

bool LooksExecutable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    unsigned char head[4] = {};
    const ssize_t n = read(fd, head, sizeof(head));
    close(fd);
    if (n >= 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return true;
    return n >= 2 && head[0] == '#' && head[1] == '!';
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error)
{
    struct stat source {};
    if (lstat(from.c_str(), &source) != 0)
        return Fail(error, "no file " + from);
    if (!S_ISREG(source.st_mode)) {
        errno = EINVAL;
        return Fail(error, from + " is not a regular file");
    }

    // The replaced file's permissions carry over (through a link, the file
    // it names); a new file gets them from what it is.
    mode_t mode = 0;
    struct stat target {};
    if (stat(to.c_str(), &target) == 0 && S_ISREG(target.st_mode))
        mode = target.st_mode & 07777;
    else
        mode = LooksExecutable(from) ? kProgramMode : kDataMode;

    // The bytes reach the disk before the name does, so a crash never
    // leaves the new name on an empty file.
    const int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Fail(error, "cannot open " + from);
    const bool modeSet = fchmod(fd, mode) == 0;
    const int savedErrno = errno;
    fsync(fd);
    close(fd);
    if (!modeSet) {
        errno = savedErrno;
        return Fail(error, "cannot set the permissions of " + from);
    }
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return Fail(error, "cannot move " + from + " to " + to);
    return true;
}

} // namespace platform
