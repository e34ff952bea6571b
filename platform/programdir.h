// The program folder: where the executable lies, unless OXU_PROGRAM_DIR says
// otherwise (tests and side-by-side clients each get their own folder).
#pragma once

#include <string>

namespace platform {

// Full path of the running executable ("/proc/self/exe").
std::string ExecutablePath();

// The program folder, without a trailing separator.
std::string ProgramDir();

// The folder for per-user runtime files (locks, window bus): created 0700.
// $XDG_RUNTIME_DIR/oxu, or a private folder under the temp dir.
std::string RuntimeDir();

} // namespace platform
