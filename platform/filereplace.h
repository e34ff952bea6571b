// MoveFileEx with MOVEFILE_REPLACE_EXISTING, for installing updates: one
// rename(2) puts the new file in place, so the target is at every moment
// either the old file or the whole new one, also while a running program or
// a loaded library is being replaced. A file that arrived over the network
// has no execute bits: it takes the permissions of the file it replaces, or
// becomes executable when it is a program (ELF or "#!" script).
#pragma once

#include <string>

namespace platform {

// Moves `from` over `to` (same file system). `from` must be a regular file,
// not a symbolic link; an existing `to` that is a symbolic link is replaced
// itself, never written through. On failure both files stay as they were
// and `error` (when given) says why.
bool ReplaceFile(const std::string& from, const std::string& to, std::string* error = nullptr);

// True when the file starts like a program: an ELF image or a script.
bool LooksExecutable(const std::string& path);

} // namespace platform
