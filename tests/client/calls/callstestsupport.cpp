/*
 * Gives a calls test its own temporary program folder, which also becomes the working folder, and
 * a country list lent to the shared user hub. SetUp must run before SignIn, which makes the
 * account folder inside it. TearDown takes the borrowed pointers out of the hub before the list is
 * destroyed.
 */
#include "tests/client/calls/callstestsupport.h"

#include "client/shell/countrylist.h"
#include "client/shell/pentagon.h"

#include <QFile>

void CallsTest::SetUp()
{
    ASSERT_TRUE(programDir.isValid());
    qputenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit());
    oldWorkingDir = QDir::currentPath();
    QDir::setCurrent(programDir.path());
    countries = std::make_unique<CountryList>(nullptr);
    Pentagon::GetCurrentUser()->SetCountryList(countries.get());
    Pentagon::GetCurrentUser()->SetPhoneBook(nullptr);
    Pentagon::GetSharedState()->SetValue(0);
}

void CallsTest::TearDown()
{
    Pentagon::GetSharedState()->SetValue(0);
    Pentagon::GetCurrentUser()->SetCountryList(nullptr);
    Pentagon::GetCurrentUser()->SetPhoneBook(nullptr);
    countries.reset();
    // Leaves the temporary folder before the member programDir is destroyed and deletes it.
    QDir::setCurrent(oldWorkingDir);
    qunsetenv("OXU_PROGRAM_DIR");
}

void CallsTest::SignIn(const QString& account)
{
    StructFriendInfo me;
    platform::ToWide(account, me.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QStringLiteral("Me"), me.szNickName, NICKNAME_LEN);
    me.nPictureIndex = 3;
    me.globalID = {1, 2, 77};
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    hub->SetUserInfo(me);
    hub->SetAccount(account);
    ASSERT_TRUE(QDir(programDir.path()).mkpath(account));
    Pentagon::GetSharedState()->SetValue(2);
}

void CallsTest::SignOut()
{
    Pentagon::GetSharedState()->SetValue(0);
}

QString CallsTest::AccountFile(const QString& account, const QString& name) const
{
    return programDir.path() + QLatin1Char('/') + account + QLatin1Char('/') + name;
}

QString CallsTest::ReadText(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so a test can tell it from an empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}
