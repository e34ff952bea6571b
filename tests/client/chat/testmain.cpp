// GoogleTest main with a QApplication, and the program folder of the build
// (where the emoticon set is copied) as the client's program folder.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR"); dir && *dir)
        setenv("OXU_PROGRAM_DIR", dir, 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
