// One application object for the run, with the settings store and the
// window bus in private temporary folders (the start-up tests share it).
#include "client/shell/application.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    QTemporaryDir runtimeDir;
    if (!configHome.isValid() || !runtimeDir.isValid())
        return 2;
    setenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit().constData(), 1);
    setenv("OXU_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
