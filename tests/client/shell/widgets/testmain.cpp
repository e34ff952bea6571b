// The widget tests need one QApplication for the whole run.
#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Settings written by the tests go to a private folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // Signal spies record the event pointers the widgets emit.
    qRegisterMetaType<QMouseEvent*>();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
