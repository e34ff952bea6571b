// One application object for the whole run, with private settings and
// program folders.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    QTemporaryDir program;
    if (!config.isValid() || !program.isValid())
        return 2;
    // Before anything touches QSettings: it fixes its folder on first use.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("OXU_PROGRAM_DIR", program.path().toLocal8Bit());
    QApplication app(argc, argv);
    qRegisterMetaType<QMouseEvent*>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
