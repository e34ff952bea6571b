// Shared set-up of the sign-in tests: an empty program folder and settings
// store, a signed-out hub, and a fresh login window.
#pragma once

#include "client/bridge/loginmgr.h"
#include "interfaces/logicrecords.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A login window as the main window makes it, users loaded.
    void NewWindow();
    static StructFriendInfo Person(const QString& loginId, const QString& nickname, int picture = 4);
    static QString ProgramFolder();
    static QString UsersIni();
    // Texts of the shared message box shown since the last call.
    QString TakeBoxText();

    std::unique_ptr<LoginMgr> login;
    QStringList sounds;
};
