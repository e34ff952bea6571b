#pragma once

// A test that cannot run on this machine skips; under OXU_NO_SKIP=1, as CI
// runs the tests, it fails instead, so that a green run means that it ran.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace oxutest {

inline bool NoSkip()
{
    const char* value = std::getenv("OXU_NO_SKIP");
    return value && std::strcmp(value, "1") == 0;
}

} // namespace oxutest

#define OXU_SKIP_OR_FAIL(why)                                                                    \
    do {                                                                                         \
        if (oxutest::NoSkip())                                                                   \
            FAIL() << "cannot run here: " << (why) << " (OXU_NO_SKIP=1 turns a skip into a failure)"; \
        GTEST_SKIP() << (why);                                                                   \
    } while (0)
