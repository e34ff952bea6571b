// The calls tests need one QApplication for the whole run, a settings store
// of their own and the metatypes of the signals they watch.
#include "client/shell/recorditem.h"
#include "interfaces/logicrecords.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    qRegisterMetaType<QMouseEvent*>();
    qRegisterMetaType<CFriendInfoArray>("CFriendInfoArray");
    qRegisterMetaType<RecordItem>("RecordItem");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
