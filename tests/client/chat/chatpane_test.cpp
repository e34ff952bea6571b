#include <gtest/gtest.h>
TEST(ChatPane, Placeholder) { SUCCEED(); }
