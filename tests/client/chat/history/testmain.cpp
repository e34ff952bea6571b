// GoogleTest main with a QApplication; the hub's settings go to a temporary
// configuration folder.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    if (const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR"); dir && *dir)
        setenv("OXU_PROGRAM_DIR", dir, 1);
    // The rendered-message row reports its size on the debug channel.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
