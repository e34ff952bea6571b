/*
 * Passes debug text to standard error, with the switch read once per process.
 */
#include "platform/debugoutput.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void DebugOutput(const char* text)
{
    static const bool enabled = std::getenv("OXU_DEBUG_OUTPUT") != nullptr;
    if (enabled && text)
        std::fputs(text, stderr);
}

} // namespace platform
