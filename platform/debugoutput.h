// OutputDebugString: a line for a developer watching the program, written to
// standard error when OXU_DEBUG_OUTPUT is set, and dropped otherwise.
#pragma once

namespace platform {

void DebugOutput(const char* text);

} // namespace platform
