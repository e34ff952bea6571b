// GoogleTest main with a QApplication. The program folder and the settings
// folder are private temporary folders, so "font.ini", "sets.ini" and the
// hot-key setting never touch a real profile.
#include "client/shell/pentagon.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    QTemporaryDir programDir;
    QTemporaryDir configDir;
    if (!programDir.isValid() || !configDir.isValid())
        return 2;
    setenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("tester"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
