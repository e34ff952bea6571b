/*
 * Brings each sign-in test to the same starting state and supplies the helpers the tests share.
 * SetUp resets process-wide state and the disk but builds no window, so a test must call NewWindow
 * before it uses `login`. TearDown destroys the window first, then delivers the events still
 * posted, so none of them reaches the next test.
 */
#include "tests/client/bridge/signin/signintestsupport.h"

#include "client/shell/accountfolder.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

void SignInTest::SetUp()
{
    QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).clear();
    // Runs after the clear, which would otherwise wipe the defaults too.
    InitGlobalSettingsDefaults();
    QDir program(ProgramFolder());
    for (const QString& name : program.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFileInfo info(program.filePath(name));
        // A link to a folder is removed as a link; its target is not emptied.
        if (info.isDir() && !info.isSymLink())
            QDir(info.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(info.absoluteFilePath());
    }
    Pentagon::GetSharedState()->SetValue(0);
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetAccount(QStringLiteral("None"));
    hub->SetPresence(3);
    LoginMgr::ResetSharedCounters();
    MessageWindow::Instance()->hide();
    MessageWindow::Instance()->SetText(QString());
}

void SignInTest::TearDown()
{
    login.reset();
    MessageWindow::Instance()->hide();
    QCoreApplication::sendPostedEvents();
}

void SignInTest::NewWindow()
{
    // The old window goes before the new one is built, so the two never exist together and the new
    // one starts from the stored state.
    login.reset();
    login = std::make_unique<LoginMgr>();
    login->SetSoundPlayer([this](const QString& path) { sounds << QDir(ProgramFolder()).relativeFilePath(path); });
    login->loadUserList();
}

StructFriendInfo SignInTest::Person(const QString& loginId, const QString& nickname, int picture)
{
    StructFriendInfo info;
    platform::ToWide(loginId, info.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(nickname, info.szNickName, NICKNAME_LEN);
    info.nPictureIndex = picture;
    info.globalID.nUnitType = 1;
    info.globalID.nClusterId = 1;
    info.globalID.nUnitID = 7;
    return info;
}

QString SignInTest::ProgramFolder()
{
    return AccountFolder::ProgramFolder();
}

QString SignInTest::UsersIni()
{
    return ProgramFolder() + QStringLiteral("/users.ini");
}

QString SignInTest::TakeBoxText()
{
    MessageWindow* box = MessageWindow::Instance();
    const QString text = box->isVisible() ? box->Text() : QString();
    // Hiding the box makes a second call return an empty text until it is shown again.
    box->hide();
    return text;
}
