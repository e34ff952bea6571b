// The crash reporter's tests run in a private network namespace of their own
// (the report server must listen on 127.0.0.1:21 and nothing may be seen
// outside), entered before any thread exists; programs the tests start
// inherit it.
#include "tests/crashreporter/privatenetwork.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    PrivateNetwork::Enter();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
